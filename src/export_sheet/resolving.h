// `Resolving`: a veil in the stage colour over an export's preview that opens row by row from the top
// as the export goes on: rows well above the line of progress are clear, the four below it open in
// scattered, growing holes, the rest show a faint grid. The holes clear the veil, so the picture is
// painted by Cairo (destination-out) into a premultiplied image at the drawn pixel size, made again only
// when the progress or the size changes. It takes no clicks. Main thread; the pure parts on any thread.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <vector>

#include "kit/image_cache.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

struct Resolving {
    static constexpr float kCell = 8;          // points: the cells' side
    static constexpr double kVeil = 0.94;      // the veil's opacity
    static constexpr float kFullHole = 6.16f;  // points: a hole that clears its whole cell

    double progress = 0;  // 0…1 (held there; NaN counts as 0)

    struct Grid {
        int columns = 0;
        int rows = 0;
    };
    // Cells over a picture of `size` points: the whole part of an eighth of each side, plus one.
    static Grid grid(ImVec2 size);
    // The radius of the hole in cell (column, row), points; 0 for none. Fixed arithmetic: the same cell
    // and progress always give the same hole.
    double holeRadius(int column, int row, int rows) const;
    // Whether the row is not reached yet (it shows the faint grid instead of holes).
    bool waiting(int row, int rows) const;

    // The picture as premultiplied RGBA, rows from the top, `scale` pixels a point, colours in stored
    // sRGB. Empty when the size is too small or Cairo fails.
    using Image = PremultipliedImage;
    Image render(ImVec2 size, float scale, const Theme& theme) const;

    // Paints it over `min`…`max` at the display's scale, through a texture kept while neither the
    // progress nor the size changes.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // Images made since start, for tests of the cache.
    static int imagesMade();
};

}  // namespace tessaron
