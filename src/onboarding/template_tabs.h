// The templates browser's source tabs: equal tabs sunk in a rounded well, with a raised pill under the
// chosen one that slides on the tap spring when the caller passes another index. The strip keeps no
// choice of its own: a click on another tab taps the alignment haptic and reports its index; the caller
// changes `chosen`. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaron {

struct TemplateTabs {
    static constexpr float kInset = 2;  // points between the well's edge and the tabs
    static constexpr float kPadX = 12;  // points left and right of a tab's text
    static constexpr float kPadY = 4;   // points above and below it
    static constexpr float kWellCorner = 7;
    static constexpr float kPillCorner = 5;

    std::vector<std::string> items = {};          // the tab texts, left to right
    int chosen = 0;                               // index into items
    std::function<void(int)> onSelect = nullptr;  // a newly picked tab's index

    // The strip's size: items × the widest tab + 4 by the tallest tab + 4 (4 × 4 without items), in the
    // 13-point interface face.
    ImVec2 size() const;
    // One segment: (width − 4) / the number of items (at least 1).
    static float segment(float width, std::size_t count);

    // Draws the strip at the cursor and acts on its clicks. `id` names its state (the pill's motion).
    void show(const char* id) const;

    // Where strip `id` (in the current ID scope) drew its pill last, relative to its top-left corner, for
    // tests; x moves on the tap spring.
    struct Pill {
        float x = 0;
        float width = 0;
        float height = 0;
    };
    static Pill pill(const char* id);
};

}  // namespace tessaron
