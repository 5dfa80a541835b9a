/*
 * Paints shapes and text onto a Cairo image surface and passes the pixels on as textures. A canvas
 * keeps one surface and one context for its whole life, and draw calls land on it in the order
 * they are made, each under the turn then in force. Measuring and drawing build their layouts
 * through the same helper, so an unwrapped text is measured with the font it is drawn in.
 * picture() copies out pixels and text record, and makePrintTexture describes those pixels to
 * makeImageTexture, which uploads them.
 */
#include "models3d/print_canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/upload_image.h"
#include "platform/gl/mip_texture.h"
#include "tapes/pango_thread.h"

namespace tessaron {

namespace {

constexpr double kPrintCanvasPi = 3.14159265358979323846;

using LayoutPtr = PangoLayoutPtr;

// The layout hangs on the calling thread's Pango context, so use it on that thread.
LayoutPtr makeLayout(const std::string& text, PrintFont font, double size) {
    LayoutPtr layout(pango_layout_new(pangoThreadContext()));
    PangoFontDescription* desc = pango_font_description_new();
    const char* family = "DejaVu Sans";
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    switch (font) {
        case PrintFont::mono:
            family = "DejaVu Sans Mono";
            break;
        case PrintFont::regular:
        case PrintFont::medium:  // DejaVu Sans has no medium: its Book face stands in
            break;
        case PrintFont::light:
        case PrintFont::ultraLight:
            weight = PANGO_WEIGHT_ULTRALIGHT;
            break;
        case PrintFont::semibold:
            weight = PANGO_WEIGHT_BOLD;
            break;
        case PrintFont::wordmark:
            family = "Inter";
            break;
    }
    pango_font_description_set_family(desc, family);
    pango_font_description_set_weight(desc, weight);
    // An absolute size is in device units, not points, so font resolution doesn't scale it; Pango
    // counts in 1/1024ths, making 12 pixels 12288. Negative sizes become 0.
    pango_font_description_set_absolute_size(desc, std::max(size, 0.0) * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc);
    // The layout keeps its own copy of the description, so this one is freed here.
    pango_font_description_free(desc);
    // Length -1 reads up to the terminating NUL, so a text with a NUL inside is cut there.
    pango_layout_set_text(layout.get(), text.c_str(), -1);
    return layout;
}

void setColour(cairo_t* cr, const RGB& colour, double opacity) {
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, opacity);
}

}  // namespace

double printLuma(const RGB& colour) { return 0.3 * colour.r + 0.59 * colour.g + 0.11 * colour.b; }

RGB legendInk(const RGB& colour) {
    // The weights add up to 1, so white has luma 1. (0.5, 0.7, 0.5) gives 0.618 and takes the dark
    // ink; exactly 0.6 still takes the light one.
    return printLuma(colour) > 0.6 ? RGB::bytes(46, 46, 46) : RGB::bytes(242, 242, 240);
}

PrintPicture::Pixel PrintPicture::at(int x, int y) const {
    // Outside the picture the answer is a transparent black pixel, not an error.
    if (x < 0 || y < 0 || x >= width || y >= height) return {};
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    const int a = p[3];
    // Undoes the premultiplication, rounding to nearest: c = 64 at a = 128 gives (16320 + 64) /
    // 128 = 128. Alpha 0 has no colour to recover and would divide by zero.
    auto straight = [a](int c) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); };
    return {straight(p[2]), straight(p[1]), straight(p[0]), a};
}

PrintCanvas::PrintCanvas(double width, double height) {
    // Non-finite sizes become 1, since lround has no usable result for them; 0.4 rounds to 0 and
    // is raised to 1.
    auto whole = [](double v) {
        return std::isfinite(v) ? std::max(1, static_cast<int>(std::lround(v))) : 1;
    };
    m_width = whole(width);
    m_height = whole(height);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height);
    m_cr = cairo_create(m_surface);
}

