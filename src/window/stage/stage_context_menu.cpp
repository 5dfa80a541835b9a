// The stage's context menu.
#include "window/stage/stage_context_menu.h"

#include <string>
#include <utility>

#include "app/app_model.h"
#include "window/menu_bar_view.h"

namespace tessaron {

namespace {

// ImGui hides what follows "##", so this is an id and not a title. Opening and beginning the popup
// must both use it, at the same level of the ID stack.
constexpr const char* kStageContextMenuPopup = "##stage context menu";

}  // namespace

StageContextMenu::StageContextMenu(AppModel& model) : m_model(model) {}

// Titles, marks and enabled states are fixed when the list is built. The expand row also acts on
// the value read here, so "Collapse Stage" collapses even if the stage has changed since.
std::vector<MenuEntry> StageContextMenu::rows(AppModel& model) {
    std::vector<MenuEntry> rows;
    const bool expanded = model.expanded.get();
    rows.push_back(MenuEntry::item(expanded ? "Collapse Stage" : "Expand Stage",
                                   [&model, expanded] { model.setExpanded(!expanded); }));
    // Unlike the expand row, the two toggles read the property again when they run and flip what
    // they find then.
    rows.push_back(MenuEntry::toggle("Freeze Picture", model.frozen.get(),
                                     [&model] { model.frozen.set(!model.frozen.get()); }));
    rows.push_back(MenuEntry::toggle("Fade to Backdrop", model.blackout.get(),
                                     [&model] { model.blackout.set(!model.blackout.get()); }));
    rows.push_back(MenuEntry::divider());

    rows.push_back(pickerEntry<StageShape>("Shape", stageShapeChoices(), model.stageShape.get(),
                                           [&model](StageShape shape) { model.setStageShape(shape); }));
    rows.push_back(pickerEntry<StageQuality>(
        "Quality", {{StageQuality::full, "Full"}, {StageQuality::lighter, "Lighter"}}, model.quality.get(),
        [&model](StageQuality quality) { model.setQuality(quality); }));
    std::vector<MenuEntry> displays;
    displays.push_back(
        MenuEntry::item("This Window Only", [&model] { model.setOutputScreen(std::nullopt); }));
    for (const WindowControl::Display& display : model.otherScreens())
        displays.push_back(
            MenuEntry::item(display.name, [&model, display] { model.setOutputScreen(display); }));
    rows.push_back(MenuEntry::submenu("Show On", std::move(displays)));
    rows.push_back(MenuEntry::divider());

    rows.push_back(MenuEntry::item("Add Images or Videos\u2026", [&model] { model.pickPictures(); }));
    // Next Picture brings another picture: none when the list is empty or holds only the one on stage.
    const std::size_t pictures = model.pictures.get().size();
    // With one picture in the list, the row is enabled only while no picture index is set. With
    // none it is disabled, with two or more enabled.
    const bool another = pictures >= 2 || (pictures == 1 && !model.pictureIndex());
    rows.push_back(MenuEntry::item(
        "Next Picture", [&model] { model.stepPicture(+1); }, another));
    const SourceSettings& source = model.stack.get().source;
    // Compares with exactly the values that Reset Framing writes, so the row turns off in the next
    // menu built after a reset.
    const bool framed = source.zoom != 1 || source.panX != 0 || source.panY != 0;
    rows.push_back(MenuEntry::item(
        "Reset Framing", [&model] { model.setSource(1.0, 0.0, 0.0); },
        model.sourceKind() == SourceKind::picture && framed));
    rows.push_back(MenuEntry::divider());

    const bool recording = model.recording.get();
    rows.push_back(MenuEntry::item(recording ? "Stop Recording" : "Record Video", [&model, recording] {
        if (recording) {
            model.services().stopRecording(model);
        } else {
            model.services().toggleRecording(model);
        }
    }));
    return rows;
}

// Only notes the request: the popup itself is opened in `draw`, next to where it is begun. A
// second call before that replaces both rows and place.
void StageContextMenu::open(ImVec2 at) {
    m_rows = rows(m_model);
    m_at = at;
    m_requested = true;
}

// Titles are compared in drawing order and the first match wins. Nothing is found once the menu is
// closed, since `draw` empties the list each time.
std::optional<StageContextMenu::Box> StageContextMenu::find(const std::string& title) const {
    for (const auto& [name, box] : drawnAt)
        if (name == title) return box;
    return std::nullopt;
}

// The chosen action is swapped out of `m_chosen` before it is called, so it runs once, even if it
// opens this menu again.
void StageContextMenu::draw() {
    drawnAt.clear();
    if (m_requested) {
        m_requested = false;
        // Applies to the next window begun, which is the popup, so it has to come before
        // `BeginPopup`.
        ImGui::SetNextWindowPos(m_at);
        ImGui::OpenPopup(kStageContextMenuPopup);
    }
    // `EndPopup` may be called only when this answers true. Once the popup is closed the rows are
    // dropped, and with them the captures in their actions.
    m_open = ImGui::BeginPopup(kStageContextMenuPopup);
    if (m_open) {
        drawEntries(m_rows);
        ImGui::EndPopup();
    } else {
        m_rows.clear();
    }
    // A chosen item closes the popup itself; its action runs outside the menu's drawing.
    if (std::function<void()> action = std::exchange(m_chosen, {})) action();
}

void StageContextMenu::drawEntries(const std::vector<MenuEntry>& entries) {
    drawMenuEntries(entries, m_chosen, [this](const std::string& title, ImVec2 min, ImVec2 max) {
        drawnAt.emplace_back(title, Box{min, max});
    });
}

}  // namespace tessaron
