/*
 * Checks the dot-printed length, the paper grain and the tinted marks, partly by their computed
 * figures and partly by the pixels they leave. The grain's figures are pinned, so a change to how
 * its dots are made shows up here.
 */
#include "tapes/tape_print.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaron {
namespace {

TEST(TapeLengthTest, PrintsAtPitchUnlessTheWidthIsShorter) {
    TapeLength free{"12:34", 2, TapeColours::ink};
    EXPECT_EQ(free.columns(), 25);
    EXPECT_DOUBLE_EQ(free.spacing(), 2);
    // At pitch 2 the 25 columns need 50, more than the 30 allowed, so the spacing drops to 30 / 25
    // = 1.2.
    TapeLength tight{"12:34", 2, TapeColours::ink, 30};
    EXPECT_DOUBLE_EQ(tight.spacing(), 30.0 / 25);
    EXPECT_DOUBLE_EQ(tight.frameWidth(), 30);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_DOUBLE_EQ((TapeLength{"", 2, TapeColours::ink}.frameWidth()), 0);

    // Every lit dot falls inside the 50 × 14 frame.
    TapePainter painter(60, 20, 1);
    free.draw(painter, 0, 0);
    RgbaImage img = painter.image();
    int inside = 0, outside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) (x < 50 && y < 14 ? inside : outside) += img.pixel(x, y)[3] > 0;
    // Any alpha above 0 counts, so even a faint edge outside the frame would fail the next check.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

TEST(PaperGrainTest, TheSameDotsEveryRun) {
    const PaperGrain::Dot& first = PaperGrain::dots().front();
    EXPECT_NEAR(first.diameter, 0.769, 1e-4);
    EXPECT_TRUE(first.white);
    EXPECT_NEAR(first.x, 64.384, 1e-9);
    EXPECT_NEAR(first.y, 28.928, 1e-9);
    EXPECT_EQ(PaperGrain::dots().size(), 1400u);

    RgbaImage a = PaperGrain::makeTile(2);
    // The tile is 128 points wide, so scale 2 gives 256 pixels.
    EXPECT_EQ(a.width, 256);
    EXPECT_EQ(a.rgba, PaperGrain::makeTile(2).rgba);
}

TEST(PaperGrainTest, RepeatsAtItsOwnSize) {
    // Tiled at scale 1 over 256 points, the tile's pixels repeat 128 points on.
    TapePainter painter(256, 128, 1);
    PaperGrain::draw(painter, 0, 0, 256, 128);
    RgbaImage img = painter.image();
    int differing = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            for (int c = 0; c < 4; ++c) differing += img.pixel(x, y)[c] != img.pixel(x + 128, y)[c];
    EXPECT_EQ(differing, 0);
}

TEST(TapeMarksTest, MarksAreTintedMasksInTheirSquare) {
    // At scale 2 the image is 80 by 40 pixels. The symbol starts at 20 points, hence the 40 added
    // to its pixel columns below.
    TapePainter painter(40, 20, 2);
    RecordsBadge::draw(painter, 0, 0, 20, TapeColour{1, 0, 0});
    TessaronSymbol::draw(painter, 20, 0, 20, TapeColour{0, 0, 1});
    RgbaImage img = painter.image();
    const std::uint8_t* badge = img.pixel(4, 4);  // the badge's corner body
    EXPECT_EQ(badge[0], 255);
    EXPECT_EQ(badge[3], 255);
    EXPECT_EQ(img.pixel(17, 17)[3], 0);                   // the left reel's ring is cut through
    const std::uint8_t* symbol = img.pixel(40 + 20, 20);  // the middle tile
    EXPECT_EQ(symbol[2], 255);
    EXPECT_EQ(img.pixel(40 + 2, 2)[3], 0);  // nothing in the corner
    ASSERT_EQ(painter.drawn().size(), 2u);
    EXPECT_EQ(painter.drawn()[1].what, "TessaronSymbol");
}

}  // namespace
}  // namespace tessaron
