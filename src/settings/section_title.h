// The settings panes' vocabulary, part one: `SectionTitle`, the heading over a group of rows. Like every
// piece of a pane it keeps no state and draws the theme in use. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <string>

namespace tessaron {

struct SectionTitle {
    static constexpr float kPaddingBelow = 6;  // points

    std::string text;  // drawn as it stands

    // Its size in points: the text at 17 points and the padding below it.
    ImVec2 size() const;
    // Draws the heading in ink at the cursor and moves the cursor below its padding.
    void show() const;
};

}  // namespace tessaron
