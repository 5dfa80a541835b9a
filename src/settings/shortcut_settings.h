// The Shortcuts pane: the main window's keyboard shortcuts in five groups, read only. Each shortcut is
// a row with its description and its keys drawn as small caps on raised key faces; the dash between two
// keys marks a range and reads "to". The list is made once and never changes; the keys themselves are
// handled by the menus and the window. Main thread, inside the settings window's pane column.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

struct ShortcutSettings {
    static constexpr float kGroupAbove = 22;  // points over every group's title but the first
    static constexpr float kKeySpacing = 6;   // points between a shortcut's caps
    static constexpr float kCapPadding = 8;   // points left and right of a cap's text
    inline static const ImVec2 kCapMinimum{26, 24};
    static constexpr float kCapCorner = 5;
    static constexpr const char* kRange = "\u2013";  // the key text that marks a range

    struct Shortcut {
        std::string description;
        std::vector<std::string> keys;  // in order; kRange stands between a range's ends
    };
    struct Group {
        std::string title;
        std::vector<Shortcut> shortcuts;
    };
    // The list, in order.
    static const std::vector<Group>& groups();

    // A cap's size for its key text; the size of the word that stands for kRange.
    static ImVec2 partSize(std::string_view key);

    // Draws the pane at the cursor, `width` points wide, and moves the cursor below it.
    void show(float width) const;
};

}  // namespace tessaron
