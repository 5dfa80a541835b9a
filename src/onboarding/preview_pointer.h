// The arrow pointer drawn in the Discover previews: a black arrow with a white edge and a soft shadow,
// whatever the theme, its tip at its top-left corner. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <array>

namespace tessaron {

struct PreviewPointer {
    inline static const ImVec2 kSize{14, 21};  // points: the frame it is drawn in
    static constexpr float kStroke = 1.2f;     // points: the white edge

    // The outline, closed, in points from the tip.
    static const std::array<ImVec2, 7>& outline();

    // Draws the pointer with its tip at `tip` (screen points), faded by ImGui's style alpha.
    void draw(ImVec2 tip) const;
};

}  // namespace tessaron
