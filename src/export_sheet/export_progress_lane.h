// `ExportProgressLane`: a row of dots that fills from the left as an export is made, its next dot
// blinking; with no progress it is whole. Main thread.
#pragma once

#include <imgui.h>

#include <optional>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct ExportProgressLane {
    std::optional<double> progress = std::nullopt;  // 0…1; none: complete
    bool blink = false;                             // the next dot to fill is lit
    float width = 126;                              // points
    float dot = 2;                                  // a dot's diameter, points
    float pitch = 4;                                // points from one dot to the next

    // Dots in the lane: width ÷ pitch, at least one.
    int count() const;
    // Dots filled: all with no progress, else the whole part of progress × count (progress held to 0…1,
    // NaN 0).
    int lit() const;
    // Whether dot `i` is on: filled, or the next one while `blink` holds and progress is known.
    bool on(int i) const;
    // The lane's size: width × (dot + 2) points.
    ImVec2 size() const { return {width, dot + 2}; }

    // Draws it with its top-left corner at `topLeft`: on dots in ink, the others in dim ink at half
    // strength.
    void draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const;
    // Draws it as an ImGui item at the cursor, in the kit's theme.
    void show() const;
};

}  // namespace tessaron
