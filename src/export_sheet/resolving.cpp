// The veil is drawn by Cairo because ImGui cannot clear what it has drawn: the holes are filled with the
// destination-out operator. The image is cached by size, scale, theme colours and progress; progress
// reaches the view a few times a second at most, so a new image is rare, and the few most recent stay.
#include "export_sheet/resolving.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <numbers>
#include <string>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

// Built on first use and shared by every `Resolving`, so two views whose keys match ask for the
// same image.
ImageCache& cache() {
    static ImageCache images(16);  // more than are ever drawn in one frame: an evicted texture is deleted
    return images;
}

// NaN is tested first because `std::clamp` would hand it back unchanged: both of its comparisons
// fail.
double resolvingHeld(double progress) { return std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0); }

}  // namespace

// The extra cell covers the part left over at the right and bottom: 20 points give floor(2.5) + 1
// = 3 cells. The limit is tested while the count is still a double, since converting one too large
// for an int is undefined.
Resolving::Grid Resolving::grid(ImVec2 size) {
    auto count = [](float side) {
        const double n = std::floor(std::max(static_cast<double>(side), 0.0) * 0.125);
        return n < 1e5 ? static_cast<int>(n) + 1 : 100001;
    };
    return {count(size.x), count(size.y)};
}

// `d` is the row's distance below the line of progress, in rows, and the hash delays each cell by
// up to 0.6 of `v`. With 10 rows at progress 0.5, cell (0, 5) has d = 0 and hash 39, so v = 1 -
// 0.24 = 0.76 and the radius is about 3.16. From v = 1 the radius jumps to `kFullHole`, which
// reaches past the cell's corners, about 5.66 from its centre.
double Resolving::holeRadius(int column, int row, int rows) const {
    const double p = resolvingHeld(progress) * rows;
    const double d = row - p;
    if (d > 4) return 0;
    const int hash = static_cast<int>((7919LL * column + 104729LL * row) % 97);
    const double v = (4 - d) * 0.25 - 0.6 * hash / 97.0;
    if (v <= 0) return 0;
    if (v < 1) return 4.16 * v;
    return kFullHole;
}

// Must use the same limit of 4 as `holeRadius`, so that a row never has both holes and dots. At
// exactly 4 it has neither.
bool Resolving::waiting(int row, int rows) const { return row - resolvingHeld(progress) * rows > 4; }

Resolving::Image Resolving::render(ImVec2 size, float scale, const Theme& theme) const {
    const int width = static_cast<int>(std::lround(size.x * scale));
    const int height = static_cast<int>(std::lround(size.y * scale));
    // Written as `!(scale > 0)` so that a NaN scale is refused too.
    if (width < 1 || height < 1 || !(scale > 0)) return {};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Neighbouring holes overlap once their radius passes 4; under the winding rule the overlap is
    // still cleared, where even-odd would leave it veiled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    const Grid g = grid(size);
    cairo_set_source_rgba(cr, theme.stage.r, theme.stage.g, theme.stage.b, kVeil);
    cairo_rectangle(cr, 0, 0, size.x, size.y);
    cairo_fill(cr);

    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    for (int r = 0; r < g.rows; ++r) {
        if (waiting(r, g.rows)) continue;
        for (int c = 0; c < g.columns; ++c) {
            const double radius = holeRadius(c, r, g.rows);
            if (radius <= 0) continue;
            // Without a new sub-path, Cairo would join each arc to the end of the last one with a
            // straight line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, kCell * c + 4, kCell * r + 4, radius, 0, 2 * std::numbers::pi);
        }
    }
    cairo_fill(cr);

    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, theme.orbEmpty.r, theme.orbEmpty.g, theme.orbEmpty.b);
    for (int r = 0; r < g.rows; ++r) {
        if (!waiting(r, g.rows)) continue;
        for (int c = 0; c < g.columns; ++c) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, kCell * c + 4, kCell * r + 4, 0.9, 0, 2 * std::numbers::pi);
        }
    }
    cairo_fill(cr);

    // A Cairo context keeps its first error, so one check here covers all the drawing above.
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    Image image = drawn ? PremultipliedImage::fromCairo(surface) : Image{};
    cairo_surface_destroy(surface);
    return image;
}

int Resolving::imagesMade() { return cache().imagesMade(); }

void Resolving::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float scale = std::max(ImGui::GetIO().DisplayFramebufferScale.x, 1.0f);
    const ImVec2 size{max.x - min.x, max.y - min.y};
    char key[256];
    // Progress is written to 17 digits, so any change to it gives a new key, while sizes and
    // colours that round alike share an image. The held value is used, so 1 and 1.5 share one too.
    std::snprintf(key, sizeof key,
                  "resolving %.2fx%.2f @%.3f p %.17g stage %.4f %.4f %.4f dots %.4f %.4f %.4f", size.x,
                  size.y, scale, resolvingHeld(progress), theme.stage.r, theme.stage.g, theme.stage.b,
                  theme.orbEmpty.r, theme.orbEmpty.g, theme.orbEmpty.b);
    cache().draw(
        painter, key, [&] { return render(size, scale, theme); }, min, max);
}

}  // namespace tessaron
