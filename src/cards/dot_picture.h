// A one-frame picture of rows of dots in one colour (lit dots only, no background), scaled and centred
// in whatever box it is given. Rows may differ in length; a short row simply ends early. A picture
// smaller than 7 × 7 keeps the scale of a 7 × 7 grid rather than growing to fill the box. Main thread.
#pragma once

#include <imgui.h>

#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotPicture {
    using Rows = std::vector<std::vector<bool>>;

    // One lit dot's square, relative to the box's top-left corner.
    struct Dot {
        ImVec2 min;
        float diameter = 0;
        int row = 0, column = 0;
    };
    // The lit dots of `rows` in a box of `size`: grid N = the largest of the rows, the longest row and 7;
    // pitch min(W, H) / N; dots 0.74 pitch wide, centred in their cells; the block of cells centred in
    // the box. None for no rows or only empty ones.
    static std::vector<Dot> layout(const Rows& rows, ImVec2 size);

    Rows rows;
    RGB colour = {};
    double opacity = 1;

    void draw(Painter& painter, ImVec2 topLeft, ImVec2 size) const;
};

}  // namespace tessaron
