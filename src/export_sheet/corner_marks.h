// `CornerMarks`: four corner ticks, 12 points along each edge, stroked 2 points wide with round ends,
// in whatever box they are given. Main thread.
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct CornerMarks {
    static constexpr float kArm = 12;       // points along each edge from the corner
    static constexpr float kThickness = 2;  // points

    RGB colour;

    // Draws the ticks on the corners of `min`…`max`, at `opacity`.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, double opacity = 1) const;
};

}  // namespace tessaron
