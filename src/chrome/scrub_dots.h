// The song as a row of dot columns under the scrubber: each column's height follows the song's level at
// that point, columns already played are lit in ink and the rest are dim, a faint band marks the loop
// stretch, a thin line follows the pointer and another marks the playhead. A pure drawing of its inputs.
// Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <utility>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct ScrubDots {
    static constexpr float kPitch = 5;   // points between columns and between the dots of a column
    static constexpr float kDot = 2.4f;  // a dot's diameter, points

    std::vector<float> overview = {};  // levels along the song, each expected in 0…1; may be empty
    double progress = 0;               // the played fraction, 0…1
    std::optional<double> hover = std::nullopt;                    // the fraction under the pointer
    std::optional<std::pair<double, double>> loop = std::nullopt;  // the loop stretch as fractions
    bool playhead = false;                                         // draw the playhead line
    std::optional<std::pair<double, double>> lit = std::nullopt;   // lit stretch, in place of progress

    // One column as drawn in a row `width` points wide.
    struct Column {
        float x = 0;   // its centre, points from the left
        double t = 0;  // its place in the song, 0…1
        int dots = 0;  // dots stacked about the middle line (0 to 4)
        bool lit = false;
    };
    // The columns for a row `width` points wide: one per 5 points, at least one.
    std::vector<Column> columns(float width) const;
    // The y of dot m of a column of `dots` dots in a row `height` points high, from its top.
    static float dotY(float height, int dots, int m);

    // Draws the row into the frame at `topLeft` of `size` points, in `theme`.
    void draw(Painter& painter, ImVec2 topLeft, ImVec2 size, const Theme& theme) const;
};

}  // namespace tessaron
