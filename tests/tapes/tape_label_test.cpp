/*
 * Draws the label in its various styles and checks it in two ways: by the alpha of rendered pixels
 * for the window, and by counting named items in the painter's record for ticks, dots, stripes and
 * texts. The painters are 884 by 445, the label's own size at 10 pixels per unit. The last test
 * needs no drawing and checks how many bars fit a width.
 */
#include "tapes/tape_label.h"

#include <gtest/gtest.h>

#include "tape_sample.h"
#include "tapes/tape_print.h"

namespace tessaron {
namespace {

TEST(TapeLabelTest, TheWindowIsCutThroughEveryStyle) {
    for (TapeStyle style : allTapeStyles) {
        RgbaImage img = TapeLabel{sampleTape(), style, 10}.render(1);
        ASSERT_EQ(img.width, 884);
        ASSERT_EQ(img.height, 445);
        // Channel 3 is alpha, so 0 means a real hole and not a painted window. x = 442 is the
        // middle of the 884 pixels.
        EXPECT_EQ(img.pixel(442, 254)[3], 0) << tapeStyleName(style);
        EXPECT_EQ(img.pixel(160, 254)[3], 0) << tapeStyleName(style);  // near the capsule's left end
        // Opaque at 140 and clear at 160, so the window's left end lies between the two.
        EXPECT_EQ(img.pixel(140, 254)[3], 255) << tapeStyleName(style);
        EXPECT_EQ(img.pixel(3, 440)[3], 255) << tapeStyleName(style);
    }
}

TEST(TapeLabelTest, ClassicTicksTheMadeShapesButNeverTheStage) {
    TapeFacts f = sampleTape();
    // Stage is put among the made shapes on purpose: it must still get neither a tick nor a box,
    // while Wide, which is not made, keeps an empty box.
    f.made.push_back({"Stage", "1920 \u00D7 1080"});
    TapePainter p(884, 445, 1);
    TapeLabel{f, TapeStyle::classic, 10}.draw(p);
    EXPECT_EQ(drawnCount(p, "tick Reel"), 1);
    EXPECT_EQ(drawnCount(p, "tick Square"), 1);
    EXPECT_EQ(drawnCount(p, "tick Post"), 0);
    EXPECT_EQ(drawnCount(p, "tick Wide"), 0);
    // Counts cannot be negative, so a sum of 0 means both are 0.
    EXPECT_EQ(drawnCount(p, "tick Stage") + drawnCount(p, "tick box Stage"), 0);
    EXPECT_EQ(drawnCount(p, "tick box Wide"), 1);
}

TEST(TapeLabelTest, DotsWithoutLevelsLightTwoInEveryColumn) {
    TapeFacts f = sampleTape();
    f.levels.clear();
    TapePainter p(884, 445, 1);
    TapeLabel{f, TapeStyle::dots, 10}.draw(p);
    // With two lit in each column, 40 lit dots make 20 columns, and 80 dots in all make them four
    // high. Only the totals are checked here.
    EXPECT_EQ(drawnCount(p, "lit dot"), 40);
    EXPECT_EQ(drawnCount(p, "unlit dot"), 40);
}

TEST(TapeLabelTest, StripesFollowThePalette) {
    struct Case {
        std::size_t colours;
        long classic;
        long rainbow;
    };
    // With five colours classic prints four stripes and rainbow all five; with two or none the
    // styles agree.
    for (Case c : {Case{2, 2, 2}, Case{5, 4, 5}, Case{0, 0, 0}}) {
        TapeFacts f = sampleTape();
        f.colours.resize(c.colours);
        TapePainter classic(884, 445, 1);
        TapeLabel{f, TapeStyle::classic, 10}.draw(classic);
        TapePainter rainbow(884, 445, 1);
        TapeLabel{f, TapeStyle::rainbow, 10}.draw(rainbow);
        EXPECT_EQ(drawnCount(classic, "stripe"), c.classic) << c.colours;
        EXPECT_EQ(drawnCount(rainbow, "stripe"), c.rainbow) << c.colours;
    }
}

TEST(TapeLabelTest, ArtistLinesOnlyWithAnArtist) {
    for (TapeStyle style : {TapeStyle::classic, TapeStyle::bars, TapeStyle::rainbow}) {
        TapeFacts f = sampleTape();
        TapePainter with(884, 445, 1);
        TapeLabel{f, style, 10}.draw(with);
        EXPECT_NE(drawnText(with, "Lumen Field"), nullptr) << tapeStyleName(style);
        f.artist.reset();
        TapePainter without(884, 445, 1);
        TapeLabel{f, style, 10}.draw(without);
        for (const TapePainter::Drawn& d : without.drawn()) EXPECT_NE(d.what, "Lumen Field");
    }
}

TEST(TapeLabelTest, ALongTitleShrinksToHalfThenIsCutWhileTheSideTextKeepsItsSize) {
    TapeFacts f = sampleTape();
    f.title = "A very long title that will never fit on one line of the label header at all";
    for (TapeStyle style : {TapeStyle::dots, TapeStyle::bars}) {
        TapePainter p(884, 445, 1);
        TapeLabel{f, style, 10}.draw(p);
        const TapePainter::Drawn* title = drawnText(p, f.title);
        ASSERT_NE(title, nullptr);
        EXPECT_DOUBLE_EQ(title->scale, 0.5);
        EXPECT_TRUE(title->cut);
        // The title's right end must stay at least 34 pixels, 3.4 units, inside the label's edge.
        EXPECT_LE(title->x + title->w, 884 - 34);
        const TapePainter::Drawn* side = drawnText(p, "Side A  \u00B7  TES-012");
        ASSERT_NE(side, nullptr);
        // The title alone gives way; the side text is neither shrunk nor cut to make room for it.
        EXPECT_DOUBLE_EQ(side->scale, 1);
        EXPECT_FALSE(side->cut);
    }
    // A title that fits keeps its size.
    TapePainter p(884, 445, 1);
    TapeLabel{sampleTape(), TapeStyle::dots, 10}.draw(p);
    EXPECT_DOUBLE_EQ(drawnText(p, "Night Drive")->scale, 1);
    EXPECT_FALSE(drawnText(p, "Night Drive")->cut);
}

TEST(TapeLabelTest, EqualLabelsGiveEqualPictures) {
    TapeLabel a{sampleTape(), TapeStyle::split, 6};
    TapeLabel b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.render(2).rgba, b.render(2).rgba);
    // The copy has its own facts: a fifth level in b leaves a as it was, and the comparison must
    // notice it.
    b.facts.levels.push_back(0.1);
    EXPECT_NE(a, b);
}

TEST(TapeBarsTest, TheCountDependsOnlyOnTheRatio) {
    // 27 / 0.9 is 30, but scaling both by a factor such as 1.21 can leave the quotient a rounding
    // error off, and the count must not slip to 29 or 31.
    for (double u : {1.0, 1.21, 1.31}) EXPECT_EQ(TapeBars::count(27 * u, 0.9 * u), 30) << u;
    for (double u : {0.05, 0.1, 0.2, 1.0}) EXPECT_EQ(TapeBars::count(26.4 * u, 1.2 * u), 22) << u;
    // 65 / 1.45 is about 44.8 and counts as 45, so the quotient is not simply cut down to a whole
    // number.
    for (double u : {0.3, 1.0, 4.0, 10.0}) EXPECT_EQ(TapeBars::count(65 * u, 1.45 * u), 45) << u;
    EXPECT_EQ(TapeBars::count(0, 1), 0);
}

}  // namespace
}  // namespace tessaron
