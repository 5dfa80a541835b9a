// The dot row's columns and what it draws: the loop band, and the playhead over the hover line.
#include <gtest/gtest.h>

#include <algorithm>

#include "chrome/scrub_dots.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

TEST(ScrubDots, Columns) {
    ScrubDots d;
    d.overview = {0, 0.5f, 1, 0.2f};

    // 60 columns on 300 points, the last reading the last level (1: four dots).
    std::vector<ScrubDots::Column> cols = d.columns(300);
    ASSERT_EQ(cols.size(), 60u);
    EXPECT_FLOAT_EQ(cols.front().x, 2.5f);
    EXPECT_FLOAT_EQ(cols.back().x, 297.5f);
    EXPECT_EQ(cols.back().dots, 2);  // 0.2 × 3 = 0.6 rounds to 1: two dots
    EXPECT_EQ(cols.front().dots, 1);

    // Below 10 points one column, reading the first level, lit at progress 0.
    cols = d.columns(8);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_FLOAT_EQ(cols[0].x, 2.5f);
    EXPECT_EQ(cols[0].dots, 1);
    EXPECT_TRUE(cols[0].lit);

    // Levels to dots: 0.5 gives 1.5, which rounds away to 2: three dots, at the middle and 5 points off.
    const std::pair<float, int> levels[] = {{0, 1}, {0.5f, 3}, {1, 4}, {-0.5f, 0}, {40, 4}};
    for (const auto& [level, count] : levels) {
        d.overview = {level};
        EXPECT_EQ(d.columns(100)[3].dots, count) << level;
    }
    EXPECT_FLOAT_EQ(ScrubDots::dotY(22, 3, 0), 6);
    EXPECT_FLOAT_EQ(ScrubDots::dotY(22, 3, 1), 11);
    EXPECT_FLOAT_EQ(ScrubDots::dotY(22, 3, 2), 16);

    // Progress 1 lights every column, 0 only the first; a lit stretch replaces the progress.
    d.overview = {};
    d.progress = 1;
    cols = d.columns(200);
    EXPECT_TRUE(std::all_of(cols.begin(), cols.end(), [](const auto& c) { return c.lit && c.dots == 1; }));
    d.progress = 0;
    cols = d.columns(200);
    EXPECT_EQ(std::count_if(cols.begin(), cols.end(), [](const auto& c) { return c.lit; }), 1);
    d.lit = std::pair{0.5, 1.0};
    cols = d.columns(200);
    EXPECT_FALSE(cols.front().lit);
    EXPECT_TRUE(cols.back().lit);
}

TEST(ScrubDots, LoopBandAndLines) {
    testkit::KitHarness h({420, 60});
    ScrubDots d;
    d.loop = std::pair{0.25, 0.5};
    d.hover = 0.75;
    d.playhead = true;
    d.progress = 0.75;
    std::vector<Painter::Mark> marks;
    h.kit().setRecording(&marks);
    h.frame([&] {
        Painter painter = Painter::window();
        d.draw(painter, {0, 0}, {400, 22}, Theme::dusk());
    });
    h.kit().setRecording(nullptr);
    std::vector<Painter::Mark> rects;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(rects),
                 [](const Painter::Mark& m) { return m.kind == Painter::Mark::Kind::rect; });
    ASSERT_EQ(rects.size(), 3u);  // band, hover line, playhead: in that order
    EXPECT_FLOAT_EQ(rects[0].min.x, 100);
    EXPECT_FLOAT_EQ(rects[0].max.x, 200);
    EXPECT_FLOAT_EQ(rects[0].max.y - rects[0].min.y, 22);
    EXPECT_NEAR(rects[0].opacity, 0.07, 1e-9);
    EXPECT_FLOAT_EQ(rects[1].min.y, 2);
    EXPECT_NEAR(rects[1].opacity, 0.6, 1e-9);
    EXPECT_FLOAT_EQ(rects[2].min.x, 299.5f);
    EXPECT_EQ(rects[2].colour, Theme::dusk().ink);
}

}  // namespace
}  // namespace tessaron
