// The glass screen. ImGui has no paths, clips to curves or blur, so the pane is drawn with Cairo into
// a premultiplied image: glare and streak each on a layer of their own, blurred by three box passes
// (close to a Gaussian), then laid into the glass's rounded outline. A pane is redrawn only when its
// size, corner, sheen or lightness changes; the few most recent images stay cached, with their textures
// in the kit.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace {

ImageCache& paneCache() {
    static ImageCache cache(8);
    return cache;
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::clamp(r, 0.0, std::min(w, h) / 2);
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// A quadratic Bézier from the current point to (x, y) with control (cx, cy), as Cairo's cubic.
void quadTo(cairo_t* cr, double cx, double cy, double x, double y) {
    double x0 = 0, y0 = 0;
    cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                   y + 2.0 / 3 * (cy - y), x, y);
}

// One pass of a box blur of half-width `r` along rows (step 1) or columns (step = stride in pixels)
// over premultiplied pixels; outside the image counts as clear.
void boxPass(std::uint32_t* pixels, int width, int height, int r, bool rows) {
    const int lines = rows ? height : width, length = rows ? width : height;
    const int step = rows ? 1 : width;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(length));
    const int span = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        std::uint32_t* start = pixels + (rows ? static_cast<std::ptrdiff_t>(l) * width : l);
        for (int i = 0; i < length; ++i)
            line[static_cast<std::size_t>(i)] = start[static_cast<std::ptrdiff_t>(i) * step];
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= length) return;
            const std::uint32_t p = line[static_cast<std::size_t>(i)];
            for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<int>((p >> (8 * c)) & 0xFF);
        };
        for (int i = -r; i <= r; ++i) add(i, 1);
        for (int i = 0; i < length; ++i) {
            std::uint32_t out = 0;
            for (int c = 0; c < 4; ++c)
                out |= static_cast<std::uint32_t>((sum[c] + span / 2) / span) << (8 * c);
            start[static_cast<std::ptrdiff_t>(i) * step] = out;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// Blurs a Cairo image surface by three box passes each way, close to a Gaussian of `sigma` pixels.
void blur(cairo_surface_t* surface, double sigma) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface),
              height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (stride != width * 4 || sigma <= 0) return;  // ARGB32 rows are packed
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
    // Three passes of width w give a variance of 3 (w² − 1) / 12.
    const int r = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(pixels, width, height, r, true);
        boxPass(pixels, width, height, r, false);
    }
    cairo_surface_mark_dirty(surface);
}

// A layer the size of the pane, drawn by `draw` in the pane's inner coordinates, then blurred.
cairo_surface_t* blurredLayer(int width, int height, float scale, double sigma,
                              const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(layer);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, GlassPane::kInset, GlassPane::kInset);
    draw(cr);
    cairo_destroy(cr);
    blur(layer, sigma);
    return layer;
}

}  // namespace

// [SECTION] Well and screen

void GlassWell::draw(ImDrawList* list, ImVec2 min, ImVec2 max, const Theme& theme) const {
    Face::sunkStyle(theme.stage, 52, theme).fill(list, {min, max, corner});
}

void GlassScreen::draw(ImVec2 min, ImVec2 max, const std::function<void(ImVec2, ImVec2)>& content) const {
    KitContext& kit = KitContext::current();
    GlassWell{corner}.draw(ImGui::GetWindowDrawList(), min, max, kit.theme());
    if (content) {
        OnDarkScope dark;
        content({min.x + inset, min.y + inset}, {max.x - inset, max.y - inset});
    }
    Painter painter = Painter::window();
    GlassPane{corner, sheen}.draw(painter, min, max, kit.theme());
}

// [SECTION] Pane

int GlassPane::imagesMade() { return paneCache().imagesMade(); }

