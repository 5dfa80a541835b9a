// Cairo 1.16 has no blur and no conic gradient; the blur here is the usual three box passes, which come
// close to a Gaussian of the same spread at a fraction of its cost on the small pictures the tapes keep.
#include "tapes/tape_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tessaron {

namespace {

// Allocates image surfaces under shared handles, outlines rounded rectangles on them, blurs them
// in place and copies their pixels out. makeTapeSurface goes through adoptTapeSurface, so the last
// handle to go destroys the surface. blurSurface runs boxPass on the raw bytes, which is why it
// counts in pixels while drawing on the same surface counts in points. Both it and pixelsOf flush
// Cairo's pending drawing before touching the bytes.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// One box pass of radius `r` along rows (`horizontal`) or columns over `channels` bytes a pixel.
void boxPass(std::uint8_t* data, int width, int height, int stride, int channels, int r, bool horizontal,
             std::vector<int>& line) {
    // One routine serves both directions: n is the length of a line, and `at` turns the index
    // along it into a byte address.
    const int n = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int window = 2 * r + 1;
    line.resize(static_cast<std::size_t>(n));
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < channels; ++c) {
            auto at = [&](int i) -> std::uint8_t& {
                const int x = horizontal ? i : l;
                const int y = horizontal ? l : i;
                return data[static_cast<std::ptrdiff_t>(y) * stride +
                            static_cast<std::ptrdiff_t>(x) * channels + c];
            };
            // The line is copied first because the results overwrite the picture; the running sum
            // must still subtract the unblurred values.
            for (int i = 0; i < n; ++i) line[static_cast<std::size_t>(i)] = at(i);
            // Past the edges the picture is clear.
            int sum = 0;
            // Fills the window around pixel 0. Neighbours outside add nothing but still count in
            // the divisor, so the picture fades towards its border.
            for (int i = -r; i <= r; ++i)
                if (i >= 0 && i < n) sum += line[static_cast<std::size_t>(i)];
            for (int i = 0; i < n; ++i) {
                // Adding half the window rounds to nearest: with r = 1, a lone 255 gives (255 + 1)
                // / 3 = 85. The sum is at most 255 × window, so the result fits a byte.
                at(i) = static_cast<std::uint8_t>((sum + window / 2) / window);
                // Slides the window one pixel on, at the same cost for any radius. With r = 1,
                // leaving pixel 1 drops pixel 0 and adds pixel 3, which gives pixels 1 to 3 for
                // pixel 2.
                const int out = i - r;
                const int in = i + r + 1;
                if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
                if (in < n) sum += line[static_cast<std::size_t>(in)];
            }
        }
    }
}

}  // namespace

TapeSurface adoptTapeSurface(cairo_surface_t* surface) {
    if (!surface) return nullptr;
    return TapeSurface(surface, SurfaceDeleter{});
}

TapeSurface makeTapeSurface(double width, double height, double scale) {
    // Part pixels round up, so 25 points at 1.5 take 38 pixels. The 1e-6 keeps a rounding error
    // just above a whole number from adding a pixel.
    const int w = std::max(1, static_cast<int>(std::ceil(width * scale - 1e-6)));
    const int h = std::max(1, static_cast<int>(std::ceil(height * scale - 1e-6)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_set_device_scale(surface, scale, scale);
    return adoptTapeSurface(surface);
}

int surfaceWidth(const TapeSurface& surface) {
    return surface ? cairo_image_surface_get_width(surface.get()) : 0;
}
int surfaceHeight(const TapeSurface& surface) {
    return surface ? cairo_image_surface_get_height(surface.get()) : 0;
}

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    constexpr double pi = std::numbers::pi;
    // Starts afresh, or the first arc would be joined by a line to the path's current point. The
    // arcs then run clockwise from the top right, and cairo_arc itself adds the straight sides
    // between them.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void blurSurface(cairo_surface_t* surface, double sigma) {
    // Written as a negation so that a NaN sigma returns here too.
    if (!surface || !(sigma > 0)) return;
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const int channels = format == CAIRO_FORMAT_A8 ? 1 : 4;
    if (format != CAIRO_FORMAT_A8 && format != CAIRO_FORMAT_ARGB32) return;
    std::uint8_t* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Three passes of a box of width b spread by σ² = 3 (b² − 1) / 12.
    const int r = static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    // The radius solves σ² = (b² − 1) / 4 for b = 2r + 1, rounded: σ = 2 gives 1.56, so r = 2 and
    // a box of five pixels. Below a sigma of about 0.87 it rounds to 0.
    if (r < 1) return;
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, width, height, stride, channels, r, true, line);
        boxPass(data, width, height, stride, channels, r, false, line);
    }
    // Tells Cairo that the bytes changed behind its back, so that later drawing uses the blurred
    // ones.
    cairo_surface_mark_dirty(surface);
}

PremultipliedPixels pixelsOf(cairo_surface_t* surface) {
    PremultipliedPixels image;
    if (!surface) return image;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, out += 4) {
            // Cairo keeps an ARGB32 pixel as one native-endian number, so shifts pick the channels
            // whatever the byte order: 0x80402010 becomes the bytes 40 20 10 80. The colours stay
            // premultiplied.
            std::uint32_t p = 0;
            std::memcpy(
                &p, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = static_cast<std::uint8_t>(p >> 24);
        }
    return image;
}

}  // namespace tessaron
