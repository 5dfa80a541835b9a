// `DotTape`: a cassette drawn in dots whose tape winds from the left reel onto the right one as progress
// grows, a dark gap turning round each reel while it runs. The picture is a plain list of dots (and the
// head's plate) worked out from the inputs and the theme, so anything that draws dots can show it; the
// view only paints that list. Main thread; the pure parts on any thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotTape {
    // A cell of the reel's 12 × 12 grid: column left to right, row top to bottom.
    struct Cell {
        int column = 0;
        int row = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };
    // One dot of the picture, in points from the picture's top-left corner.
    struct Dot {
        ImVec2 centre;
        float diameter = 0;
        RGB colour;
        double opacity = 1;
    };
    // The whole picture: dots in drawing order, then the head's plate over them and its light when running.
    struct Picture {
        std::vector<Dot> dots;
        ImVec2 headMin, headMax;  // a rounded rectangle, corners of 1.5 points
        RGB headColour;
        std::optional<Dot> headLight;
    };

    double progress = 0;    // 0…1 (held there; NaN counts as 0)
    std::int64_t step = 0;  // the animation counter: the whole part of 8 × the clock's seconds
    bool running = false;

    // The 32 cells of a reel's ring, clockwise on screen from just above the left edge: sorted once by
    // angle about the grid's centre and shared for the life of the process.
    static const std::array<Cell, 32>& ring();
    // The four cells of the hub.
    static const std::array<Cell, 4>& hub();
    // Layers of tape wound onto the right reel: the whole part of 3 × progress (0…3).
    int woundRight() const;
    // Dots in wound layer u (0, 1, 2): 11, 17, 23.
    static int layerCount(int u);
    // Whether ring dot i is in the dark gap of a reel whose gap step is `gap`: (i − gap) mod 32 below 3.
    static bool inGap(int i, std::int64_t gap);

    // The picture for a frame of `size` points in `theme` (the record colour from its id).
    Picture picture(ImVec2 size, const Theme& theme) const;

    // Paints the picture over `min`…`max`.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // Draws it as an ImGui item of `size` at the cursor, in the kit's theme.
    void show(ImVec2 size) const;
};

}  // namespace tessaron