PrintCanvas::~PrintCanvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void PrintCanvas::fillRect(double x, double y, double w, double h, const RGB& colour, double opacity) {
    cairo_rectangle(m_cr, x, y, w, h);
    setColour(m_cr, colour, opacity);
    cairo_fill(m_cr);
}

void PrintCanvas::fillRoundedRect(double x, double y, double w, double h, double radius, const RGB& colour,
                                  double opacity) {
    // The inner max keeps the upper bound from going below 0, which std::clamp requires, when a
    // side is negative. A 40 × 10 box asked for radius 8 gets 5.
    const double r = std::clamp(radius, 0.0, std::max(0.0, std::min(w, h) / 2));
    cairo_new_sub_path(m_cr);
    // The arcs run clockwise as seen, from the top right corner; cairo_arc joins each to the end
    // of the one before, which draws the straight edges.
    cairo_arc(m_cr, x + w - r, y + r, r, -kPrintCanvasPi / 2, 0);
    cairo_arc(m_cr, x + w - r, y + h - r, r, 0, kPrintCanvasPi / 2);
    cairo_arc(m_cr, x + r, y + h - r, r, kPrintCanvasPi / 2, kPrintCanvasPi);
    cairo_arc(m_cr, x + r, y + r, r, kPrintCanvasPi, 3 * kPrintCanvasPi / 2);
    cairo_close_path(m_cr);
    setColour(m_cr, colour, opacity);
    cairo_fill(m_cr);
}

void PrintCanvas::fillCircle(double cx, double cy, double diameter, const RGB& colour, double opacity,
                             bool cut) {
    cairo_save(m_cr);
    // Destination-out keeps what is there times (1 − source alpha), so the colour has no effect:
    // opacity 1 clears fully, 0.5 leaves half. The restore below brings the normal operator back.
    if (cut) cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_OUT);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, cx, cy, std::max(0.0, diameter / 2), 0, 2 * kPrintCanvasPi);
    setColour(m_cr, colour, opacity);
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void PrintCanvas::fillCircles(const std::vector<Point>& centres, double diameter, const RGB& colour,
                              double opacity) {
    if (centres.empty()) return;
    for (const Point& c : centres) {
        // Without a new sub-path, cairo_arc would draw a line from the last circle's end to this
        // one's start, and the fill would take in the area between.
        cairo_new_sub_path(m_cr);
        cairo_arc(m_cr, c.x, c.y, std::max(0.0, diameter / 2), 0, 2 * kPrintCanvasPi);
    }
    setColour(m_cr, colour, opacity);
    // One fill for all circles: at opacity 0.5 an overlap stays at 0.5, where separate fills would
    // build up to 0.75.
    cairo_fill(m_cr);
}

// Uses the logical box, not the ink, so advances and spaces count. No canvas is needed.
double PrintCanvas::measure(const std::string& text, PrintFont font, double size) {
    LayoutPtr layout = makeLayout(text, font, size);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return logical.width;
}

double PrintCanvas::measureHeight(const std::string& text, PrintFont font, double size) {
    LayoutPtr layout = makeLayout(text, font, size);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    return logical.height;
}

void PrintCanvas::beginTurn(double cx, double cy, double radians) {
    cairo_save(m_cr);
    // Moves the pivot to the origin, rotates, and moves it back, so (cx, cy) stays put. A quarter
    // turn about (10, 10) takes (20, 10) to (10, 0), straight above the pivot.
    cairo_translate(m_cr, cx, cy);
    cairo_rotate(m_cr, -radians);  // y grows downwards: a negative angle turns counter-clockwise as seen
    cairo_translate(m_cr, -cx, -cy);
    m_turn += radians;
}

void PrintCanvas::endTurn() {
    // Undoes the save in beginTurn. Without a matching save Cairo puts the context in an error
    // state, and later drawing does nothing.
    cairo_restore(m_cr);
    m_turn = 0;
}

