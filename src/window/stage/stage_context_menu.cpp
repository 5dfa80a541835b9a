// The stage's context menu.
#include "window/stage/stage_context_menu.h"

#include <string>
#include <utility>

#include "app/app_model.h"

namespace tessaron {

namespace {

constexpr const char* kPopup = "##stage context menu";

template <typename Value>
struct Choice {
    Value value;
    const char* title;
};

// A submenu with a check mark at the value in force; choosing a row hands its value to `choose`.
template <typename Value, typename Choose>
MenuEntry picker(std::string title, const std::vector<Choice<Value>>& choices, Value present, Choose choose) {
    std::vector<MenuEntry> entries;
    for (const Choice<Value>& choice : choices)
        entries.push_back(MenuEntry::toggle(choice.title, choice.value == present,
                                            [choose, value = choice.value] { choose(value); }));
    return MenuEntry::submenu(std::move(title), std::move(entries));
}

}  // namespace

StageContextMenu::StageContextMenu(AppModel& model) : m_model(model) {}

std::vector<MenuEntry> StageContextMenu::rows(AppModel& model) {
    std::vector<MenuEntry> rows;
    const bool expanded = model.expanded.get();
    rows.push_back(MenuEntry::item(expanded ? "Collapse Stage" : "Expand Stage",
                                   [&model, expanded] { model.setExpanded(!expanded); }));
    rows.push_back(MenuEntry::toggle("Freeze Picture", model.frozen.get(),
                                     [&model] { model.frozen.set(!model.frozen.get()); }));
    rows.push_back(MenuEntry::toggle("Fade to Backdrop", model.blackout.get(),
                                     [&model] { model.blackout.set(!model.blackout.get()); }));
    rows.push_back(MenuEntry::divider());

    rows.push_back(picker<StageShape>("Shape",
                                      {{StageShape::window, "Window"},
                                       {StageShape::wide, "16:9"},
                                       {StageShape::classic, "4:3"},
                                       {StageShape::square, "1:1"},
                                       {StageShape::post, "4:5"},
                                       {StageShape::tall, "9:16"}},
                                      model.stageShape.get(),
                                      [&model](StageShape shape) { model.setStageShape(shape); }));
    rows.push_back(picker<StageQuality>(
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
    const bool another = pictures >= 2 || (pictures == 1 && !model.pictureIndex());
    rows.push_back(MenuEntry::item(
        "Next Picture", [&model] { model.stepPicture(+1); }, another));
    const SourceSettings& source = model.stack.get().source;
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

void StageContextMenu::open(ImVec2 at) {
    m_rows = rows(m_model);
    m_at = at;
    m_requested = true;
}

std::optional<StageContextMenu::Box> StageContextMenu::find(const std::string& title) const {
    for (const auto& [name, box] : drawnAt)
        if (name == title) return box;
    return std::nullopt;
}

void StageContextMenu::draw() {
    drawnAt.clear();
    if (m_requested) {
        m_requested = false;
        ImGui::SetNextWindowPos(m_at);
        ImGui::OpenPopup(kPopup);
    }
    m_open = ImGui::BeginPopup(kPopup);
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
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::item:
                if (ImGui::MenuItem(entry.title.c_str(), nullptr, entry.checked.value_or(false),
                                    entry.enabled))
                    m_chosen = entry.action;
                drawnAt.emplace_back(entry.title, Box{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
                break;
            case MenuEntry::Kind::divider:
                ImGui::Separator();
                break;
            case MenuEntry::Kind::section:
                ImGui::TextDisabled("%s", entry.title.c_str());
                break;
            case MenuEntry::Kind::submenu: {
                const ImVec2 before = ImGui::GetCursorScreenPos();
                const float width = ImGui::GetContentRegionAvail().x;
                if (ImGui::BeginMenu(entry.title.c_str(), entry.enabled)) {
                    drawEntries(entry.entries);
                    ImGui::EndMenu();
                }
                drawnAt.emplace_back(entry.title, Box{before, ImVec2(before.x + width,
                                                                     before.y + ImGui::GetTextLineHeight())});
                break;
            }
        }
    }
}

}  // namespace tessaron
