/*
 * Renders the mini readout off screen into a premultiplied image. readoutPicture turns a device's
 * geometry into a spec and hands it to readoutImage, which sizes a Cairo surface in pixels, fills
 * the plate, lets MiniReadout draw over it and copies the pixels out. The meters live in the kit's
 * state between calls, so a current KitContext is needed. A failure on the way gives nullopt,
 * which readoutPicture passes on.
 */
#include "mini/readout_picture.h"

#include <cairo.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "app/app_model.h"
#include "kit/cairo_painter.h"
#include "kit/image_cache.h"
#include "kit/kit_context.h"
#include "mini/device_look.h"
#include "mini/mini_readout.h"
#include "platform/core/clock.h"

namespace tessaron {

namespace {

constexpr double kPlateRadius = 9;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Leaves a closed path for the caller to fill. The radius is held to half the shorter side, so a
// 10 × 40 plate asked for 9 gets 5 and its arcs meet without crossing. Cairo joins each arc to the
// next with a straight edge.
void readoutPictureRoundedRect(cairo_t* cr, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    constexpr double kPi = std::numbers::pi;
    // Without a fresh sub-path, cairo_arc would first draw a line from any current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, w - r, r, r, -kPi / 2, 0);
    cairo_arc(cr, w - r, h - r, r, 0, kPi / 2);
    cairo_arc(cr, r, h - r, r, kPi / 2, kPi);
    cairo_arc(cr, r, r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

}  // namespace

std::optional<gl::Image> readoutImage(const AppModel& model, const ReadoutPictureSpec& spec) {
    const int width = static_cast<int>(std::lround(spec.width * spec.scale));
    const int height = static_cast<int>(std::lround(spec.height * spec.scale));
    // Checked after rounding, since a small positive size can still come to nothing: 0.2 points at
    // scale 2 is 0.4, rounded to 0 pixels.
    if (width <= 0 || height <= 0) return std::nullopt;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    // From here on coordinates are in points; the scale turns them into pixels.
    cairo_scale(cr.get(), spec.scale, spec.scale);

    readoutPictureRoundedRect(cr.get(), spec.width, spec.height, kPlateRadius);
    cairo_set_source_rgb(cr.get(), 0, 0, 0);
    cairo_fill(cr.get());

    // The readout of the moment, as the live one reads it, with its cards shown whole.
    const MiniReadout readout{
        .k = spec.k, .fill = spec.fill, .face = spec.face, .shows = spec.shows, .compact = spec.compact};
    KitContext& kit = KitContext::current();
    ThemeScope themed(spec.theme);
    // Keyed by the picture's id alone, not by the window's: the gallery's stills are drawn on turns of
    // the main queue, outside any window.
    MiniReadout::Meters& meters =
        kit.state<MiniReadout::Meters>(ImHashStr("##meters", 0, ImHashStr(spec.id)));
    // Taken after the meters are fetched, because the tick is given them to work on and the same
    // object then goes to draw.
    MiniReadout::Tick tick =
        readout.tick(model, kit.musicFrame(), std::nullopt, kit.now(), referenceSeconds());
    tick.title = MiniReadout::titleText(model, spec.theme);
    // A still has no fade under way, so each opacity is either 0 or 1.
    if (readout.live()) {
        tick.volumeOpacity = model.volumeShowing.get() ? 1 : 0;
        tick.padSet = model.padSetShown.get();
        tick.padSetOpacity = tick.padSet ? 1 : 0;
    }
    {
        // The painter's scope closes before the status is checked and the pixels are read.
        CairoPainter target(cr.get());
        target.painter().record(kit.recording());
        const ImVec2 min{static_cast<float>(spec.insetX), static_cast<float>(spec.insetY)};
        const ImVec2 max{static_cast<float>(spec.width - spec.insetX),
                         static_cast<float>(spec.height - spec.insetY)};
        readout.draw(target.painter(), min, max, spec.theme, tick, meters);
    }
    // A Cairo context keeps its first error, so one check here covers all the drawing above.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    PremultipliedImage pixels = PremultipliedImage::fromCairo(surface.get());
    if (pixels.rgba.empty()) return std::nullopt;
    return gl::Image{pixels.width, pixels.height, std::move(pixels.rgba)};
}

std::optional<DevicePicture> readoutPicture(const AppModel& model, const DeviceGeometry& geometry) {
    // Fields not set below keep their defaults, the id among them, so these pictures share one set
    // of meters.
    ReadoutPictureSpec spec;
    spec.width = geometry.readoutSize.width;
    spec.height = geometry.readoutSize.height;
    spec.scale = 2;
    spec.k = 1;
    spec.fill = geometry.readoutFills;
    spec.theme = deviceFinish(model).onDark();
    std::optional<gl::Image> image = readoutImage(model, spec);
    if (!image) return std::nullopt;
    return DevicePicture{image->width, image->height, std::move(image->rgba)};
}

}  // namespace tessaron
