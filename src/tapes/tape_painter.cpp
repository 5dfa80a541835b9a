/*
 * Draws texts and shapes on a Cairo image and keeps a list of them with their boxes in unscaled
 * points. Text goes through layOut, which settles the size or the ellipsis; measure() and text()
 * both use it, so they come to the same box rules. Shapes set the ink, build a path, paint it and
 * then call note(). The box is taken through the matrix in force at that moment, so a record has
 * to be made under the same shifts and turns as the drawing. image() copies the pixels as they
 * stand when it is called.
 */
#include "tapes/tape_painter.h"

#include <pango/pangocairo.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "tapes/pango_thread.h"

namespace tessaron {

namespace {

constexpr double kTapePainterPi = 3.14159265358979323846;

using LayoutPtr = PangoLayoutPtr;

// Builds one trial layout at `factor` times the text's size; layOut makes several and compares
// them through fits. Size and tracking follow the factor, while line spacing, width and line limit
// stay as given. `cut` has an effect only on a text with a finite width that is not neverCut.
LayoutPtr makeLayout(const TapeText& t, double factor, bool cut) {
    LayoutPtr layout(pango_layout_new(pangoThreadContext()));
    PangoFontDescription* desc = pango_font_description_new();
    bool display = t.face == TapeFace::display;
    pango_font_description_set_family(desc, display ? "Inter" : "DejaVu Sans");
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    switch (t.weight) {
        case TapeWeight::regular:
            break;
        case TapeWeight::medium:
            // DejaVu Sans has no medium: its Book face stands in.
            weight = display ? PANGO_WEIGHT_MEDIUM : PANGO_WEIGHT_NORMAL;
            break;
        case TapeWeight::semibold:
            weight = display ? PANGO_WEIGHT_SEMIBOLD : PANGO_WEIGHT_BOLD;
            break;
        case TapeWeight::bold:
            weight = PANGO_WEIGHT_BOLD;
            break;
    }
    pango_font_description_set_weight(desc, weight);
    // DejaVu Sans calls its slanted faces oblique and Inter calls them italic, so each family is
    // asked for the style it has.
    if (t.italic) pango_font_description_set_style(desc, display ? PANGO_STYLE_ITALIC : PANGO_STYLE_OBLIQUE);
    // An absolute size bypasses the font resolution, so one point of text is one unit of the
    // painter. Size 10 at factor 0.8 gives 8 × 1024 = 8192 Pango units.
    pango_font_description_set_absolute_size(desc, t.size * factor * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), desc);
    pango_font_description_free(desc);

    PangoAttrList* attrs = pango_attr_list_new();
    if (t.tracking != 0)
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(std::lround(t.tracking * factor * PANGO_SCALE))));
    if (t.tabular) pango_attr_list_insert(attrs, pango_attr_font_features_new("tnum 1"));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);

    pango_layout_set_text(layout.get(), t.text.c_str(), -1);
    if (t.lineSpacing != 0)
        pango_layout_set_spacing(layout.get(), static_cast<int>(std::lround(t.lineSpacing * PANGO_SCALE)));
    if (std::isfinite(t.width) && !t.neverCut) {
        // Pango counts the letter space after a line's last letter while it breaks lines but trims it from
        // the line it lays out: a text exactly as wide as its box would otherwise wrap.
        double room = std::max(0.0, t.width) + std::max(0.0, t.tracking * factor);
        // With width 50, tracking 0.5 and factor 1 the room is 50.5 points, or 51712 Pango units.
        // fits still compares the result with the plain 50.
        pango_layout_set_width(layout.get(), static_cast<int>(std::floor(room * PANGO_SCALE)));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout.get(), t.align == TapeAlign::centre     ? PANGO_ALIGN_CENTER
                                                 : t.align == TapeAlign::trailing ? PANGO_ALIGN_RIGHT
                                                                                  : PANGO_ALIGN_LEFT);
        if (cut) {
            pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
            // A negative height is a number of lines to Pango, a positive one a distance: -2 puts
            // the ellipsis at the end of the second line of a paragraph.
            if (t.maxLines > 0) pango_layout_set_height(layout.get(), -t.maxLines);
        }
    }
    return layout;
}

