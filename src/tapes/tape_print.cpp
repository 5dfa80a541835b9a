/*
 * Draws the printed marks of a tape: text made of dots, paper grain, two tinted symbols and rows
 * of bars. They paint straight through the painter's Cairo context, so each adds its own entry
 * with note() once it has painted. The symbols share one helper that builds a shape as a mask and
 * pours the ink through it. The grain comes from one fixed list of dots, drawn once into a tile
 * for each scale and then repeated; those tiles are shared between threads under a lock.
 */
#include "tapes/tape_print.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "kit/values/dot_font.h"

namespace tessaron {

namespace {
constexpr double kTapePrintPi = 3.14159265358979323846;
}

int TapeLength::columns() const { return DotFont::columns(text); }

// The pitch is an upper limit, and long texts close up to fit the width. With width 60 and pitch
// 1.5, 50 columns give 1.2, while 20 columns would give 3 and stay at 1.5. No columns return the
// pitch, which avoids dividing by zero.
double TapeLength::spacing() const {
    int n = columns();
    if (n == 0) return pitch;
    return std::min(width / n, pitch);
}

void TapeLength::draw(TapePainter& painter, double x, double y, double boxWidth) const {
    double p = spacing();
    double frame = frameWidth();
    // Alignment applies only when there is room to spare; otherwise the print starts at x.
    if (boxWidth > frame) {
        double k = alignment == TapeAlign::centre ? 0.5 : alignment == TapeAlign::trailing ? 1 : 0;
        x += (boxWidth - frame) * k;
    }
    cairo_t* cr = painter.cairo();
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    // A dot covers 0.74 of its cell, so neighbours stay apart by 0.26 of the spacing.
    double dot = 0.74 * p;
    int column = 0;
    for (char32_t c : DotFont::characters(text)) {
        int w = DotFont::width(c);
        DotFont::Glyph glyph = DotFont::glyph(c);
        for (int row = 0; row < DotFont::kRows; ++row) {
            for (int col = 0; col < w; ++col) {
                // The leftmost column is the highest bit in use: in a glyph 5 wide, column 0 tests
                // bit 4 and column 4 tests bit 0.
                if (!((glyph[static_cast<std::size_t>(row)] >> (w - 1 - col)) & 1)) continue;
                double cx = x + p * (column + col + 0.5);
                double cy = y + p * (row + 0.5);
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx, cy, dot / 2, 0, 2 * kTapePrintPi);
            }
        }
        // The extra one is the blank column between two characters.
        column += w + 1;
    }
    cairo_fill(cr);
    painter.note(TapePainter::Drawn::Kind::mark, "TapeLength " + text, x, y, frame, frameHeight(), colour);
}

// The list is built on first use, which C++ guards against concurrent callers, and is the same in
// each run because the generator starts from a fixed state. The order of the draws matters: moving
// or adding one changes the whole pattern.
const std::vector<PaperGrain::Dot>& PaperGrain::dots() {
    static const std::vector<Dot> all = [] {
        std::vector<Dot> out;
        // The state must not be zero, since shifts and exclusive ors would then yield zero for
        // ever.
        std::uint64_t state = 0x9E3779B97F4A7C15ULL;
        auto draw = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return static_cast<double>(state % 10000) / 10000.0;
        };
        for (int i = 0; i < 1400; ++i) {
            Dot d;
            // draw() gives steps of 1/10000 from 0 to 0.9999, so diameters run from 0.5 to just
            // under 1.4.
            d.diameter = draw() * 0.9 + 0.5;
            d.white = draw() > 0.5;
            d.x = draw() * kTile;
            d.y = draw() * kTile;
            out.push_back(d);
        }
        return out;
    }();
    return all;
}

