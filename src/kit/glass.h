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
#include <vector>

#include "kit/image_cache.h"
#include "kit/key_face.h"
#include "kit/theme.h"

namespace tessaron {

class Painter;

// The recess of a glass screen: a rounded rectangle filled with the sunk style of the theme's stage
// colour, size 52.
struct GlassWell {
    float corner = 8;  // corner radius, points

    void draw(ImDrawList* list, ImVec2 min, ImVec2 max, const Theme& theme) const;
};

// The glass over a screen, drawn 1.5 points inside its frame: glare, streak and a shaded far corner
// (all scaled by `sheen`), a bevelled rim and a bright lower line. It takes no input: clicks reach what
// lies beneath. Drawn with Cairo into a premultiplied image, glare and streak blurred, and cached per
// size, corner, sheen and lightness (the few most recent; window resizes make new sizes).
struct GlassPane {
    static constexpr float kInset = 1.5f;  // points between the frame and the glass

    float corner = 8;  // corner radius of the screen, points
    double sheen = 1;  // strength of glare, streak and corner shade; 0 leaves rim and lower line

    // The glass's own corner radius: corner − 1.5, never below 0.
    static float innerRadius(float corner) { return corner - kInset > 0 ? corner - kInset : 0; }

    // The pane as premultiplied RGBA pixels, rows from the top, `scale` pixels a point, for a frame of
    // `size` points. Empty when the size is too small to draw or Cairo fails.
    using Image = PremultipliedImage;
    static Image render(ImVec2 size, float corner, double sheen, bool light, float scale);
    // Images made since start (each cached one counts once), for tests of the cache.
    static int imagesMade();

    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
    // The texture draw shows over a frame of `size` points in `theme`, and its size in pixels.
    ImageCache::Shown picture(ImVec2 size, const Theme& theme) const;
};

// A glass screen: the well, the content inset on every side and drawn in the theme for dark surfaces
// (so a light theme's content shows light on the dark glass), and the pane over it.
struct GlassScreen {
    float corner = 8;
    double sheen = 1;
    float inset = 6;  // points between the screen's edge and the content

    // Draws it over min…max; `content` draws in the inset area it is given.
    void draw(ImVec2 min, ImVec2 max, const std::function<void(ImVec2 min, ImVec2 max)>& content) const;
};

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
    // Draws the theme's tile as grain is drawn (sampled as it is, repeating, blended premultiplied) where
    // nothing shows: a clear square over `list`'s first screen point. A software driver builds its
    // drawing of ImGui's program for that state at its first draw, tens of milliseconds on llvmpipe, so
    // the kit draws this once ahead (KitContext::prewarmGrain) rather than in the frame a sheet first
    // shows grain. False, nothing drawn, without a GL context to make the tile in.
    static bool drawUnseen(ImDrawList* list, const Theme& theme);

private:
    // The theme's tile as a texture of the kit's, made the first time; 0 without a GL context.
    static unsigned texture(const Theme& theme);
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
    // The same in a cross-fade of the face's fills, the rim at opacity `rim` (a knob's springs give both).
    void draw(Painter& painter, ImVec2 topLeft, const Face::Fills& fills, double rim) const;
    // As an ImGui item at the cursor.
    void show() const;
};

}  // namespace tessaron
