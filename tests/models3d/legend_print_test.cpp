/*
 * Draws the legend of a single cap to a CPU picture and checks its size, font, position, colour
 * and pixels. Plain centred labels are drawn at 12 pixels per unit, while inked, styled, symbol
 * and two-tone legends are drawn at 20, so expected values are units times one of these. A cap
 * with nothing to print gives no picture at all. The last test carries the picture on to a GL
 * texture, which needs a context and a device, and follows it into the renderer's pending list.
 */
#include "models3d/legend_print.h"

#include <gtest/gtest.h>

#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "platform/gl/mip_texture.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {
namespace {

using Case = ControllerPart::Kind::Case;
using Legend = ControllerPart::Legend;

// The frame starts at the origin, since these tests depend only on the cap's width and height.
ControllerPart legendPrintPart(ControllerPart::Kind kind, double w, double h,
                               std::optional<std::string> label, Legend legend = Legend::centre) {
    ControllerPart p(kind, {0, 0, w, h});
    p.label = std::move(label);
    p.legend = legend;
    return p;
}

// Dark enough for light print, and 0.2 × 255 = 51 is the ground that the corner checks look for.
const RGB kGrey{0.2, 0.2, 0.2};

TEST(LegendPrint, PlainLabelsTakeTheirSizeAndDropWhenTooWideForAButton) {
    struct Row {
        const char* name;
        ControllerPart part;
        std::optional<double> size;  // pixels; none: no legend
    };
    const std::string wide = "WWWWWW";  // far over 72 px at 66 px a letter
    // The sizes fit 0.28 of the height, held between 5.5 units and a top of 11 for pads or 7 for
    // buttons. At 22 high that is 6.16 units; at 12 high it would be 3.36, so 5.5 × 12 = 66 pixels
    // applies; at 50 high it would be 14, so the tops give 132 and 84.
    const Row rows[] = {
        {"no label", legendPrintPart(Case::pad, 20, 20, std::nullopt), std::nullopt},
        {"no label, top", legendPrintPart(Case::pad, 20, 20, std::nullopt, Legend::top), std::nullopt},
        {"wide round button", legendPrintPart(Case::round, 10, 10, wide), std::nullopt},
        {"wide pad", legendPrintPart(Case::pad, 10, 10, wide), 66},
        {"12 high", legendPrintPart(Case::button, 100, 12, "A"), 66},
        {"pad 50 high", legendPrintPart(Case::pad, 100, 50, "A"), 132},
        {"button 50 high", legendPrintPart(Case::button, 100, 50, "A"), 84},
        {"button 22 high", legendPrintPart(Case::button, 100, 22, "A"), 6.16 * 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<PrintPicture> picture = legendPicture(row.part, kGrey);
        // Checked before anything is read, so after the skip below both the picture and the
        // expected size are known to exist.
        ASSERT_EQ(picture.has_value(), row.size.has_value());
        if (!picture) continue;
        EXPECT_EQ(picture->width, std::lround(row.part.frame.width * 12));
        EXPECT_EQ(picture->height, std::lround(row.part.frame.height * 12));
        ASSERT_EQ(picture->texts.size(), 1u);
        EXPECT_EQ(picture->texts[0].font, PrintFont::mono);
        EXPECT_NEAR(picture->texts[0].size, *row.size, 1e-9);
        // Opaque everywhere: the cap's colour at the corner.
        const PrintPicture::Pixel corner = picture->at(0, 0);
        EXPECT_EQ(corner.a, 255);
        EXPECT_NEAR(corner.r, 51, 1);
    }
}

TEST(LegendPrint, AWidePadLabelBreaksIntoLinesInsideTheCap) {
    // 66 px letters on a cap 120 px wide: "AB" and "CD" each take a line.
    const auto picture = legendPicture(legendPrintPart(Case::pad, 10, 20, "AB CD"), kGrey);
    ASSERT_TRUE(picture);
    // Each bound starts at the opposite extreme, so the first inked pixel sets all four. With no
    // ink at all, bottom minus top would be -240 and the height check would fail.
    int top = picture->height, bottom = 0, left = picture->width, right = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            if (picture->at(x, y).r > 120) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    // A single line of 66 pixel letters cannot reach this height, so passing means that the label
    // was broken in two.
    EXPECT_GT(bottom - top, 90);  // two lines, not one
    // Ink on the first or last column would mean that a line ran to the cap's edge and may have
    // been clipped.
    EXPECT_GT(left, 0);
    EXPECT_LT(right, picture->width - 1);
}

TEST(LegendPrint, PrintColoursFollowTheCapsLuma) {
    // Luma 0.5 is dark for the plain label: white target, amount 0.6.
    const RGB half{0.1, 0.75, 0.25};
    // Exact equality matters, as the next checks test which side the threshold itself falls on. A
    // value slightly off would no longer test that.
    ASSERT_EQ(printLuma(half), 0.5);
    const auto picture = legendPicture(legendPrintPart(Case::pad, 20, 20, "A"), half);
    ASSERT_TRUE(picture);
    // Mixing 0.6 of the way to white gives 0.1 + 0.9 × 0.6 = 0.64 in red.
    EXPECT_NEAR(picture->texts[0].colour.r, 0.1 + 0.9 * 0.6, 1e-9);
    const auto light = legendPicture(legendPrintPart(Case::pad, 20, 20, "A"), RGB{0.9, 0.9, 0.9});
    // A light cap has its own colour scaled down instead: 0.9 × 0.35 = 0.315, or about 80 as a
    // byte.
    EXPECT_NEAR(light->texts[0].colour.r, 0.9 * 0.35, 1e-9);
    // Luma 0.6 is dark for the canvas ink.
    const RGB sixTenths{0.04, 0.95, 0.25};
    ASSERT_EQ(printLuma(sixTenths), 0.6);
    EXPECT_EQ(legendInk(sixTenths), RGB::bytes(242, 242, 240));
    // Just above 0.6 the ink turns dark, so the threshold belongs to the dark caps.
    EXPECT_EQ(legendInk(RGB{0.61, 0.61, 0.61}), RGB::bytes(46, 46, 46));
    // The printed words are drawn: some pixel of the light picture is the print colour.
    bool inked = false;
    // The light ground is about 230 and the print about 80, so a red value under 120 can only come
    // from the letter.
    for (int y = 0; y < light->height && !inked; ++y)
        for (int x = 0; x < light->width && !inked; ++x) inked = light->at(x, y).r < 120;
    EXPECT_TRUE(inked);
}

TEST(LegendPrint, CanvasLegendsByStyleAndSymbol) {
    struct Row {
        const char* name;
        ControllerPart part;
        PrintFont font;
        // Zero marks the row whose size depends on the font's measurements, and is checked as a
        // range instead.
        double size;  // pixels
        double x, y;  // in units
        PrintAnchor anchor;
    };
    // An ink of its own moves even a centred label from the plain drawing to the canvas one, hence
    // 2.7 × 20 = 54 pixels.
    ControllerPart inked = legendPrintPart(Case::button, 20, 10, "A");
    inked.ink = RGB{1, 0, 0};
    // In pixels, the usual size is 2.7 units or 54, the arrow 6 units or 120 and the corner letter
    // 4.6 units or 92. The dot, leading and mark rows still come out centred, because a symbol
    // sets its own layout. The cap 2 units wide has no room left after the 2.4 of margin and still
    // gets 1.5 units, or 30 pixels.
    const Row rows[] = {
        {"inked centre", inked, PrintFont::regular, 54, 10, 5, PrintAnchor::centre},
        {"A", legendPrintPart(Case::pad, 20, 10, "A", Legend::dot), PrintFont::regular, 54, 10, 5,
         PrintAnchor::centre},
        {"7", legendPrintPart(Case::pad, 20, 10, "7", Legend::leading), PrintFont::regular, 54, 10, 5,
         PrintAnchor::centre},
        {"arrow", legendPrintPart(Case::pad, 20, 10, "→", Legend::mark), PrintFont::ultraLight, 120, 10, 5,
         PrintAnchor::centre},
        {"top", legendPrintPart(Case::pad, 20, 10, "A", Legend::top), PrintFont::regular, 54, 10, 1.4,
         PrintAnchor::top},
        {"corner", legendPrintPart(Case::pad, 20, 10, "A", Legend::corner), PrintFont::light, 92, 1.5, 0.9,
         PrintAnchor::topLeading},
        {"narrower than 2.4", legendPrintPart(Case::pad, 2, 10, "A", Legend::top), PrintFont::regular,
         1.5 * 20, 1, 1.4, PrintAnchor::top},
        {"shrinks to fit", legendPrintPart(Case::pad, 14, 10, "ABCDEFGH", Legend::top), PrintFont::regular, 0,
         7, 1.4, PrintAnchor::top},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto picture = legendPicture(row.part, kGrey);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, std::lround(row.part.frame.width * 20));
        ASSERT_EQ(picture->texts.size(), 1u);
        const PrintPicture::Text& t = picture->texts[0];
        EXPECT_EQ(t.font, row.font);
        if (row.size > 0) {
            EXPECT_NEAR(t.size, row.size, 1e-6);
        } else {
            // The largest size a step of 0.2 from 2.7 that fits the width less 2.4 units.
            EXPECT_LT(t.size, 54);
            EXPECT_GT(t.size, 1.6 * 20);
            EXPECT_LE(PrintCanvas::measure(t.text, t.font, t.size), (14 - 2.4) * 20);
            // One step is 0.2 × 20 = 4 pixels. The width allowed is (14 - 2.4) × 20 = 232, and the
            // next size up must exceed it.
            EXPECT_GT(PrintCanvas::measure(t.text, t.font, t.size + 4), (14 - 2.4) * 20);
        }
        EXPECT_NEAR(t.x, row.x * 20, 1e-9);
        EXPECT_NEAR(t.y, row.y * 20, 1e-9);
        EXPECT_EQ(t.anchor, row.anchor);
        EXPECT_EQ(t.colour, row.part.ink.value_or(legendInk(kGrey)));
    }
    EXPECT_FALSE(isLegendSymbol("AB"));
    // Being a single character outside ASCII is not enough: an accented letter is no symbol, but a
    // bullet is.
    EXPECT_FALSE(isLegendSymbol("é"));
    EXPECT_TRUE(isLegendSymbol("•"));
}

TEST(LegendPrint, TwoToneCapsPrintEachHalfAndTheLowerLabelIgnoresTheInk) {
    // The corner style is set on purpose: a two-tone cap centres its labels in their halves all
    // the same.
    ControllerPart p = legendPrintPart(Case::button, 20, 20, "SHIFT", Legend::corner);
    p.ink = RGB{1, 0, 0};
    p.lower = RGB{0.9, 0.9, 0.9};
    p.lowerLabel = "UNDO";
    const auto picture = legendPicture(p, kGrey);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->texts.size(), 2u);
    EXPECT_EQ(picture->texts[0].anchor, PrintAnchor::centre);
    EXPECT_NEAR(picture->texts[0].x, 200, 1e-9);
    // The cap is 400 pixels high, so the halves have their middles at 100 and 300.
    EXPECT_NEAR(picture->texts[0].y, 100, 1e-9);
    EXPECT_EQ(picture->texts[0].colour, (RGB{1, 0, 0}));
    EXPECT_NEAR(picture->texts[1].y, 300, 1e-9);
    // The lower label takes the dark ink chosen for its own light ground, not the cap's red.
    EXPECT_EQ(picture->texts[1].colour, RGB::bytes(46, 46, 46));
    // Each half keeps its own ground.
    EXPECT_NEAR(picture->at(2, 2).r, 51, 1);
    EXPECT_NEAR(picture->at(2, 397).r, 230, 1);
}

