// One saved export as a cassette in its clear case, turned about its upright axis by `turn` radians and
// drawn in depth on the graphics card (TapeCaseDrawing) into a picture of its own, shown here. The view is
// (W + D) × (H + 10u) = 87u × 119u points with the case centred in it; a positive turn brings the spine
// side (left) towards the viewer. The picture is redrawn only when the tape, its style, the width, the turn
// or the display scale change. Main thread, inside an ImGui frame with the window's GL context current.
#pragma once

#include <imgui.h>

#include <string>

#include "tapes/tape_facts.h"

namespace tessaron {

struct TapeCase {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double width = 70;  // the closed case's width, points
    double turn = 0;    // radians; not reduced to one revolution

    // The view's size for a case `width` points wide: 87u × 119u with u = width ÷ 70.
    static ImVec2 size(double width);
    // What a screen reader says of the case: the title, the made text in lower case and the length, with a
    // comma and a blank between them ("Night Drive, one video, 3:25").
    static std::string accessibilityLabel(const TapeFacts& facts);

    // Draws the case at the cursor under `id` and moves the cursor past it. Without a GL context it takes
    // its room and draws nothing.
    void show(const char* id) const;
};

}  // namespace tessaron
