// The mini player layout tiles' picture: the device in miniature, a body in the theme's bg with a thin
// edge in its key shadow, black screens and small keys placed as the layout places them. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include "model/view_choices.h"

namespace tessaron {

class Painter;

struct LayoutPicture {
    MiniLayout layout = MiniLayout::portrait;

    // The body's size in points: 32 × 38 portrait, 56 × 32 landscape, 40 × 26.6 stage, 32 × 22 player.
    ImVec2 size() const;
    void draw(Painter& painter, ImVec2 topLeft) const;
};

}  // namespace tessaron
