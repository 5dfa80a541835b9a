// The menu bar drawn inside the main window (Linux has no global menu bar): Dear ImGui's main menu bar
// with the menus of app/menu_commands.h, each item with its chord's text, check mark and enabled state.
// Atop the full window it takes its own strip and the stage lies below it; in full screen it floats
// over the stage while the pointer is at the top edge (and while a menu is open or the pointer is on
// it); in the mini player there is none. A chosen item's action runs after the frame is built
// (runChosen), never while ImGui is drawing the menu. Also draws the small About window. Main thread,
// inside an ImGui frame except where said.
#pragma once

#include <imgui.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/menu_commands.h"

namespace tessaron {

// Draws `entries` as ImGui menu rows: items with their chord's text, check mark, enabled state or effect
// label, dividers, section headers and submenus as they nest. The chosen row's action goes into `chosen`
// (to run once the menu is drawn); `drawn` hears where each row went (a submenu's row from the cursor
// down one line). Inside an open ImGui menu or popup.
void drawMenuEntries(const std::vector<MenuEntry>& entries, std::function<void()>& chosen,
                     const std::function<void(const std::string& title, ImVec2 min, ImVec2 max)>& drawn);

class MenuBarView {
public:
    enum class Placement {
        atop,      // the full window: a strip at the top
        floating,  // full screen: over the stage, at the top edge
        none,      // the mini player
    };

    // Draws the bar (and the About window when it is shown). Answers the height it takes off the top
    // of the window for the stage: the bar's height atop, else 0. Esc pressed in the frame closes the
    // open menus first: the bar's and every other popup over the window (context menus, pickers), but
    // not a sheet nor what lies under it.
    float draw(const std::vector<Menu>& menus, Placement placement);
    // Whether a menu or other popup is open over the window with no sheet over it: it takes the keys,
    // as a menu does while it is open. Main thread, between frames too.
    static bool popupOpen();
    // The bar's height in points with the present font and style.
    static float height();
    // Runs the action chosen in the frame just built, once. Outside the menus' drawing.
    void runChosen();
    // Shows the About window from the next frame on.
    void showAbout() { m_about = true; }
    bool aboutShown() const { return m_about; }
    // Whether the floating bar shows now.
    bool floatingShown() const { return m_floating; }

    // Where the last frame drew each menu title and each item of an open menu, by title (points).
    struct Box {
        ImVec2 min;
        ImVec2 max;
        ImVec2 centre() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2}; }
    };
    std::map<std::string, Box> drawnAt;

private:
    void drawEntries(const std::vector<MenuEntry>& entries);
    void drawAbout();

    std::function<void()> m_chosen;
    bool m_about = false;
    bool m_floating = false;
};

}  // namespace tessaron
