// The shape tiles have their names from the menus' list of shapes, so the two never disagree.
#include "settings/stage_settings.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "app/menu_commands.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "settings/key_choices.h"
#include "settings/picture_choice.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/settings_button.h"
#include "settings/shape_picture.h"
#include "stage/stage_shape.h"

namespace tessaron {

namespace {

constexpr const char* kShapeDetail =
    "Window fills whatever room the stage has. The others keep a video's shape.";
constexpr const char* kQualityDetail = "Lighter draws the effects a little softer, for much less work.";
constexpr const char* kFramingDetail = "Where the picture sits on the stage and how far it's zoomed.";

}  // namespace

// Lays the pane out from top to bottom in one pass: the shape tiles are placed by hand at screen
// positions, while Quality and Framing are rows that draw their own control. Those controls are
// locals captured by reference, so each must live until its row's show() returns.
void StageSettings::show(float width) const {
    AppModel& m = model;
    SectionTitle{"Stage"}.show();
    // The row only titles the tiles under it.
    SettingRow{.title = "Shape", .detail = kShapeDetail, .last = true}.show("shape", width);

    const StageShape shown = m.stageShape.get();
    std::vector<PictureChoice> tiles;
    // Each action holds its own copy of the shape, so a click sets that tile's shape. The tiles
    // keep the order of stageShapeChoices(), which the index in the drawing loop relies on.
    for (const MenuChoice<StageShape>& choice : stageShapeChoices())
        tiles.push_back({.name = choice.title,
                         .chosen = choice.value == shown,
                         .width = kTileWidth,
                         .height = kTileHeight,
                         .action = [&m, shape = choice.value] { m.setStageShape(shape); },
                         .picture = centredPicture(ShapePicture{aspect(choice.value)})});
    const ImVec2 at = ImGui::GetCursorScreenPos();
    float rowHeight = 0;
    // The tallest tile sets the row's height and the others are centred in it: beside a tile 90
    // points high, one of 80 starts 5 points lower.
    for (const PictureChoice& tile : tiles) rowHeight = std::max(rowHeight, tile.size().y);
    float x = at.x;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const ImVec2 size = tiles[i].size();
        ImGui::SetCursorScreenPos({x, at.y + (rowHeight - size.y) / 2});
        const std::string id(enumName(stageShapeChoices()[i].value));
        tiles[i].show(id.c_str());
        x += size.x + kTileSpacing;
    }
    // The last tile left the cursor beside or below itself, so it goes back to the left edge under
    // the whole row. The Dummy then gives ImGui a real item there, since moving the cursor alone
    // adds no content.
    ImGui::SetCursorScreenPos({at.x, at.y + rowHeight});
    ImGui::Dummy({1, kTilesBelow});
    Rule{}.show(width);

    // Any value but full is titled "Lighter", so a third quality would need a title of its own.
    const KeyChoices<StageQuality> quality{
        .items = {StageQuality::full, StageQuality::lighter},
        .title =
            [](const StageQuality& q) { return std::string(q == StageQuality::full ? "Full" : "Lighter"); },
        .chosen = m.quality.get(),
        .onSelect = [&m](const StageQuality& q) { m.setQuality(q); }};
    SettingRow{.title = "Quality",
               .detail = kQualityDetail,
               .controlSize = quality.size(),
               .control = [&quality] { quality.show("keys"); }}
        .show("quality", width);

    const SettingsButton reset{"Reset"};
    // The click is only noted while the row draws, and acted on once show() has returned.
    bool pressed = false;
    SettingRow{.title = "Framing",
               .detail = kFramingDetail,
               .last = true,
               .controlSize = reset.size(),
               .control = [&] { pressed = reset.show("reset"); }}
        .show("framing", width);
    // The picture centred again with its zoom taken off: one undoable step, none when it already is.
    if (pressed) Animation::withSpring(Animation::uiSpring, [&m] { m.resetFraming(); });
}

}  // namespace tessaron