// Tells whether a layout keeps the text's line limit and width. Lines are counted after wrapping,
// so a text that wraps too often fails even though each line is narrow enough. The 1 added at the
// end is a single Pango unit, 1/1024 point, to absorb rounding.
bool fits(const TapeText& t, PangoLayout* layout) {
    int lines = pango_layout_get_line_count(layout);
    if (t.maxLines > 0 && lines > t.maxLines) return false;
    if (!std::isfinite(t.width)) return true;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical.width <= t.width * PANGO_SCALE + 1;
}

// The length is passed along, so the view needs no terminating zero. ICU puts U+FFFD in place of
// malformed UTF-8 instead of failing.
icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8Of(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The points as the current path, joined by straight lines; answers the box around them (x, y, w, h).
std::array<double, 4> tracePoints(cairo_t* cr, const std::vector<TapePoint>& points) {
    // The limits start inside out so that the first point replaces all four. With no points they
    // would come back as a meaningless box, which is why both callers turn away an empty list
    // first.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr, points[i].x, points[i].y);
        else
            cairo_line_to(cr, points[i].x, points[i].y);
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

// The result can be longer than the input, since full case mapping turns "ß" into "SS"; don't
// carry offsets over from one to the other.
std::string upperCased(std::string_view text) {
    return utf8Of(unicodeOf(text).toUpper(icu::Locale::getRoot()));
}

std::string lowerCased(std::string_view text) {
    return utf8Of(unicodeOf(text).toLower(icu::Locale::getRoot()));
}

std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

// Keeps the finished Pango layout together with its measurements, so that text() draws the very
// layout whose box it returns.
struct TapePainter::Layout {
    LayoutPtr layout;
    TapeTextBox box;
    double offsetX = 0;  // where the layout's origin stands from the box's left edge
};

// Sizes round up to whole pixels so that no edge is lost: 88.4 × 44.5 points at scale 2 become 177
// × 89 pixels. Taking off 1e-6 stops a product such as 89.0000000001 from adding an empty row, and
// the picture is at least one pixel each way.
TapePainter::TapePainter(double width, double height, double scale) : scale_(scale) {
    pixelWidth_ = std::max(1, static_cast<int>(std::ceil(width * scale - 1e-6)));
    pixelHeight_ = std::max(1, static_cast<int>(std::ceil(height * scale - 1e-6)));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, scale, scale);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 10);
}

TapePainter::~TapePainter() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void TapePainter::save() { cairo_save(cr_); }
void TapePainter::restore() { cairo_restore(cr_); }
void TapePainter::translate(double x, double y) { cairo_translate(cr_, x, y); }
// Cairo's y axis points down, so a positive angle turns clockwise; the minus makes positive
// quarter turns anticlockwise. rotate() passes its angle unchanged and so turns the other way.
void TapePainter::quarterTurns(int turns) { cairo_rotate(cr_, -turns * kTapePainterPi / 2); }
void TapePainter::rotate(double radians) { cairo_rotate(cr_, radians); }

// A clip only narrows the one already in force. Call save() before and restore() after to get the
// wider area back.
void TapePainter::clipRect(double x, double y, double w, double h) {
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
}

void TapePainter::setInk(const TapeInk& ink) {
    cairo_set_source_rgba(cr_, ink.colour.r, ink.colour.g, ink.colour.b, ink.opacity);
}

