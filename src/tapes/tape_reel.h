// One reel of a cassette as seen through the case's window: a metal flange with three rounded windows on
// the wound tape, a dark hub with a light spindle cap, three rivets, three drive holes, an optional paper
// label with colour stripes, a lit rim and an optional dark arc along it (the seam). It turns by an angle
// and fades as a whole. The footer's record reels draw one at every frame, so everything that does not turn
// is drawn once into pictures (ReelLight) and each frame only composes them. The caches are for the main
// thread only and live for the whole run; drawing a frame with given pictures is any thread.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "tapes/tape_surface.h"

namespace tessaron {

struct ReelLight {
    // The seven layers lit for a palette, size and scale, in drawing order.
    struct Lit {
        TapeSurface panel;
        TapeSurface flange;
        TapeSurface edges;
        TapeSurface hub;
        TapeSurface cap;
        TapeSurface rim;
        TapeSurface farWall;
    };
    // What the lit layers are drawn from: the palette's ground, whether it is light, and whether it is
    // Paper (whose flange is a fixed grey).
    struct Tones {
        RGB bg;
        bool light = false;
        bool paper = false;
        static Tones of(const Theme& theme);
        // The flange's colour: (211, 212, 214)/255 on Paper, else the ground.
        RGB tone() const;
    };

    // The lit layers of `theme` for a reel `size` points wide at `scale` pixels a point, made on first use
    // and kept (the cache is emptied whole before an insertion when it holds 25). Keyed by the colours they
    // are drawn from, so a palette eased from another one never keeps the other's colours. Main thread.
    static std::shared_ptr<const Lit> lit(const Theme& theme, double size, double scale);
    static std::string litKey(const Tones& tones, double size, double scale);
    // The wound tape for `pack` (0…1 of the reel's radius, kept to 1/200), made on first use and kept (the
    // cache is emptied whole before an insertion when it holds 401). Main thread.
    static TapeSurface pack(double pack, double size, double scale);
    static std::string packKey(double pack, double size, double scale);
    // Entries the caches hold, for tests. Main thread.
    static std::size_t litCount();
    static std::size_t packCount();

    // Runs `drawing` on a transparent square of `size` points at `scale` and gives its picture; null when
    // no picture can be made. Any thread.
    static TapeSurface render(const std::function<void(cairo_t*)>& drawing, double size, double scale);
    // The lit layers and the pack drawn without the caches. Any thread.
    static Lit drawLit(const Tones& tones, double size, double scale);
    static TapeSurface drawPack(int quantised, double size, double scale);
};

struct TapeReel {
    double size = 25;        // width and height, points
    double pack = 0;         // the wound tape's radius as a share of the reel's, 0…1
    double angle = 0;        // radians, clockwise on screen
    double seam = 0;         // the share of the rim drawn dark, 0…1
    double shown = 1;        // the whole reel's opacity, 0…1
    std::vector<RGB> label;  // the label's stripe colours; empty: no label

    // The three windows for a reel `size` points wide, unturned, with rounded corners (each grown by
    // size × 0.0125 all round). Made once a size and kept. Main thread.
    static std::shared_ptr<const cairo_path_t> windows(double size);
    // The windows made without the cache. Any thread.
    static std::shared_ptr<const cairo_path_t> makeWindows(double size);

    // Composes one frame from `lit`, the pack picture and `windows` onto `cr` with the reel's top-left
    // corner at the origin, in points, for a target of `scale` pixels a point. Nothing at `shown` 0. Any
    // thread.
    void draw(cairo_t* cr, const ReelLight::Lit& lit, cairo_surface_t* packPicture,
              const cairo_path_t* windows, const ReelLight::Tones& tones, double scale) const;
    // One frame from the caches, drawn onto `cr` (in points, for a target of `scale` pixels a point) with
    // the reel's top-left corner at the origin. Main thread.
    void paint(cairo_t* cr, const Theme& theme, double scale) const;
    // One frame as a picture of `size` points at `scale`, from the caches. Main thread.
    PremultipliedPixels picture(const Theme& theme, double scale) const;
};

}  // namespace tessaron