TEST(LegendPrint, LabelsPrintAsWrittenNotAsMarkup) {
    const auto picture = legendPicture(legendPrintPart(Case::pad, 40, 20, "<b>&", Legend::top), kGrey);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->texts[0].text, "<b>&");
    // Read as markup, the tag would take no width. Four printed characters must be more than twice
    // as wide as the ampersand alone.
    EXPECT_GT(PrintCanvas::measure("<b>&", PrintFont::regular, 54),
              PrintCanvas::measure("&", PrintFont::regular, 54) * 2);
}

TEST(LegendPrint, TexturesLandInPendingMipsAndNoneLeavesThemAlone) {
    gl::ContextError error;
    const auto context = gl::OffscreenContext::create(&error);
    ASSERT_TRUE(context) << error.message();
    const auto renderer = ControllerRenderer::withoutDevice();
    // No device: no texture.
    EXPECT_FALSE(legendTexture(*renderer, legendPrintPart(Case::pad, 20, 20, "A"), kGrey));
    EXPECT_TRUE(renderer->pendingMips.empty());
    renderer->device = ModelDevice::make();
    ASSERT_TRUE(renderer->device);
    // Now a device exists, and the missing label alone is what stops the texture.
    EXPECT_FALSE(legendTexture(*renderer, legendPrintPart(Case::pad, 20, 20, std::nullopt), kGrey));
    EXPECT_TRUE(renderer->pendingMips.empty());
    const auto texture =
        legendTexture(*renderer, legendPrintPart(Case::pad, 20, 10, "A", Legend::top), kGrey);
    ASSERT_TRUE(texture);
    ASSERT_EQ(renderer->pendingMips.size(), 1u);
    EXPECT_EQ(renderer->pendingMips[0], texture);
    // The top style uses the canvas scale: 20 by 10 units at 20 pixels each.
    EXPECT_EQ(texture->width(), 400);
    EXPECT_EQ(texture->height(), 200);
    EXPECT_GT(texture->levels(), 1);
    // The cap's colour, opaque, at the corner of level 0.
    const std::vector<std::uint8_t> bytes = texture->readBytes(0);
    // The first four bytes are one corner pixel, red first and alpha last.
    EXPECT_NEAR(bytes[0], 51, 1);
    EXPECT_EQ(bytes[3], 255);
}

}  // namespace
}  // namespace tessaron