// Takes the four corners through the current matrix and answers the upright box around them,
// divided by the scale to get back to points. A 10 × 4 box at the origin under quarterTurns(1) has
// corners from (0, -10) to (4, 0), so it comes out as x 0, y -10, 4 wide and 10 high.
void TapePainter::bounds(double x, double y, double w, double h, double& bx, double& by, double& bw,
                         double& bh) const {
    double xs[4] = {x, x + w, x + w, x};
    double ys[4] = {y, y, y + h, y + h};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        cairo_user_to_device(cr_, &xs[i], &ys[i]);
        minX = std::min(minX, xs[i]);
        maxX = std::max(maxX, xs[i]);
        minY = std::min(minY, ys[i]);
        maxY = std::max(maxY, ys[i]);
    }
    bx = minX / scale_;
    by = minY / scale_;
    bw = (maxX - minX) / scale_;
    bh = (maxY - minY) / scale_;
}

// Reads the matrix through bounds, so code drawing through cairo() must call it before restoring
// any shift or turn it drew under.
void TapePainter::note(Drawn::Kind kind, std::string what, double x, double y, double w, double h,
                       const TapeInk& ink) {
    Drawn d;
    d.kind = kind;
    d.what = std::move(what);
    d.ink = ink;
    bounds(x, y, w, h, d.x, d.y, d.w, d.h);
    drawn_.push_back(std::move(d));
}

void TapePainter::fillRect(double x, double y, double w, double h, const TapeInk& ink, std::string what) {
    setInk(ink);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
    note(Drawn::Kind::box, std::move(what), x, y, w, h, ink);
}

void TapePainter::fillPolygon(const std::vector<TapePoint>& points, const TapeInk& ink, std::string what) {
    if (points.empty()) return;
    setInk(ink);
    const auto [x, y, w, h] = tracePoints(cr_, points);
    cairo_close_path(cr_);
    cairo_fill(cr_);
    note(Drawn::Kind::shape, std::move(what), x, y, w, h, ink);
}

void TapePainter::fillCircle(double cx, double cy, double diameter, const TapeInk& ink, std::string what) {
    setInk(ink);
    // Without a new sub-path, the arc would be joined by a line to any current point left in the
    // context.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, diameter / 2, 0, 2 * kTapePainterPi);
    cairo_fill(cr_);
    note(Drawn::Kind::shape, std::move(what), cx - diameter / 2, cy - diameter / 2, diameter, diameter, ink);
}

// The box recorded is that of the points alone; half the line width may lie outside it. Fewer than
// two points draw and record nothing.
void TapePainter::strokePath(const std::vector<TapePoint>& points, double lineWidth, const TapeInk& ink,
                             std::string what) {
    if (points.size() < 2) return;
    setInk(ink);
    cairo_set_line_width(cr_, lineWidth);
    // Set again on each call because a caller can change these through cairo().
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 10);
    const auto [x, y, w, h] = tracePoints(cr_, points);
    cairo_stroke(cr_);
    note(Drawn::Kind::shape, std::move(what), x, y, w, h, ink);
}

namespace {
// Cairo joins each arc to the end of the last one with a straight side, going clockwise from the
// top right corner. The radius is held to half the shorter side, or the arcs would overlap: a 20 ×
// 8 box asked for radius 6 gets 4.
void tapePainterRoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::max(0.0, std::min({r, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kTapePainterPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kTapePainterPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kTapePainterPi / 2, kTapePainterPi);
    cairo_arc(cr, x + r, y + r, r, kTapePainterPi, 3 * kTapePainterPi / 2);
    cairo_close_path(cr);
}
}  // namespace

void TapePainter::strokeRoundedRect(double x, double y, double w, double h, double radius, double lineWidth,
                                    const TapeInk& ink, std::string what) {
    setInk(ink);
    cairo_set_line_width(cr_, lineWidth);
    tapePainterRoundedRectPath(cr_, x, y, w, h, radius);
    cairo_stroke(cr_);
    note(Drawn::Kind::shape, std::move(what), x, y, w, h, ink);
}

void TapePainter::strokeCircle(double cx, double cy, double diameter, double lineWidth, const TapeInk& ink) {
    setInk(ink);
    cairo_set_line_width(cr_, lineWidth);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, cx, cy, diameter / 2, 0, 2 * kTapePainterPi);
    cairo_stroke(cr_);
    note(Drawn::Kind::shape, "circle", cx - diameter / 2, cy - diameter / 2, diameter, diameter, ink);
}

