// The sections of an action menu as plain context-menu items: a separator before every section but the
// first (titles are not shown); an action with a run and no choices is an item; with choices, a submenu
// of its choices, then, when it also runs itself, a separator and "All"; an action with neither does not
// appear. Pictures, details, keys and marks are not shown. Selecting an item runs it directly (no
// `done`); ImGui closes the popup. A destructive item takes the list's title colour. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cards/actions_list.h"

namespace tessaron {

struct ActionMenuItems {
    // One plain menu entry.
    struct Entry {
        enum class Kind { item, submenu, separator };
        Kind kind = Kind::item;
        std::string title = {};
        bool destructive = false;
        std::function<void()> run = nullptr;
        std::vector<Entry> entries = {};  // a submenu's
    };

    std::vector<ActionSection> sections;

    static constexpr float kRow = 22;        // points from one row to the next, as the kit's menus
    static constexpr float kRuleMargin = 4;  // points above and below a separator
    static constexpr float kPadX = 4;        // points inside the menu's left and right edges
    static constexpr float kPadY = 6;        // and its top and bottom edges

    std::vector<Entry> entries() const;
    // Draws the entries inside an open popup (BeginPopupContextItem and the like).
    void show() const;
};

// While it lives, the ImGui popups begun (and their submenus) look like the kit's menus: opaque in the
// theme's bg whatever the view around them fades to, the dropdown's corners and border, rows 22 points
// apart. Make one before BeginPopup… and let it go after EndPopup. Main thread, inside a kit frame.
class MenuPopupStyle {
public:
    MenuPopupStyle();
    ~MenuPopupStyle();
    MenuPopupStyle(const MenuPopupStyle&) = delete;
    MenuPopupStyle& operator=(const MenuPopupStyle&) = delete;
};

}  // namespace tessaron
