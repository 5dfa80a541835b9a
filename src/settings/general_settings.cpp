// The Auto tile is chosen while the palette follows the system; a palette's tile only while it does not,
// so exactly one tile shows as chosen even when the system's palette is the one in use.
#include "settings/general_settings.h"

#include <algorithm>
#include <string>

#include "app/app_model.h"
#include "app/menu_commands.h"
#include "kit/setting_switch.h"
#include "kit/spring.h"
#include "kit/theme.h"
#include "kit/with_spring.h"
#include "settings/palette_picture.h"
#include "settings/picture_choice.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/settings_button.h"

namespace tessaron {

namespace {

constexpr const char* kColoursDetail =
    "The case, the ink and what the stage paints with. Auto is Paper while this computer is light and "
    "Graphite while it's dark.";
constexpr const char* kPanelDetail =
    "The cards beside the stage. Hidden, the stage takes the whole window. Alt+Shift+S";
constexpr const char* kPreviewsDetail = "A small picture on each closed card: the stage just after it.";
constexpr const char* kWhatsNewDetail = "What this version of Tessaron brought.";

}  // namespace

void GeneralSettings::show(float width) const {
    AppModel& m = model;
    SectionTitle{"Palette"}.show();
    SettingRow{.title = "Colours", .detail = kColoursDetail, .last = true}.show("colours", width);

    // The tiles: Auto, then the palettes in menu order.
    const bool automatic = m.followsSystem.get();
    // Tiles are matched by id, not by name or address. While the palette follows the system this
    // id is still that of the palette in use, which is why the test below also asks for
    // `!automatic`.
    const std::string inUse = m.theme().id;
    std::vector<PictureChoice> tiles;
    tiles.push_back({.name = "Auto",
                     .chosen = automatic,
                     .width = kTileWidth,
                     .height = kTileHeight,
                     .action = [&m] { m.setFollowsSystem(true); },
                     .picture = centredPicture(AutoPalettePicture{})});
    // Tiles go in the order of Theme::all() behind Auto, so tile i stands for palette i - 1. The
    // drawing loop below relies on that offset for its ids. The action captures a copy of the id
    // and so needs nothing from this loop when it runs.
    for (const Theme* palette : Theme::all())
        tiles.push_back({.name = palette->name,
                         .chosen = !automatic && inUse == palette->id,
                         .width = kTileWidth,
                         .height = kTileHeight,
                         .action = [&m, id = palette->id] { m.choosePalette(id); },
                         .picture = centredPicture(PalettePicture{*palette})});
    // From here the tiles are placed by hand on one line, measured from this corner; ImGui's own
    // line flow is not used.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    float rowHeight = 0;
    // The whole line is measured before anything is drawn, because centring the first tile already
    // needs the tallest height.
    for (const PictureChoice& tile : tiles) rowHeight = std::max(rowHeight, tile.size().y);
    float x = at.x;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const ImVec2 size = tiles[i].size();
        ImGui::SetCursorScreenPos({x, at.y + (rowHeight - size.y) / 2});
        // Identified by the palette's id, so a tile keeps its state whatever else changes.
        tiles[i].show(i == 0 ? "auto" : Theme::all()[i - 1]->id.c_str());
        x += size.x + kTileSpacing;
    }
    // The last tile leaves the cursor wherever its drawing ended, so it is brought back to the
    // left edge under the tallest tile before the padding is added.
    ImGui::SetCursorScreenPos({at.x, at.y + rowHeight});
    ImGui::Dummy({1, kTilesBelow});

    SectionTitle{"Window"}.show();
    // The model stores "hidden" while the switch says "show", so the value is inverted both when
    // it is read and when it is set. Changing one side alone would make the switch work backwards.
    const SettingSwitch panel{.on = !m.panelHidden.get(), .label = "Show the panel", .action = [&m](bool on) {
                                  m.setPanelHidden(!on);
                              }};
    SettingRow{.title = "Show the panel",
               .detail = kPanelDetail,
               .controlSize = SettingSwitch::kSize,
               .control = [&panel] { panel.show("switch"); }}
        .show("panel", width);
    const SettingSwitch previews{.on = m.showsCardPreviews.get(),
                                 .label = "Card previews",
                                 .action = [&m](bool on) { m.setShowsCardPreviews(on); }};
    SettingRow{.title = "Card previews",
               .detail = kPreviewsDetail,
               .controlSize = SettingSwitch::kSize,
               .control = [&previews] { previews.show("switch"); }}
        .show("previews", width);

    const SettingsButton show{"Show"};
    // The row's control only notes the click here. It is acted on once the row has finished
    // drawing, so the settings are not closed in the middle of their own row.
    bool shown = false;
    SettingRow{.title = "What's new",
               .detail = kWhatsNewDetail,
               .last = true,
               .controlSize = show.size(),
               .control = [&] { shown = show.show("show"); }}
        .show("whats new", width);
    if (shown) {
        // The settings go first; the notes then open over the window.
        Animation::withSpring(Animation::uiSpring, [&m] { m.closeSettings(); });
        whatsNewOnRequest(m, currentNotes, builtInNotes);
    }
}

}  // namespace tessaron
