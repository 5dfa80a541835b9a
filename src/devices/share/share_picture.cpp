// The caption is laid out from the bottom up: its lines keep their natural height and the still takes
// whatever is left above them, fitted in proportion. "Made in Tessaron" sits on the detail line's
// baseline at the trailing edge, and the title and detail may not run closer to it than the gap.
#include "devices/share/share_picture.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "tapes/tape_painter.h"

namespace tessaron {

namespace {

constexpr double kStillInset = 60;     // points from the left, right and top edges
constexpr double kCaptionSide = 72;    // points from the left and right edges
constexpr double kCaptionBottom = 64;  // points from the bottom edge
constexpr double kLineGap = 10;        // points between the title and the detail
constexpr double kLeastGap = 40;       // points between the lines and "Made in Tessaron"
constexpr double kTitleSize = 44;
constexpr double kSmallSize = 22;
const char* const kMadeIn = "Made in Tessaron";

TapeColour colourOf(const RGB& c) { return {c.r, c.g, c.b}; }

// A one-line text cut with an ellipsis at `width`.
TapeText oneLine(TapeText text, double width) {
    text.width = std::max(1.0, width);
    text.maxLines = 1;
    return text;
}

void drawStill(TapePainter& painter, const gl::Image& still, double x, double y, double w, double h) {
    if (still.width <= 0 || still.height <= 0 || w <= 0 || h <= 0 ||
        still.rgba.size() <
            static_cast<std::size_t>(still.width) * static_cast<std::size_t>(still.height) * 4)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, still.width, still.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < still.height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
        for (int col = 0; col < still.width; ++col) {
            const std::uint8_t* p =
                still.rgba.data() + (static_cast<std::size_t>(row) * still.width + col) * 4;
            const std::uint32_t a = p[3];
            // Premultiplied: no channel may stand above the alpha.
            const std::uint32_t r = std::min<std::uint32_t>(p[0], a);
            const std::uint32_t g = std::min<std::uint32_t>(p[1], a);
            const std::uint32_t b = std::min<std::uint32_t>(p[2], a);
            out[col] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);

    const double scale = std::min(w / still.width, h / still.height);
    const double drawnW = still.width * scale;
    const double drawnH = still.height * scale;
    const double top = y + (h - drawnH) / 2;
    cairo_t* cr = painter.cairo();
    cairo_save(cr);
    cairo_translate(cr, x, top);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, still.width, still.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
    painter.note(TapePainter::Drawn::Kind::mark, "still", x, top, drawnW, drawnH, TapeInk());
}

}  // namespace

void SharePicture::draw(TapePainter& painter) const {
    painter.fillRect(0, 0, kSide, kSide, colourOf(colours.backdrop), "backdrop");

    const double captionWidth = kSide - 2 * kCaptionSide;
    const TapeText madeIn = TapeText::display(kMadeIn, kSmallSize, colourOf(colours.faint));
    const TapeTextBox madeInBox = painter.measure(madeIn);
    const double linesWidth = captionWidth - kLeastGap - madeInBox.width;
    const TapeText titleText =
        oneLine(TapeText::display(title, kTitleSize, colourOf(colours.title)), linesWidth);
    const TapeText detailText =
        oneLine(TapeText::system(detail, kSmallSize, colourOf(colours.body)), linesWidth);
    const TapeTextBox titleBox = painter.measure(titleText);
    const TapeTextBox detailBox = painter.measure(detailText);

    // The caption's lowest text ends kCaptionBottom above the bottom edge.
    const double baseline = detailBox.baseline;
    const double below = std::max(detailBox.height - baseline, madeInBox.height - madeInBox.baseline);
    const double lineBaseline = kSide - kCaptionBottom - below;
    const double detailTop = lineBaseline - baseline;
    const double titleTop = detailTop - kLineGap - titleBox.height;
    const double captionTop = std::min(titleTop, lineBaseline - madeInBox.baseline);

    if (still)
        drawStill(painter, *still, kStillInset, kStillInset, kSide - 2 * kStillInset,
                  captionTop - kStillInset);
    painter.text(titleText, kCaptionSide, titleTop);
    painter.text(detailText, kCaptionSide, detailTop);
    painter.text(madeIn, kSide - kCaptionSide - madeInBox.width, lineBaseline - madeInBox.baseline);
}

Sharing::PictureBytes pictureBytes(TapePainter& painter) {
    cairo_surface_t* surface = cairo_get_target(painter.cairo());
    cairo_surface_flush(surface);
    Sharing::PictureBytes bytes;
    bytes.width = cairo_image_surface_get_width(surface);
    bytes.height = cairo_image_surface_get_height(surface);
    bytes.stride = cairo_image_surface_get_stride(surface);
    bytes.bgra = cairo_image_surface_get_data(surface);
    return bytes;
}

}  // namespace tessaron