// CLEAR wipes what is already on the surface inside the path, so the ground has to be painted
// first, and whatever is drawn there later shows again. The save and restore bring the former
// operator back; the matrix is untouched, so the note after them still gets the right box.
void TapePainter::cutCapsule(double x, double y, double w, double h) {
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    tapePainterRoundedRectPath(cr_, x, y, w, h, h / 2);
    cairo_fill(cr_);
    cairo_restore(cr_);
    note(Drawn::Kind::shape, "window", x, y, w, h, TapeInk{});
}

// Tries the full size first, then the smallest allowed one. If the smallest fits, it searches
// between the two for a larger size; if not, the text stays at the smallest size and is cut. A
// text without a width, or one marked neverCut, skips all this and keeps factor 1.
TapePainter::Layout TapePainter::layOut(const TapeText& t) {
    Layout out;
    bool limited = !t.neverCut && std::isfinite(t.width);
    double factor = 1;
    bool cut = false;
    out.layout = makeLayout(t, 1, false);
    if (limited && !fits(t, out.layout.get())) {
        // The lower bound keeps the font size above zero for a shrinkTo of 0 or less. With the
        // default of 1 there is nothing to search, and a text that does not fit goes straight to
        // the cut.
        double floorFactor = std::clamp(t.shrinkTo, 0.01, 1.0);
        LayoutPtr smallest = makeLayout(t, floorFactor, false);
        if (floorFactor < 1 && fits(t, smallest.get())) {
            // The largest size that fits, to a hundredth of the text's size.
            double lo = floorFactor, hi = 1;
            // `lo` has always been seen to fit and `hi` has not, so ending on `lo` is sure to give
            // a fitting size. From 0.6 to 1 the gap of 0.4 falls to 0.003125 after seven trials.
            while (hi - lo > 0.005) {
                double mid = (lo + hi) / 2;
                LayoutPtr trial = makeLayout(t, mid, false);
                if (fits(t, trial.get()))
                    lo = mid;
                else
                    hi = mid;
            }
            factor = lo;
            out.layout = makeLayout(t, factor, false);
        } else {
            factor = floorFactor;
            cut = true;
            out.layout = makeLayout(t, factor, true);
        }
    }
    PangoRectangle logical;
    pango_layout_get_extents(out.layout.get(), nullptr, &logical);
    out.box.scale = factor;
    out.box.cut = cut || pango_layout_is_ellipsized(out.layout.get());
    out.box.height = static_cast<double>(logical.height) / PANGO_SCALE;
    out.box.baseline = static_cast<double>(pango_layout_get_baseline(out.layout.get())) / PANGO_SCALE;
    if (std::isfinite(t.width) && !t.neverCut) {
        // Pango aligns the lines inside the layout's width.
        out.box.width = std::min(t.width, static_cast<double>(logical.width) / PANGO_SCALE);
        out.offsetX = 0;
    } else {
        out.box.width = static_cast<double>(logical.width) / PANGO_SCALE;
        // Without a layout width the logical box may not start at 0; this shift brings its left
        // edge onto the caller's x.
        out.offsetX = -static_cast<double>(logical.x) / PANGO_SCALE;
    }
    return out;
}

TapeTextBox TapePainter::measure(const TapeText& text) { return layOut(text).box; }