void PrintCanvas::text(const std::string& text, PrintFont font, double size, double x, double y,
                       PrintAnchor anchor, const RGB& colour, double opacity, bool cut, double wrapWidth) {
    // Records the anchor point as passed in, before the box is placed, with the turn in force now.
    m_texts.push_back({text, font, size, x, y, anchor, colour, opacity, cut, m_turn});
    LayoutPtr layout = makeLayout(text, font, size);
    // The default infinity means no wrapping and must not reach the cast to int, which could not
    // hold it.
    if (std::isfinite(wrapWidth)) {
        pango_layout_set_width(layout.get(), static_cast<int>(std::max(1.0, wrapWidth) * PANGO_SCALE));
        // Breaks between words, and inside a word only when it is too wide for a line by itself.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
    }
    PangoRectangle logical;
    // Measured after the wrap settings, so the anchor is worked out from the wrapped block.
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    double left = x, top = y;
    switch (anchor) {
        case PrintAnchor::centre:
            left = x - logical.width / 2.0;
            top = y - logical.height / 2.0;
            break;
        case PrintAnchor::top:
            left = x - logical.width / 2.0;
            break;
        case PrintAnchor::topLeading:
            break;
        case PrintAnchor::leading:
            top = y - logical.height / 2.0;
            break;
    }
    cairo_save(m_cr);
    if (cut) cairo_set_operator(m_cr, CAIRO_OPERATOR_DEST_OUT);
    setColour(m_cr, colour, opacity);
    // Centred lines start inside the wrap width, so the box has an offset to take off. A 60-wide
    // line wrapped at 100 has logical.x = 20: centred on x = 200, left is 170, the layout goes to
    // 150 and the text begins at 170.
    cairo_move_to(m_cr, left - logical.x, top - logical.y);
    pango_cairo_update_context(m_cr, pangoThreadContext());
    pango_cairo_show_layout(m_cr, layout.get());
    cairo_restore(m_cr);
}

PrintPicture PrintCanvas::picture() {
    // Cairo may still hold drawing back; the flush makes sure the bytes read below are complete.
    cairo_surface_flush(m_surface);
    PrintPicture out;
    out.width = m_width;
    out.height = m_height;
    out.pixels.resize(static_cast<std::size_t>(m_width) * m_height * 4);
    const int stride = cairo_image_surface_get_stride(m_surface);
    const std::uint8_t* data = cairo_image_surface_get_data(m_surface);
    // Copied row by row because the surface's stride may be longer than width × 4, while the
    // picture's rows are packed tight.
    for (int row = 0; row < m_height; ++row)
        std::copy_n(data + static_cast<std::size_t>(row) * stride, static_cast<std::size_t>(m_width) * 4,
                    out.pixels.data() + static_cast<std::size_t>(row) * m_width * 4);
    out.texts = m_texts;
    return out;
}

std::shared_ptr<const gl::MipTexture> makeImageTexture(ControllerRenderer& renderer,
                                                       const ImageBytes& image) {
    if (!renderer.device || image.width < 1 || image.height < 1) return nullptr;
    auto texture = std::make_shared<gl::MipTexture>(image.width, image.height, gl::TextureFormat::rgba8);
    if (!uploadImage(*texture, image)) return nullptr;
    // Queued only after the upload succeeded. The queue and the caller share one texture, so
    // levels made later show up in the caller's copy too.
    renderer.pendingMips.push_back(texture);
    return texture;
}

std::shared_ptr<const gl::MipTexture> makePrintTexture(ControllerRenderer& renderer,
                                                       const PrintPicture& picture) {
    ImageBytes image;
    image.width = picture.width;
    image.height = picture.height;
    // Borrowed, not copied: the picture must stay alive and unchanged until makeImageTexture
    // returns.
    image.pixels = picture.pixels.data();
    image.size = picture.pixels.size();
    image.order = ImageBytes::Order::bgra;
    image.premultiplied = true;
    return makeImageTexture(renderer, image);
}

}  // namespace tessaron