namespace {

// The side is rounded to whole pixels and the dots are scaled to that side, so the tile's edge
// falls on a pixel boundary when it repeats. The caller owns the surface returned.
cairo_surface_t* drawTile(double scale) {
    int side = std::max(1, static_cast<int>(std::lround(PaperGrain::kTile * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, side / PaperGrain::kTile, side / PaperGrain::kTile);
    for (const PaperGrain::Dot& d : PaperGrain::dots()) {
        if (d.white)
            cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
        else
            cairo_set_source_rgba(cr, 0, 0, 0, 0.06);
        cairo_new_sub_path(cr);
        cairo_arc(cr, d.x + d.diameter / 2, d.y + d.diameter / 2, d.diameter / 2, 0, 2 * kTapePrintPi);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

struct TapePrintSurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

}  // namespace

RgbaImage PaperGrain::makeTile(double scale) {
    cairo_surface_t* surface = drawTile(scale);
    RgbaImage out;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Goes row by row because the stride may be larger than the four bytes a pixel that are
    // wanted.
    for (int y = 0; y < out.height; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        out.rgba.insert(out.rgba.end(), row, row + out.width * 4);
    }
    cairo_surface_destroy(surface);
    return out;
}

// Fills the rectangle with the tile for the painter's scale, made on first need. Tiles stay in the
// map until the program ends, one for each distinct scale.
void PaperGrain::draw(TapePainter& painter, double x, double y, double w, double h) {
    static std::mutex mutex;
    static std::map<double, std::unique_ptr<cairo_surface_t, TapePrintSurfaceDeleter>> tiles;
    cairo_surface_t* tile = nullptr;
    {
        std::lock_guard lock(mutex);
        auto& kept = tiles[painter.scale()];
        if (!kept) kept.reset(drawTile(painter.scale()));
        // The extra reference lets the drawing go on outside the lock; the last destroy below
        // gives it back and leaves the map's own in place.
        tile = cairo_surface_reference(kept.get());
    }
    cairo_t* cr = painter.cairo();
    cairo_save(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // The tile's pixels are laid 1 ÷ scale points apart, in the painter's points; it starts at the
    // rectangle's corner.
    double side = cairo_image_surface_get_width(tile);
    cairo_matrix_t m;
    // A pattern matrix leads from the painter's points to tile pixels. The shift applies first, so
    // x lands on pixel 0 and x + kTile on `side`, where the repeat begins.
    cairo_matrix_init_scale(&m, side / kTile, side / kTile);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(tile);
    painter.note(TapePainter::Drawn::Kind::mark, "PaperGrain", x, y, w, h, TapeInk{});
}

namespace {

// The radius is not limited here, so it must be at most half the side.
void roundedSquare(cairo_t* cr, double x, double y, double side, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + side - r, y + r, r, -kTapePrintPi / 2, 0);
    cairo_arc(cr, x + side - r, y + side - r, r, 0, kTapePrintPi / 2);
    cairo_arc(cr, x + r, y + side - r, r, kTapePrintPi / 2, kTapePrintPi);
    cairo_arc(cr, x + r, y + r, r, kTapePrintPi, 3 * kTapePrintPi / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kTapePrintPi);
}

// Draws `shape` (in a unit square) as a mask at (x, y) of side `size`, filled with the ink.
template <typename Shape>
void tintedMask(TapePainter& painter, double x, double y, double size, const TapeInk& ink, const char* name,
                Shape shape) {
    cairo_t* cr = painter.cairo();
    cairo_save(cr);
    // The group keeps only alpha, so the shape's colour does not count, and CLEAR inside it makes
    // holes in the mask without touching the picture beneath.
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_translate(cr, x, y);
    cairo_scale(cr, size, size);
    shape(cr);
    // Popping the group also undoes the shift and scaling made inside it, so the note below takes
    // x, y and size in the caller's points.
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source_rgba(cr, ink.colour.r, ink.colour.g, ink.colour.b, ink.opacity);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_restore(cr);
    painter.note(TapePainter::Drawn::Kind::mark, name, x, y, size, size, ink);
}

}  // namespace

void RecordsBadge::draw(TapePainter& painter, double x, double y, double size, const TapeInk& ink) {
    // Scaling by zero would put the Cairo context into an error state and stop all later drawing.
    if (size <= 0) return;
    tintedMask(painter, x, y, size, ink, "RecordsBadge", [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        roundedSquare(cr, 0, 0, 1, 0.22);
        cairo_fill(cr);
        // Cuts two round holes and a bar out of the square, then sets a small dot back into each
        // hole. At size 50 the holes have radius 7 and the dots 2.5.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        circle(cr, 0.32, 0.44, 0.14);
        circle(cr, 0.68, 0.44, 0.14);
        cairo_fill(cr);
        cairo_rectangle(cr, 0.2, 0.72, 0.6, 0.08);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        circle(cr, 0.32, 0.44, 0.05);
        circle(cr, 0.68, 0.44, 0.05);
        cairo_fill(cr);
    });
}

void TessaronSymbol::draw(TapePainter& painter, double x, double y, double size, const TapeInk& ink) {
    if (size <= 0) return;
    tintedMask(painter, x, y, size, ink, "TessaronSymbol", [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        // Four tiles about the centre, each a square turned by 45°, and a small one in the middle.
        auto tile = [cr](double cx, double cy, double half) {
            cairo_move_to(cr, cx, cy - half);
            cairo_line_to(cr, cx + half, cy);
            cairo_line_to(cr, cx, cy + half);
            cairo_line_to(cr, cx - half, cy);
            cairo_close_path(cr);
        };
        // The outer tiles stop short of the middle one: the top tile's lower tip is at 0.2 + 0.19
        // = 0.39, the middle one's upper tip at 0.5 - 0.08 = 0.42.
        tile(0.5, 0.2, 0.19);
        tile(0.8, 0.5, 0.19);
        tile(0.5, 0.8, 0.19);
        tile(0.2, 0.5, 0.19);
        tile(0.5, 0.5, 0.08);
        cairo_fill(cr);
    });
}

}  // namespace tessaron

namespace tessaron {

// A part bar counts as a whole one: width 10 at pitch 3 gives 4. The small subtraction keeps an
// exact division from gaining a bar through rounding, and the negated tests also turn away NaN.
int TapeBars::count(double width, double pitch) {
    if (!(pitch > 0) || !(width > 0)) return 0;
    return static_cast<int>(std::ceil(width / pitch - 1e-9));
}

// Bars stand at the right of their cells and widen from `low` to `high` along the row, with the
// middle row reversed. For 0.2 to 0.8 and four bars the fractions are 0.2, 0.4, 0.6, 0.8; at pitch
// 10 the first bar starts at x + 8 and is 2 wide.
void TapeBars::draw(TapePainter& painter, double x, double y, double w, double h, double pitch, double low,
                    double high) {
    int n = count(w, pitch);
    cairo_t* cr = painter.cairo();
    const TapeColour& orange = TapeColours::orange;
    cairo_set_source_rgb(cr, orange.r, orange.g, orange.b);
    double rowHeight = h / 3;
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < n; ++i) {
            // A single bar has no range to divide by, so t is 0: it takes `low` in the outer rows
            // and `high` in the middle one.
            double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
            if (row == 1) t = 1 - t;
            double fraction = low + (high - low) * t;
            double left = x + pitch * i + pitch * (1 - fraction);
            cairo_rectangle(cr, left, y + row * rowHeight, x + pitch * (i + 1) - left, rowHeight);
        }
    }
    cairo_fill(cr);
    painter.note(TapePainter::Drawn::Kind::mark, "bars " + std::to_string(n), x, y, w, h, orange);
}

}  // namespace tessaron