GlassPane::Image GlassPane::render(ImVec2 size, float corner, double sheen, bool light, float scale) {
    const int width = static_cast<int>(std::lround(size.x * scale));
    const int height = static_cast<int>(std::lround(size.y * scale));
    const double w = size.x - 2 * kInset, h = size.y - 2 * kInset;
    if (width < 1 || height < 1 || w <= 0 || h <= 0 || !(scale > 0)) return {};
    const double radius = innerRadius(corner);
    const double s = std::max(sheen, 0.0);

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, kInset, kInset);

    if (s > 0) {
        // The glare, the streak and the corner shade, inside the glass's outline.
        cairo_surface_t* glare = blurredLayer(width, height, scale, 2.5 * scale, [&](cairo_t* g) {
            cairo_move_to(g, -4, -4);
            cairo_line_to(g, 0.62 * w, -4);
            quadTo(g, 0.3 * w, 0.4 * h, -4, 0.72 * h);
            cairo_close_path(g);
            cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, w, h);
            cairo_pattern_add_color_stop_rgba(fill, 0, 1, 1, 1, 0.17 * s);
            cairo_pattern_add_color_stop_rgba(fill, 1, 1, 1, 1, 0.06 * s);
            cairo_set_source(g, fill);
            cairo_fill(g);
            cairo_pattern_destroy(fill);
        });
        cairo_surface_t* streak = blurredLayer(width, height, scale, 1.2 * scale, [&](cairo_t* g) {
            cairo_move_to(g, 0.72 * w, -4);
            cairo_line_to(g, 0.82 * w, -4);
            quadTo(g, 0.4 * w, 0.52 * h, 0.04 * w, h + 4);
            cairo_line_to(g, -0.04 * w, h + 4);
            quadTo(g, 0.34 * w, 0.5 * h, 0.72 * w, -4);
            cairo_close_path(g);
            cairo_set_source_rgba(g, 1, 1, 1, 0.07 * s);
            cairo_fill(g);
        });
        cairo_save(cr);
        roundedRect(cr, 0, 0, w, h, radius);
        cairo_clip(cr);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, glare, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, streak, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_pattern_t* shade = cairo_pattern_create_linear(0.4 * w, 0.4 * h, w, h);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.1 * s);
        cairo_set_source(cr, shade);
        cairo_paint(cr);
        cairo_pattern_destroy(shade);
        cairo_restore(cr);
        cairo_surface_destroy(glare);
        cairo_surface_destroy(streak);
    }

    // The rim: 0.8 points wide inside the outline.
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgba(rim, 0, 0, 0, 0, 0.32);
    cairo_pattern_add_color_stop_rgba(rim, 0.35, 0, 0, 0, 0.08);
    cairo_pattern_add_color_stop_rgba(rim, 0.6, 1, 1, 1, 0.02);
    cairo_pattern_add_color_stop_rgba(rim, 1, 1, 1, 1, light ? 0.6 : 0.16);
    roundedRect(cr, 0.4, 0.4, w - 0.8, h - 0.8, radius - 0.4);
    cairo_set_line_width(cr, 0.8);
    cairo_set_source(cr, rim);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);

    // The lower line.
    cairo_pattern_t* line = cairo_pattern_create_linear(0, 0, w, 0);
    cairo_pattern_add_color_stop_rgba(line, 0, 1, 1, 1, 0);
    cairo_pattern_add_color_stop_rgba(line, 0.5, 1, 1, 1, 0.22);
    cairo_pattern_add_color_stop_rgba(line, 1, 1, 1, 1, 0);
    cairo_move_to(cr, 0.22 * w, h - 1.4);
    cairo_line_to(cr, w - 8, h - 1.4);
    cairo_set_line_width(cr, 0.7);
    cairo_set_source(cr, line);
    cairo_stroke(cr);
    cairo_pattern_destroy(line);

    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    Image image = drawn ? PremultipliedImage::fromCairo(surface) : Image{};
    cairo_surface_destroy(surface);
    return image;
}

ImageCache::Shown GlassPane::picture(ImVec2 size, const Theme& theme) const {
    const float scale = std::max(ImGui::GetIO().DisplayFramebufferScale.x, 1.0f);
    char key[160];
    std::snprintf(key, sizeof key, "glass %.2fx%.2f corner %.3f sheen %.4f %s @%.3f", size.x, size.y, corner,
                  sheen, theme.isLight ? "light" : "dark", scale);
    return paneCache().shown(key, [&] { return render(size, corner, sheen, theme.isLight, scale); });
}

void GlassPane::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const ImageCache::Shown shown = picture({max.x - min.x, max.y - min.y}, theme);
    if (!shown.image) return;
    painter.premultipliedPolygon(shown.texture, {min, {max.x, min.y}, max, {min.x, max.y}},
                                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, shown.image);
}

}  // namespace tessaron
