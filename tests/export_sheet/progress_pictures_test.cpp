// The small progress pictures: the reel's ring order, the tape's layers and dark gaps, the lane's dots,
// the veil's holes and the record light's pulse, and the glass tape's colours on a light theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "export_sheet/dot_tape.h"
#include "export_sheet/export_progress_lane.h"
#include "export_sheet/glass_tape.h"
#include "export_sheet/record_light.h"
#include "export_sheet/resolving.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using Cell = DotTape::Cell;

// Taken as column then row, with rows counted downwards, the first cells climb the left edge from
// row 5 and turn right along the top. The last four climb the left edge again to {0, 6}, just
// below the first cell, so the order closes into a loop.
TEST(DotTape, RingRunsClockwiseFromJustAboveTheLeftEdge) {
    const auto& ring = DotTape::ring();
    const Cell first[] = {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {3, 1}, {4, 0}};
    const Cell last[] = {{1, 9}, {1, 8}, {0, 7}, {0, 6}};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), ring.begin()));
    EXPECT_TRUE(std::equal(std::begin(last), std::end(last), ring.end() - 4));
    EXPECT_EQ(&DotTape::ring(), &ring);  // sorted once and kept
    // No hub cell may also be a ring cell, since reels() below counts the 32 ring dots and the 4
    // hub dots separately.
    for (const Cell& hub : DotTape::hub()) EXPECT_EQ(std::find(ring.begin(), ring.end(), hub), ring.end());
    // From the inside out the layers add up to 11, 28 and 51 dots. The layer test below relies on
    // these sums.
    EXPECT_EQ(DotTape::layerCount(0), 11);
    EXPECT_EQ(DotTape::layerCount(1), 17);
    EXPECT_EQ(DotTape::layerCount(2), 23);
}

// Dots of the picture by kind: 32 ring dots and 4 hub dots a reel, the layers, then the tape path.
struct Reels {
    // The index in these vectors is the position in DotTape::ring(), which is what lets the gap
    // test name dark dots by number.
    std::vector<DotTape::Dot> left, right;  // ring dots, in ring order
    int leftLayers = 0, rightLayers = 0;    // wound dots
};
// Splits a picture by position alone, as the dots carry no kind. The tape must be the one that
// made the picture, because its woundRight() decides where the right reel starts: at progress 0
// the left reel takes 32 + 51 + 4 dots, so the right ring begins at index 87.
Reels reels(const DotTape::Picture& p, const DotTape& tape) {
    Reels out;
    std::size_t i = 0;
    auto reel = [&](std::vector<DotTape::Dot>& ring, int& wound, int layers) {
        // Copies 32 dots from i on, so the picture must hold at least that many beyond i.
        ring.assign(p.dots.begin() + static_cast<std::ptrdiff_t>(i),
                    p.dots.begin() + static_cast<std::ptrdiff_t>(i + 32));
        i += 32;
        for (int u = 0; u < layers; ++u) wound += DotTape::layerCount(u);
        // Here wound is already a count of dots, not of layers. Adding the 4 hub dots moves i to
        // the next reel's ring.
        i += static_cast<std::size_t>(wound) + 4;
    };
    // The left reel must be read first, since both calls advance the same i. Three layers are
    // shared between the reels, so the left one has whatever the right one lacks.
    reel(out.left, out.leftLayers, 3 - tape.woundRight());
    reel(out.right, out.rightLayers, tape.woundRight());
    return out;
}

TEST(DotTape, LayersMoveAcrossWithProgress) {
    const Theme& theme = Theme::dusk();
    // Progress outside 0 to 1 counts as the nearer end, and NaN counts as 0, so the tape is then
    // still wholly on the left.
    const struct {
        double progress;
        int left, right;  // wound layers
    } cases[] = {{0, 3, 0}, {0.34, 2, 1}, {1, 0, 3}, {std::nan(""), 3, 0}, {1.7, 0, 3}, {-0.2, 3, 0}};
    for (const auto& c : cases) {
        const DotTape tape{.progress = c.progress};
        EXPECT_EQ(tape.woundRight(), c.right) << c.progress;
        const DotTape::Picture p = tape.picture({96, 52}, theme);
        int faint = 0;
        // Wound dots are recognised by their opacity of 0.55. The comparison is exact, so even a
        // slight change to that value in the picture makes the count miss them.
        for (const auto& d : p.dots) faint += d.opacity == 0.55;
        // Three layers make 51 dots, two make 28 and one makes 11; progress 0.34 thus expects 28 +
        // 11 = 39. One layer on the left or two on the right count as 0 here, so a case with those
        // needs its own branch.
        const int expected = (c.left == 3   ? 51
                              : c.left == 2 ? 28
                                            : 0) +
                             (c.right == 3   ? 51
                              : c.right == 1 ? 11
                                             : 0);
        EXPECT_EQ(faint, expected) << c.progress;
    }
}

