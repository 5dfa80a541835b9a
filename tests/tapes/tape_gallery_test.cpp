// Draws every tape piece of a sample record on one sheet at the sizes the library shows them, and checks
// each piece there: its size in pixels and one thing measured on it (the label's window is cut through,
// the cover and the J-card are printed across their frames, the flap's texts keep to its margins, the spine's
// title fits its line or is cut short of it). With TESSARON_TAPE_GALLERY naming a file, the sheet is
// written there as a PNG to be looked at.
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

// The pixel size of a piece `width` × `height` units drawn at `u` points a unit and one pixel a point.
void expectSize(const RgbaImage& img, double width, double height, double u) {
    EXPECT_EQ(img.width, static_cast<int>(std::ceil(width * u - 1e-6)));
    EXPECT_EQ(img.height, static_cast<int>(std::ceil(height * u - 1e-6)));
}

// The whole pixels of a piece `width` × `height` units drawn at `u` that are not fully opaque (a last row
// or column only partly covered is left out), but for those in column `seam`.
int seeThrough(const RgbaImage& img, double width, double height, double u, int seam = -1) {
    int count = 0;
    for (int y = 0; y < static_cast<int>(height * u); ++y)
        for (int x = 0; x < static_cast<int>(width * u); ++x) count += x != seam && img.pixel(x, y)[3] != 255;
    return count;
}

// The dark (inked) pixels in the unit rectangle x0…x1 × y0…y1 of a piece drawn at `u`.
int inked(const RgbaImage& img, double u, double x0, double y0, double x1, double y1) {
    int count = 0;
    for (int y = static_cast<int>(y0 * u); y < std::min(img.height, static_cast<int>(y1 * u)); ++y)
        for (int x = static_cast<int>(x0 * u); x < std::min(img.width, static_cast<int>(x1 * u)); ++x)
            count += img.pixel(x, y)[0] < 120;
    return count;
}

TEST(TapeGalleryTest, EveryPieceOfASampleRecordAtItsSizeAndPrintedWhereItBelongs) {
    // Labels in a row, the six covers below them, then the flap, the spine, a spine with an overlong
    // title and two J-cards.
    TapeFacts facts = sampleTape();
    TapeFacts overlong = facts;
    overlong.title = "Songs from the long and winding midnight road back home";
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
        SCOPED_TRACE(tapeStyleName(style));
        double x = gap + static_cast<double>(i) * (coverW + gap);
        // The label's capsule window, 59 × 15 units in the middle of its upper half, is cut through;
        // the paper around it is not.
        const RgbaImage label = TapeLabel{facts, style, labelU}.render(1);
        expectSize(label, TapeLabel::kWidth, TapeLabel::kHeight, labelU);
        const auto alphaAt = [&](double ux, double uy) {
            return label.pixel(static_cast<int>(ux * labelU), static_cast<int>(uy * labelU))[3];
        };
        EXPECT_EQ(alphaAt(44.2, 25.4), 0) << "the window's middle";
        EXPECT_EQ(alphaAt(17, 25.4), 0) << "near its left end";
        EXPECT_EQ(alphaAt(71.4, 25.4), 0) << "near its right end";
        EXPECT_EQ(alphaAt(12.7, 25.4), 255) << "left of it";
        EXPECT_EQ(alphaAt(44.2, 16), 255) << "above it";
        EXPECT_EQ(alphaAt(44.2, 35), 255) << "below it";
        place(cr, label, x, gap);
        const RgbaImage cover = TapeCover{facts, style, u}.render(1);
        expectSize(cover, TapeCover::kWidth, TapeCover::kHeight, u);
        EXPECT_EQ(seeThrough(cover, TapeCover::kWidth, TapeCover::kHeight, u), 0);
        place(cr, cover, x, gap * 2 + labelH);
    }
    double y = gap * 3 + labelH + coverH;
    double x = gap;

    // The flap's texts keep inside its margins of 2.6 units.
    const RgbaImage flap = TapeFlap{facts, u}.render(1);
    expectSize(flap, TapeFlap::kWidth, TapeFlap::kHeight, u);
    EXPECT_GT(inked(flap, u, 2.6, 2.6, TapeFlap::kWidth - 2.6, TapeFlap::kHeight - 2.6), 0);
    EXPECT_EQ(inked(flap, u, 0, 0, 2.4, TapeFlap::kHeight), 0);
    EXPECT_EQ(inked(flap, u, TapeFlap::kWidth - 2.4, 0, TapeFlap::kWidth, TapeFlap::kHeight), 0);
    place(cr, flap, x, y);
    x += flap.width + gap;

    // The spine's title and artist stand on a 66-unit line from 4 units down; the tape number starts
    // 75.6 down. The sample fits whole; an overlong title is cut (with an ellipsis) short of the line's end.
    for (const bool cut : {false, true}) {
        const TapeFacts& spineFacts = cut ? overlong : facts;
        SCOPED_TRACE(spineFacts.title);
        const TapeSpine spine{spineFacts, u};
        const RgbaImage picture = spine.render(1);
        expectSize(picture, TapeSpine::kWidth, TapeSpine::kHeight, u);
        TapePainter painter(TapeSpine::kWidth * u, TapeSpine::kHeight * u, 1);
        spine.draw(painter);
        const TapePainter::Drawn* title = drawnText(painter, upperCased(spineFacts.title));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->cut, cut);
        EXPECT_GE(title->y, 4 * u - 0.5);
        EXPECT_LE(title->y + title->h, 70 * u + 0.5);
        EXPECT_GT(inked(picture, u, 0, 4, TapeSpine::kWidth, 70), 0);
        EXPECT_EQ(inked(picture, u, 0, 70.5, TapeSpine::kWidth, 75), 0) << "ink runs past the line";
        place(cr, picture, x, y);
        x += picture.width + gap;
    }

    // The J-card is printed across its whole frame. (Where the spine meets the cover inside a pixel, the
    // two edges' coverage leaves that column a little see-through.)
    for (TapeStyle style : {TapeStyle::classic, TapeStyle::rainbow}) {
        SCOPED_TRACE(tapeStyleName(style));
        const RgbaImage card = TapeJCard{facts, style, u}.render(1);
        expectSize(card, TapeJCard::kWidth, TapeJCard::kHeight, u);
        EXPECT_EQ(seeThrough(card, TapeJCard::kWidth, TapeJCard::kHeight, u,
                             static_cast<int>((TapeFlap::kWidth + TapeSpine::kWidth) * u)),
                  0);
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
