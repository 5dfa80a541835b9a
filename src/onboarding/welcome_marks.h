// The Welcome's marks: `PowerOnMark`, a 7 × 7 grid of dots that powers on (the centre dot's flash, the
// rings spreading out, then a path lit dot by dot ending in an accent dot); `WelcomeMark`, the first
// page's picture, that mark on a black glass screen shrinking and rising while the word "Tessaron"
// fades in under it; and `WelcomeDots`, which page of how many shows. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct PowerOnMark {
    static constexpr double kComplete = 0.72;  // the progress at which every dot is lit

    double tp = 0;     // progress: nothing below 0, complete from kComplete
    RGB ink;           // the grid and the lit path
    RGB live;          // the path's last dot
    float pitch = 40;  // points between dot centres

    // What the progress shows: how many rings of the grid (1…4), whether the centre flashes, and how
    // many path dots are lit (0…16).
    static int rings(double tp);
    static bool flash(double tp);
    static int lit(double tp);
    // The path's cells in the order they light, {row, column} from the top left.
    static const int (&path())[16][2];

    // Draws the 7 × pitch square with its top-left corner at `topLeft`, scaled by `scale` about its centre.
    void draw(Painter& painter, ImVec2 topLeft, float scale = 1) const;
};

struct WelcomeMark {
    static constexpr double kRestAt = 3.47;  // seconds: when everything has come to rest

    bool still = false;  // the final state, without motion

    // Where the mark stands `t` seconds after it began: the mark's scale, its lift (points, negative is
    // up), the word's distance below the centre (points) and its opacity.
    struct Pose {
        double tp = 0;
        double scale = 1;
        double lift = 0;
        double wordBelow = 0;
        double wordOpacity = 0;
    };
    static Pose pose(double t);

    // Draws the glass screen over min…max with the mark `t` seconds after it began (its final state when
    // still).
    void draw(ImVec2 min, ImVec2 max, double t) const;
};

struct WelcomeDots {
    static constexpr float kStep = 9;     // points from dot to dot
    static constexpr float kHeight = 10;  // points

    int page = 0;
    int pages = 1;

    ImVec2 size() const { return {kStep * static_cast<float>(pages), kHeight}; }
    // The dot of page `i`: its colour and radius in `theme`.
    struct Dot {
        RGB colour;
        float radius = 0;
    };
    Dot dot(int i, const Theme& theme) const;
    void draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const;
};

}  // namespace tessaron
