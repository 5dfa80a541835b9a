// Draws every tape piece of a sample record on one sheet; with TESSARON_TAPE_GALLERY naming a file, the
// sheet is written there as a PNG to be looked at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tape_sample.h"
#include "tapes/tape_cover.h"
#include "tapes/tape_jcard.h"
#include "tapes/tape_label.h"

namespace tessaron {
namespace {

// Copies a straight-RGBA picture onto the sheet at (x, y), over what is there.
void place(cairo_t* cr, const RgbaImage& img, double x, double y) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int py = 0; py < img.height; ++py) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + py * stride);
        for (int px = 0; px < img.width; ++px) {
            const std::uint8_t* p = img.pixel(px, py);
            std::uint32_t a = p[3];
            auto pre = [a](std::uint32_t v) { return (v * a + 127) / 255; };
            row[px] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_set_source_surface(cr, s, x, y);
    cairo_paint(cr);
    cairo_surface_destroy(s);
}

TEST(TapeGalleryTest, DrawsEveryPieceOfASampleRecord) {
    // Labels in a row, the six covers below them, then the flap, the spine and two J-cards.
    TapeFacts facts = sampleTape();
    const double gap = 20;
    const double u = 4;
    const double coverW = TapeCover::kWidth * u;
    const double coverH = TapeCover::kHeight * u;
    const double labelU = (coverW * 6 + gap * 5) / 6 / TapeLabel::kWidth;
    const double labelH = TapeLabel::kHeight * labelU;
    const int width = static_cast<int>(std::ceil(gap * 7 + coverW * 6));
    const int height = static_cast<int>(std::ceil(gap * 4 + labelH + coverH * 2));
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.35, 0.37, 0.4);
    cairo_paint(cr);
    for (std::size_t i = 0; i < allTapeStyles.size(); ++i) {
        TapeStyle style = allTapeStyles[i];
        double x = gap + static_cast<double>(i) * (coverW + gap);
        place(cr, TapeLabel{facts, style, labelU}.render(1), x, gap);
        place(cr, TapeCover{facts, style, u}.render(1), x, gap * 2 + labelH);
    }
    double y = gap * 3 + labelH + coverH;
    RgbaImage flap = TapeFlap{facts, u}.render(1);
    place(cr, flap, gap, y);
    place(cr, TapeSpine{facts, u}.render(1), gap * 2 + flap.width, y);
    double x = gap * 3 + flap.width + TapeSpine::kWidth * u;
    for (TapeStyle style : {TapeStyle::classic, TapeStyle::rainbow}) {
        RgbaImage card = TapeJCard{facts, style, u}.render(1);
        EXPECT_EQ(card.width, static_cast<int>(std::ceil(TapeJCard::kWidth * u - 1e-6)));
        place(cr, card, x, y);
        x += card.width + gap;
    }
    cairo_destroy(cr);
    if (const char* file = std::getenv("TESSARON_TAPE_GALLERY")) {
        EXPECT_EQ(cairo_surface_write_to_png(sheet, file), CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_destroy(sheet);
}

}  // namespace
}  // namespace tessaron
