/*
 * Checks the printed cover in two ways: by sampling pixels of a rendered picture, and by reading
 * the painter's record of what it drew, with each entry's box, scale, ink and whether its text was
 * cut. Expected positions are worked out in cover units and multiplied by kU, since the record
 * counts in points and the pictures here have one pixel a point. The tests start from
 * sampleTape(), change the facts they are about, draw through drawnCover and look entries up by
 * name or by text. The last one compares whole pictures, byte for byte, across threads.
 */
#include "tapes/tape_cover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

#include "tape_sample.h"
#include "tapes/tape_jcard.h"

namespace tessaron {
namespace {

// Points in a unit: the cover's 65 × 101.6 units become 260 × 406.4 points.
constexpr double kU = 4;

// The median colour of the 9 × 9 pixels about a point given in units, so the grain does not count.
TapeColour patch(const RgbaImage& img, double x, double y) {
    // The patch reaches 4 pixels each way and is not clipped, so a sampled point must lie at least
    // one unit inside the picture. The header's point (40, 1) is the tightest: its rows run from 0
    // to 8.
    std::array<std::vector<int>, 3> channels;
    int cx = static_cast<int>(x * kU);
    int cy = static_cast<int>(y * kU);
    for (int py = cy - 4; py <= cy + 4; ++py)
        for (int px = cx - 4; px <= cx + 4; ++px)
            for (int c = 0; c < 3; ++c) channels[static_cast<std::size_t>(c)].push_back(img.pixel(px, py)[c]);
    double v[3];
    for (int c = 0; c < 3; ++c) {
        auto& ch = channels[static_cast<std::size_t>(c)];
        // Each channel holds 81 values, so the one at index 40 has as many before it as after it.
        // A partial sort is enough to put it there, and a few grainy pixels cannot move it as they
        // would a mean.
        std::nth_element(ch.begin(), ch.begin() + ch.size() / 2, ch.end());
        v[c] = ch[ch.size() / 2] / 255.0;
    }
    return {v[0], v[1], v[2]};
}

// A painter that has drawn a cover (painters do not move, so it comes boxed).
std::unique_ptr<TapePainter> drawnCover(const TapeFacts& facts, TapeStyle style) {
    auto p = std::make_unique<TapePainter>(TapeCover::kWidth * kU, TapeCover::kHeight * kU, 1);
    TapeCover{facts, style, kU}.draw(*p);
    return p;
}

// Gives the first entry of that name in drawing order, or null. Tests that read the entry keep the
// painter in a variable meanwhile, because the pointer leads into the painter's record.
const TapePainter::Drawn* drawnNamed(const TapePainter& p, const std::string& what) {
    for (const TapePainter::Drawn& d : p.drawn())
        if (d.what == what) return &d;
    return nullptr;
}

TEST(TapeCoverTest, EachDesignPrintsItsColoursWhereTheyBelong) {
    const TapeFacts facts = sampleTape();
    // Taken from the same facts the covers are drawn with, so the expected colour follows the
    // sample's palette and not a fixed value.
    const TapeColour accent = TapeFacts::accent(facts.colours);
    struct Case {
        TapeStyle style;
        double x, y;  // units
        TapeColour colour;
        const char* what;
    };
    // Each point must fall on a plain area of its design, clear of text and of edges, by half a
    // unit and more each way; otherwise the median could settle on a neighbouring colour.
    const Case cases[] = {
        {TapeStyle::classic, 2, 12, TapeCover::lightGrey, "band"},
        {TapeStyle::classic, 10.5, 21.5, accent, "mark"},
        {TapeStyle::bars, 60, 24, TapeColours::yellow, "ground"},
        {TapeStyle::bars, 40, 1, TapeColours::black, "header"},
        {TapeStyle::split, 3, 3, TapeColours::white, "left half"},
        {TapeStyle::split, 34, 3, accent, "right half"},
        {TapeStyle::rainbow, 30, 78, TapeCover::deepGrey, "panel"},
        {TapeStyle::rainbow, 30, 90, accent, "below the panel"},
        {TapeStyle::diagonal, 60, 44, accent, "stripe"},
        {TapeStyle::diagonal, 60, 20, TapeCover::deepGrey, "field"},
        {TapeStyle::dots, 60, 70, accent, "band"},
    };
    for (const Case& c : cases) {
        RgbaImage img = TapeCover{facts, c.style, kU}.render(1);
        ASSERT_EQ(img.width, 260);
        ASSERT_EQ(img.height, 407);  // 406.4 points, rounded up
        TapeColour got = patch(img, c.x, c.y);
        EXPECT_NEAR(got.r, c.colour.r, 0.03) << tapeStyleName(c.style) << " " << c.what;
        EXPECT_NEAR(got.g, c.colour.g, 0.03) << tapeStyleName(c.style) << " " << c.what;
        EXPECT_NEAR(got.b, c.colour.b, 0.03) << tapeStyleName(c.style) << " " << c.what;
    }
}

TEST(TapeCoverTest, DotColumnsRiseWithTheLevels) {
    struct Case {
        std::vector<double> levels;
        std::array<long, 8> dots;
    };
    // The counts fit seven times the level, rounded, and never less than one: no levels read as
    // 0.5, so 3.5 becomes 4, while a single level of 0 still leaves one dot. The last row has one
    // level for each column; 1/7 gives one dot there, the same as 0.
    const Case cases[] = {
        {{}, {4, 4, 4, 4, 4, 4, 4, 4}},
        {{0}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {{1}, {7, 7, 7, 7, 7, 7, 7, 7}},
        {{0, 1.0 / 7, 2.0 / 7, 3.0 / 7, 4.0 / 7, 5.0 / 7, 6.0 / 7, 1}, {1, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        TapeFacts facts = sampleTape();
        facts.levels = c.levels;
        auto p = drawnCover(facts, TapeStyle::dots);
        for (int col = 0; col < 8; ++col)
            EXPECT_EQ(drawnCount(*p, "column dot " + std::to_string(col)),
                      c.dots[static_cast<std::size_t>(col)])
                << "column " << col << " of " << c.levels.size() << " levels";
    }
    // The lowest dot sits on the bottom of the 43.75-unit box at (11, 21).
    auto p = drawnCover(sampleTape(), TapeStyle::dots);
    // The lookup returns the first dot recorded, so this also requires the column to be drawn from
    // the bottom up.
    const TapePainter::Drawn* first = drawnNamed(*p, "column dot 0");
    ASSERT_NE(first, nullptr);
    // The box is seven steps of 6.25 units high, and the dot stops a tenth of a step above its
    // bottom: 21 + 43.75 − 0.625 = 64.125 units, which is 256.5 points.
    EXPECT_NEAR(first->y + first->h, (21 + 43.75 - 6.25 * 0.1) * kU, 1e-6);
}

TEST(TapeCoverTest, TheAccentAndTheRainbowFollowThePalette) {
    TapeFacts facts = sampleTape();
    facts.colours.clear();
    auto dots = drawnCover(facts, TapeStyle::dots);
    ASSERT_NE(drawnNamed(*dots, "band"), nullptr);
    // Without colours of its own the tape takes its accent from the sunset's third colour, while
    // the rainbow has nothing to draw its stripes from and leaves them out.
    EXPECT_EQ(drawnNamed(*dots, "band")->ink.colour, TapeColours::sunset()[2]);
    EXPECT_EQ(drawnCount(*drawnCover(facts, TapeStyle::rainbow), "rainbow stripe"), 0);

    // Eight hues an eighth of a turn apart, two more than the design has stripes for, so the count
    // below shows the limit and the first stripe shows which end of the palette is used.
    for (int i = 0; i < 8; ++i) facts.colours.push_back(colourOfHsb(i / 8.0, 0.8, 0.9));
    auto rainbow = drawnCover(facts, TapeStyle::rainbow);
    EXPECT_EQ(drawnCount(*rainbow, "rainbow stripe"), 6);
    const TapePainter::Drawn* first = drawnNamed(*rainbow, "rainbow stripe");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ink.colour, facts.colours[0]);
    EXPECT_NEAR(first->x + first->w, (65 - 1.6) * kU, 1e-6);  // its knee and its foot
    EXPECT_NEAR(first->y + first->h, 70 * kU, 1e-6);
}

TEST(TapeCoverTest, ManyMadeShapes) {
    TapeFacts facts = sampleTape();
    facts.made.clear();
    // One digit each, so that no name is the beginning of another and a lookup can't be met by the
    // wrong shape.
    for (int i = 1; i <= 8; ++i) facts.made.push_back({"Shape" + std::to_string(i), "100 \u00D7 100"});
    auto bars = drawnCover(facts, TapeStyle::bars);
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(drawnText(*bars, "Shape" + std::to_string(i)) != nullptr, i <= 5) << i;
    // The dots design's turned list keeps its full length.
    auto dots = drawnCover(facts, TapeStyle::dots);
    // The joined text must match what the design draws letter for letter, separator included, or
    // the lookup returns null.
    const TapePainter::Drawn* turned = drawnText(*dots, joinTexts(facts.shapeNames(), " \u00B7 "));
    ASSERT_NE(turned, nullptr);
    EXPECT_FALSE(turned->cut);
    EXPECT_EQ(turned->scale, 1);
    // The list is turned, so its length shows in the height of its box; with eight names it has to
    // pass 36 units, 144 points, without being shrunk or cut.
    EXPECT_GT(turned->h, 36 * kU);
    // With nothing made, the count reads in its zero form.
    facts.made.clear();
    EXPECT_NE(drawnText(*drawnCover(facts, TapeStyle::diagonal), "NO VIDEOS"), nullptr);
}

TEST(TapeCoverTest, FootersStandWhereEachDesignPutsThem) {
    const std::pair<TapeStyle, double> cases[] = {
        {TapeStyle::classic, 94.1},  {TapeStyle::dots, 94.6},  {TapeStyle::bars, 94.6},
        {TapeStyle::diagonal, 94.6}, {TapeStyle::split, 94.6}, {TapeStyle::rainbow, 73},
    };
    // Y is the height each design hangs its footer from: the badge's top is 2.5 units above it and
    // the code's bottom 3.5 below. For classic, 94.1 gives 91.6 and 97.6 units, or 366.4 and 390.4
    // points. The code ends 4 units short of the right edge in every design.
    for (auto [style, Y] : cases) {
        auto p = drawnCover(sampleTape(), style);
        const TapePainter::Drawn* badge = drawnNamed(*p, "RecordsBadge");
        ASSERT_NE(badge, nullptr) << tapeStyleName(style);
        EXPECT_NEAR(badge->y, (Y - 2.5) * kU, 1e-6) << tapeStyleName(style);
        EXPECT_NEAR(badge->w, 6 * kU, 1e-6);
        const TapePainter::Drawn* code = drawnText(*p, "TES-012");
        ASSERT_NE(code, nullptr);
        EXPECT_NEAR(code->y + code->h, (Y + 3.5) * kU, 1e-6) << tapeStyleName(style);
        EXPECT_NEAR(code->x + code->w, 61 * kU, 1e-6) << tapeStyleName(style);
    }
}

TEST(TapeCoverTest, LongTitlesShrinkThenAreCut) {
    TapeFacts facts = sampleTape();
    facts.title = "An extremely long title for a song that never seems to end at all, on and on";
    struct Case {
        TapeStyle style;
        std::string text;
        double scale;
    };
    // The scale is the least each design allows; a title still too long at that size is cut. Dots
    // has two rows because it prints the title twice, once as given and once in capitals, each
    // with its own limit.
    const Case cases[] = {
        {TapeStyle::classic, facts.title, 0.5},          {TapeStyle::dots, facts.title, 0.5},
        {TapeStyle::dots, upperCased(facts.title), 0.6}, {TapeStyle::bars, facts.title, 0.5},
        {TapeStyle::diagonal, facts.title, 0.5},         {TapeStyle::split, facts.title, 0.5},
        {TapeStyle::rainbow, facts.title, 0.4},
    };
    for (const Case& c : cases) {
        auto p = drawnCover(facts, c.style);
        // The record keeps the full text even when the drawn line is cut, which is why the whole
        // title finds it.
        const TapePainter::Drawn* title = drawnText(*p, c.text);
        ASSERT_NE(title, nullptr) << tapeStyleName(c.style);
        EXPECT_DOUBLE_EQ(title->scale, c.scale) << tapeStyleName(c.style);
        EXPECT_TRUE(title->cut) << tapeStyleName(c.style);
        EXPECT_LE(title->x + title->w, TapeCover::kWidth * kU) << tapeStyleName(c.style);
    }
    // The sample's short title keeps its size everywhere.
    for (TapeStyle style : allTapeStyles) {
        auto p = drawnCover(sampleTape(), style);
        const TapePainter::Drawn* title = drawnText(*p, "Night Drive");
        ASSERT_NE(title, nullptr) << tapeStyleName(style);
        EXPECT_EQ(title->scale, 1) << tapeStyleName(style);
    }
}

TEST(TapeCoverTest, AnOverlongLinerNoteRunsOffTheBottomEdge) {
    TapeFacts facts = sampleTape();
    // These shapes lengthen the liner note, which names each one; thirty are enough to carry it
    // past the cover's height.
    for (int i = 0; i < 30; ++i) facts.made.push_back({"Square", "1080 \u00D7 1080"});
    auto p = drawnCover(facts, TapeStyle::rainbow);
    const TapePainter::Drawn* note = drawnText(*p, facts.linerNote());
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->cut);
    EXPECT_GT(note->y + note->h, TapeCover::kHeight * kU);
    // The last row of the picture still carries the note's ink.
    RgbaImage img = p->image();
    // The last row, 406, holds only the final 0.4 point of the cover. Ink there shows that the
    // note is really painted down to the edge and not merely recorded as reaching it.
    int dark = 0;
    for (int x = 0; x < img.width; ++x) dark += img.pixel(x, img.height - 1)[0] < 100;
    EXPECT_GT(dark, 0);
}

TEST(TapeCoverTest, EqualCoversDrawEqualPicturesOnAnyThread) {
    TapeCover cover{sampleTape(), TapeStyle::split, 3};
    EXPECT_EQ(cover, (TapeCover{sampleTape(), TapeStyle::split, 3}));
    std::vector<std::uint8_t> here = cover.render(2).rgba;
    TapeJCard card{sampleTape(), TapeStyle::dots, 3};
    std::vector<std::uint8_t> cardHere = card.render(1).rgba;
    std::vector<std::uint8_t> there, cardThere;
    // Both threads draw at the same time, so state shared between a cover and a J-card could show
    // up as differing bytes. Each writes to its own vector, and these are read only after both
    // joins.
    std::thread a([&] { there = cover.render(2).rgba; });
    std::thread b([&] { cardThere = card.render(1).rgba; });
    a.join();
    b.join();
    EXPECT_EQ(here, there);
    EXPECT_EQ(cardHere, cardThere);
}

}  // namespace
}  // namespace tessaron