TEST(DotTape, DarkGapsAndHeadLightOnlyWhileRunning) {
    const Theme& theme = Theme::dusk();
    // Lists the ring positions drawn in the theme's empty colour, in rising order and each at most
    // once, so a size of 3 means three different dots.
    auto dark = [&](const std::vector<DotTape::Dot>& ring) {
        std::vector<int> out;
        for (int i = 0; i < 32; ++i)
            if (ring[static_cast<std::size_t>(i)].colour == theme.orbEmpty) out.push_back(i);
        return out;
    };
    // The step is set to 7 on purpose: without running it must neither darken a dot nor bring up
    // the head light.
    const DotTape idle{.progress = 0.5, .step = 7, .running = false};
    const Reels still = reels(idle.picture({96, 52}, theme), idle);
    EXPECT_TRUE(dark(still.left).empty());
    EXPECT_TRUE(dark(still.right).empty());
    EXPECT_FALSE(idle.picture({96, 52}, theme).headLight);

    const DotTape start{.progress = 0, .step = 0, .running = true};
    const DotTape::Picture p = start.picture({96, 52}, theme);
    const Reels running = reels(p, start);
    // At step 0 the left gap covers the first three ring positions and the right gap lies four
    // positions further on, so the two reels don't look alike.
    EXPECT_EQ(dark(running.left), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(dark(running.right), (std::vector<int>{4, 5, 6}));
    // ASSERT ends the test here when there is no head light, before the next line reads through
    // it.
    ASSERT_TRUE(p.headLight);
    EXPECT_EQ(p.headLight->colour, recordColour(theme));

    // Eight steps a second since a reference date far back: still three dark dots a ring.
    for (std::int64_t step : {std::int64_t{6'200'000'000}, std::int64_t{6'200'000'001}, std::int64_t{-5}}) {
        // The large steps don't fit in 32 bits. The negative one matters because -5 % 32 is -5 in
        // C++, which is no valid ring position unless it is wrapped.
        const DotTape late{.progress = 0.5, .step = step, .running = true};
        const Reels r = reels(late.picture({96, 52}, theme), late);
        EXPECT_EQ(dark(r.left).size(), 3u) << step;
        EXPECT_EQ(dark(r.right).size(), 3u) << step;
    }
}

TEST(ExportProgressLane, FillsAndBlinksTheNextDot) {
    auto lit = [](const ExportProgressLane& lane) {
        std::vector<int> on;
        for (int i = 0; i < lane.count(); ++i)
            if (lane.on(i)) on.push_back(i);
        return on;
    };
    // 126 / 4 is 31.5, which leaves 31 whole dots. The same lane is changed step by step below, so
    // each check depends on the values set before it.
    ExportProgressLane lane{.progress = std::nullopt, .blink = true, .width = 126, .dot = 2, .pitch = 4};
    EXPECT_EQ(lane.count(), 31);
    EXPECT_EQ(lit(lane).size(), 31u);  // complete: all lit, nothing blinks
    lane.progress = 0;
    // With nothing filled, the next dot is dot 0, and it shows only while blink is true.
    EXPECT_EQ(lit(lane), (std::vector<int>{0}));
    lane.blink = false;
    EXPECT_TRUE(lit(lane).empty());
    lane.progress = 1;
    lane.blink = true;
    // At 1 all dots are filled and there is no next one, so blink adds nothing.
    EXPECT_EQ(lit(lane).size(), 31u);
    lane.progress = 0.5;
    // Half of 31 is 15.5, of which only the 15 whole dots count as filled.
    EXPECT_EQ(lit(lane).size(), 16u);  // 15 filled and the 16th blinking
    // A lane narrower than one pitch, even one of no width, still has one dot.
    EXPECT_EQ((ExportProgressLane{.width = 3, .pitch = 4}.count()), 1);
    EXPECT_EQ((ExportProgressLane{.width = 0, .pitch = 4}.count()), 1);
}

TEST(Resolving, VeilOpensFromTheTop) {
    const Theme& theme = Theme::dusk();
    const ImVec2 size{160, 96};  // 21 columns, 13 rows
    const Resolving::Grid g = Resolving::grid(size);
    // The loops and pixel offsets below are built on this grid, so the test stops if it differs.
    // At 8 points a cell, 160 by 96 holds 20 by 12 cells, and the grid has one more each way.
    ASSERT_EQ(g.columns, 21);
    ASSERT_EQ(g.rows, 13);

    const Resolving start{.progress = 0};
    // Counts the columns of a row whose hole has a radius above 0.
    auto holed = [&](const Resolving& r, int row) {
        int n = 0;
        for (int c = 0; c < g.columns; ++c) n += r.holeRadius(c, row, g.rows) > 0;
        return n;
    };
    EXPECT_EQ(holed(start, 0), g.columns);
    EXPECT_EQ(holed(start, 1), g.columns);
    // The opening edge is ragged: these two rows have holes in some columns but not in others.
    for (int row : {2, 3}) {
        EXPECT_GT(holed(start, row), 0) << row;
        EXPECT_LT(holed(start, row), g.columns) << row;
    }
    for (int row = 4; row < g.rows; ++row) EXPECT_EQ(holed(start, row), 0) << row;
    // Having no hole is not the same as waiting: row 4 has none yet, but waiting begins only at
    // row 5.
    EXPECT_FALSE(start.waiting(4, g.rows));
    EXPECT_TRUE(start.waiting(5, g.rows));

    // At 1 every row but the last two is clear in its pixels; the last two keep some veil.
    const Resolving end{.progress = 1};
    const Resolving::Image image = end.render(size, 2, theme);
    ASSERT_EQ(image.width, 320);
    // Counts the pixels with any veil left in a row's band, 16 pixels high because a cell is 8
    // points at 2 pixels a point. The min keeps the last band inside the image, as row 12 would
    // start at pixel 192 and 96 points make only 192 rows.
    auto veiled = [&](int row) {
        int n = 0;
        for (int y = row * 16; y < std::min(row * 16 + 16, image.height); ++y)
            for (int x = 0; x < image.width; ++x) n += image.alpha(x, y) > 0;
        return n;
    };
    for (int row = 0; row < g.rows - 2; ++row) EXPECT_EQ(veiled(row), 0) << row;
    EXPECT_GT(veiled(g.rows - 2) + veiled(g.rows - 1), 0);

    // Unreached rows: the veil at 0.94 with a faint dot at each cell's centre.
    const Resolving::Image first = start.render(size, 2, theme);
    // Byte offset of pixel (1, 161), at four bytes a pixel and 320 pixels a row. It lies in the
    // corner of a cell in row 10, away from the dot at the centre, so the alpha at + 3 is the
    // veil's own.
    const std::size_t corner = (static_cast<std::size_t>(10 * 16 + 1) * 320 + 1) * 4;
    EXPECT_NEAR(first.rgba[corner + 3], 0.94 * 255, 1);
    EXPECT_EQ(first.rgba, start.render(size, 2, theme).rgba);  // the same progress, the same bytes
    EXPECT_NE(first.rgba, Resolving{.progress = 0.5}.render(size, 2, theme).rgba);
    // NaN draws the same bytes as progress 0.
    EXPECT_EQ(Resolving{.progress = std::nan("")}.render(size, 2, theme).rgba, first.rgba);
}

TEST(RecordLight, PulsesBetweenHalfAndFull) {
    // The light is full at both extremes of a sine of 4t and half where that sine crosses zero, so
    // the pulse repeats every π/4. The small tolerance takes up the rounding of π.
    EXPECT_NEAR(RecordLight::opacity(std::numbers::pi / 8), 1, 1e-12);      // 4t = π/2
    EXPECT_NEAR(RecordLight::opacity(3 * std::numbers::pi / 8), 1, 1e-12);  // 4t = 3π/2
    EXPECT_NEAR(RecordLight::opacity(std::numbers::pi / 4), 0.5, 1e-12);    // 4t = π
    EXPECT_NEAR(RecordLight::opacity(0), 0.5, 1e-12);
    EXPECT_EQ(recordColour(Theme::paper()), Theme::paper().live);
    EXPECT_EQ(recordColour(Theme::graphite()), Theme::graphite().live);
    // Dusk is the exception among these three themes: its record colour is the ink, not live.
    EXPECT_EQ(recordColour(Theme::dusk()), Theme::dusk().ink);
}

TEST(GlassTape, OnPaperDrawsInTheDarkSurfaceInkWithPapersRecordColour) {
    testkit::KitHarness h({200, 100});
    std::vector<Painter::Mark> marks;
    // The painter now writes into a local vector, which is destroyed before h, so the recording is
    // switched off again after the frame.
    h.kit().setRecording(&marks);
    h.frame(
        [] {
            ImGui::SetCursorScreenPos({10, 10});
            GlassTape{.progress = 0.2, .step = 3, .running = true}.show({96, 52});
        },
        testkit::KitHarness::kFrame, Theme::paper());
    h.kit().setRecording(nullptr);
    const Theme dark = Theme::paper().onDark();
    int ink = 0, paperInk = 0, light = 0;
    for (const auto& m : marks) {
        // Only circles are counted, so other shapes in the same colours can't alter the sums.
        if (m.kind != Painter::Mark::Kind::circle) continue;
        ink += m.colour == dark.ink;
        paperInk += m.colour == Theme::paper().ink;
        light += m.colour == Theme::paper().live;
    }
    EXPECT_GT(ink, 30);
    // Not one dot may use paper's own ink, while the record light keeps paper's live colour and is
    // drawn exactly once.
    EXPECT_EQ(paperInk, 0);
    EXPECT_EQ(light, 1);
}

}  // namespace
}  // namespace tessaron
