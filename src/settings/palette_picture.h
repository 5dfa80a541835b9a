// The palette tiles' pictures: a palette drawn as a miniature of the application (its case in bg, an
// ink bar, the black stage with four of the palette's colours as dots, and three chips), and the
// automatic palette, Paper and Graphite split by the diagonal from the top right corner to the bottom
// left one. Both draw the palette they are given, never the theme in use. Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct PalettePicture {
    inline static const ImVec2 kSize{80, 50};  // points

    Theme palette;

    ImVec2 size() const { return kSize; }
    // Draws it with its top-left corner at `topLeft`. A palette with no colours draws no dots.
    void draw(Painter& painter, ImVec2 topLeft) const;
};

struct AutoPalettePicture {
    ImVec2 size() const { return PalettePicture::kSize; }
    void draw(Painter& painter, ImVec2 topLeft) const;
};

}  // namespace tessaron
