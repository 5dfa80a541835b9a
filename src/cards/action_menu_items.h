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

    std::vector<Entry> entries() const;
    // Draws the entries inside an open popup (BeginPopupContextItem and the like).
    void show() const;
};

}  // namespace tessaron
