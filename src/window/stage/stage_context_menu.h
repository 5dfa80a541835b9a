// `StageContextMenu`: the menu a right click on the stage opens, about the stage itself: expanding or
// collapsing it, freezing the picture, fading to the backdrop, the stage's shape and quality, the
// display it is shown on, adding and stepping pictures, resetting the picture's framing, and recording.
// Its rows are built from the model when it opens (titles, check marks and enabled states of that
// moment) and it keeps no other state; every row calls a model operation or sets a model property. It
// shows as an ImGui popup at the click, drawn after the root view; a chosen row runs once the popup is
// drawn. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>
#include <vector>

#include "app/menu_commands.h"

namespace tessaron {

class AppModel;

class StageContextMenu {
public:
    explicit StageContextMenu(AppModel& model);

    // The thirteen rows (three dividers) as the model stands now.
    static std::vector<MenuEntry> rows(AppModel& model);

    // Opens the menu at `at` (screen points) with rows built now; from the stage layer's right click.
    void open(ImVec2 at);
    // Draws the open menu and runs the row chosen in it.
    void draw();
    bool isOpen() const { return m_open || m_requested; }

    // Where the last frame drew each row, by title (screen points), for tests.
    struct Box {
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };
    std::vector<std::pair<std::string, Box>> drawnAt;
    std::optional<Box> find(const std::string& title) const;

private:
    void drawEntries(const std::vector<MenuEntry>& entries);

    AppModel& m_model;
    std::vector<MenuEntry> m_rows;
    ImVec2 m_at{0, 0};
    bool m_requested = false;  // opened since the last frame
    bool m_open = false;
    std::function<void()> m_chosen;
};

}  // namespace tessaron
