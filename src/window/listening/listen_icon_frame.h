// One moment of the listen icon's morph from one picture to another: the old picture fades off its
// 7 × 7 dots, the dots drain row by row from the bottom while the new picture's dots grow in behind them,
// and the new picture fades in over its dots. What each cell and picture shows at a time is a pure
// function; drawing paints it with the draw list. Main thread.
#pragma once

#include <imgui.h>

#include <array>
#include <optional>

#include "kit/theme.h"
#include "window/listening/app_picture.h"

namespace tessaron {

class Painter;

struct ListenIconFrame {
    // Seconds.
    static constexpr double kLength = 0.426;    // the whole morph
    static constexpr double kRowBase = 0.05;    // the bottom row starts
    static constexpr double kRowStep = 0.026;   // each row above starts this much later
    static constexpr double kDotFade = 0.07;    // a row's dots go or come within this
    static constexpr double kGap = 0.09;        // between a row's old dots going and its new coming
    static constexpr double kOldFade = 0.08;    // the old picture fades off its dots
    static constexpr double kNewStart = 0.336;  // the new picture starts to fade in…
    static constexpr double kNewFade = 0.09;    // …over this

    const AppPicture* from = nullptr;  // none: only the other side draws
    const AppPicture* to = nullptr;
    double t = 0;    // seconds since the morph began
    RGBA grid = {};  // the empty dot grid's colour

    // One cell: the colour of the dot it shows (none: only the grid dot) and its level, 0…1.
    struct Cell {
        std::optional<RGB> colour;
        double level = 0;
    };
    // The 49 cells, row by row from the top, left to right.
    std::array<Cell, 49> cells() const;
    // The old and new dots' levels of row `row` (0 at the top) at `t`.
    static double oldLevel(double t, int row);
    static double newLevel(double t, int row);
    // The opacities of the old and new pictures' images at `t` (0 when that side has no picture).
    double fromOpacity() const;
    double toOpacity() const;

    // Paints the frame over the square at `min`, `side` points wide.
    void draw(Painter& painter, ImVec2 min, float side) const;
};

}  // namespace tessaron
