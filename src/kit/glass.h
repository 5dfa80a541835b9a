// The panels' hardware surfaces: a glass screen (`GlassWell`, the dark recess; `GlassPane`, the glass
// over it with its glare, streak, shaded corner, rim and lower line; `GlassScreen`, the two around some
// content), the milled top of a knob (`MilledCap`: a key face on a circle, grain and a bevelled rim) and
// `Grain`, the fine specks repeated over a surface from one tile made once per kind. None of them takes
// input. Textures are premultiplied and drawn with premultiplied blending. Main thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>

#include "kit/key_face.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

struct Grain {
    static constexpr int kPixels = 64;    // a tile's side in pixels
    static constexpr float kPoints = 32;  // and in points: two pixels a point
    // Red, green, blue, alpha a pixel, alpha premultiplied, rows from the top.
    using Tile = std::array<std::uint8_t, kPixels * kPixels * 4>;

    // A tile of specks from the fixed generator: `light` scales the white ones, `dark` the black ones.
    static Tile noiseTile(double light, double dark);
    // The tiles of dark and of light themes, each made the first time it is asked for.
    static const Tile& darkTile();
    static const Tile& lightTile();
    static const Tile& tile(const Theme& theme) { return theme.isLight ? lightTile() : darkTile(); }
    // Tiles made so far in this process (at most 2).
    static int tilesMade();

    // Repeats the theme's tile over `points` (a convex polygon), one tile per 32 points from `origin`,
    // each pixel sampled as it is.
    static void draw(Painter& painter, const std::vector<ImVec2>& points, ImVec2 origin, const Theme& theme);
    // Fills the rectangle min…max.
    static void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme);
};

struct MilledCap {
    float size = 40;  // diameter, points
    bool down = false;
    bool lifted = false;

    static constexpr float kRimWidth = 0.7f;

    // The rim's gradient from top to bottom: a colour with its opacity at each of three stops (0, 0.4, 1).
    struct Stop {
        double at;
        RGBA colour;
    };
    static std::array<Stop, 3> rimStops(const Theme& theme);
    // The rim's opacity: half while pressed.
    static double rimOpacity(bool down) { return down ? 0.5 : 1; }

    // Draws it `size` points square from `topLeft`, in the kit's theme.
    void draw(Painter& painter, ImVec2 topLeft) const;
    // As an ImGui item at the cursor.
    void show() const;
};

}  // namespace tessaron