// Lays the text out afresh, even just after measure(). An empty text returns its box but leaves no
// drawing and no record.
TapeTextBox TapePainter::text(const TapeText& t, double x, double y) {
    Layout l = layOut(t);
    if (t.text.empty()) return l.box;
    double drawX = x + l.offsetX;
    // Such a layout has no width for Pango to align in, so it is placed by hand. A centred text 30
    // wide in a width of 20 moves by -5 and overhangs both sides equally.
    if (t.neverCut && std::isfinite(t.width)) {
        double k = t.align == TapeAlign::centre ? 0.5 : t.align == TapeAlign::trailing ? 1 : 0;
        drawX += (t.width - l.box.width) * k;
    }
    pango_cairo_update_layout(cr_, l.layout.get());
    setInk(t.ink);
    cairo_move_to(cr_, drawX, y);
    pango_cairo_show_layout(cr_, l.layout.get());
    // Drops the current point set by the move, so the next path does not start from it.
    cairo_new_path(cr_);
    Drawn d;
    d.kind = Drawn::Kind::text;
    d.what = t.text;
    d.ink = t.ink;
    d.size = t.size;
    d.scale = l.box.scale;
    d.cut = l.box.cut;
    double boxX = x;
    double boxW = l.box.width;
    // Pango has shifted the lines inside the full width, so the record works out where the ink's
    // box really stands: a trailing text 20 wide in a width of 50 is noted at x + 30.
    if (std::isfinite(t.width) && !t.neverCut) {
        double k = t.align == TapeAlign::centre ? 0.5 : t.align == TapeAlign::trailing ? 1 : 0;
        boxX = x + (t.width - l.box.width) * k;
    } else {
        boxX = drawX - l.offsetX;
    }
    bounds(boxX, y, boxW, l.box.height, d.x, d.y, d.w, d.h);
    drawn_.push_back(std::move(d));
    return l.box;
}

// Moves the origin to the centre of the upright box and turns there, so the text runs along
// `length` and is centred across `thickness`. text() is called before the restore, so its record
// holds the turned bounds.
TapeTextBox TapePainter::turnedText(TapeText t, double x, double y, double thickness, double length,
                                    int turns) {
    TapeTextBox box = measure(t);
    cairo_save(cr_);
    cairo_translate(cr_, x + thickness / 2, y + length / 2);
    cairo_rotate(cr_, -turns * kTapePainterPi / 2);
    double left = -length / 2;
    // A text of unlimited width gets no alignment from text(), so its start is shifted here:
    // centred, 10 wide in a length of 40, it starts at -20 + 15 = -5.
    if (!std::isfinite(t.width) || t.neverCut) {
        double k = t.align == TapeAlign::centre ? 0.5 : t.align == TapeAlign::trailing ? 1 : 0;
        left += (length - box.width) * k;
    }
    box = text(t, left, -box.height / 2);
    cairo_restore(cr_);
    return box;
}

RgbaImage TapePainter::image() {
    // Cairo may hold back drawing; the flush makes sure the pixels are up to date before they are
    // read directly.
    cairo_surface_flush(surface_);
    RgbaImage out;
    out.width = pixelWidth_;
    out.height = pixelHeight_;
    out.rows = RowOrder::topFirst;
    out.rgba.resize(static_cast<std::size_t>(pixelWidth_) * static_cast<std::size_t>(pixelHeight_) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < pixelHeight_; ++y) {
        // Rows are found by the stride, which may exceed the width in bytes. Reading whole 32-bit
        // pixels makes the shifts below independent of the machine's byte order.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* dst =
            out.rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixelWidth_) * 4;
        for (int x = 0; x < pixelWidth_; ++x) {
            std::uint32_t px = row[x];
            std::uint32_t a = px >> 24;
            // Undoes the premultiplication with rounding: a channel of 64 at alpha 128 gives (64 ×
            // 255 + 64) / 128 = 128. Alpha 0 gives 0 rather than a division by zero, and the cap
            // keeps the value within a byte.
            auto un = [a](std::uint32_t v) { return a == 0 ? 0u : std::min(255u, (v * 255 + a / 2) / a); };
            dst[x * 4 + 0] = static_cast<std::uint8_t>(un((px >> 16) & 0xFF));
            dst[x * 4 + 1] = static_cast<std::uint8_t>(un((px >> 8) & 0xFF));
            dst[x * 4 + 2] = static_cast<std::uint8_t>(un(px & 0xFF));
            dst[x * 4 + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

}  // namespace tessaron
