// The pictures the tape case's faces and the tape reel keep between frames: Cairo image surfaces drawn in
// points at a pixel scale, shared by handle. With them the few raster steps Cairo lacks: a Gaussian-like blur
// (three box passes, σ taken as the blur's radius), the premultiplied pixels a texture takes, and the rounded
// rectangle the tape pieces outline (continuous corners drawn circular). Any thread; a surface is used by
// one thread at a time.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaron {

// A shared ARGB32 image surface whose device scale is its pixel scale, so drawing on it is in points.
using TapeSurface = std::shared_ptr<cairo_surface_t>;

// A transparent surface of width × height points (each side at least one pixel) at `scale` pixels a
// point. Null when Cairo cannot make it (a size out of range).
TapeSurface makeTapeSurface(double width, double height, double scale);
// Takes over a surface reference (null stays null).
TapeSurface adoptTapeSurface(cairo_surface_t* surface);
// Its size in pixels (0 for null).
int surfaceWidth(const TapeSurface& surface);
int surfaceHeight(const TapeSurface& surface);

// Adds a rounded rectangle (the corner radius held to half the shorter side) as a closed sub-path.
void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);

// Blurs every channel of an ARGB32 or A8 image surface in place by three box passes whose spread together
// is about `sigma` pixels; a spread too small for a box of three pixels changes nothing.
void blurSurface(cairo_surface_t* surface, double sigma);

// Premultiplied 8-bit RGBA, rows from the top, 4 bytes a pixel, no padding: what a texture is given.
struct PremultipliedPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The 4 bytes of pixel (x, y) from the top-left corner.
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    }
};
// The pixels of an image surface (flushed first); empty for null.
PremultipliedPixels pixelsOf(cairo_surface_t* surface);

}  // namespace tessaron
