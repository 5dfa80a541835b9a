// The song strip's rules (grabbing, bar lines and texts, double clicks, tabs, dot columns, the time line
// and the bubble) and its gestures on the model: snapping with a tick per new bar, Ctrl leaving the part
// unsnapped, and the line while the part plays.
#include <gtest/gtest.h>

#include <cmath>

#include "app/app_model.h"
#include "export_sheet/export_song_strip.h"
#include "sheet_fixture.h"

namespace tessaron {
namespace {

using Strip = ExportSongStrip;

TEST(ExportSongStrip, GrabbingTakesTheNearerGripOrThePart) {
    const double w = 1000, lo = 0.3, hi = 0.308;  // grips 8 points apart
    const struct {
        double g;
        double lo, hi;
        Strip::Held held;
        const char* what;
    } cases[] = {
        {lo + 0.003, lo, hi, Strip::Held::start, "3 points right of the start"},
        {lo + 0.004, lo, hi, Strip::Held::end, "halfway: the end wins the tie"},
        {0.5, 0.5, 0.5, Strip::Held::end, "coinciding grips"},
        {0.45, 0.3, 0.6, Strip::Held::whole, "inside, away from the grips"},
        {0.1, 0.3, 0.6, Strip::Held::start, "left of the part"},
        {0.9, 0.3, 0.6, Strip::Held::end, "right of the part"},
    };
    for (const auto& c : cases) EXPECT_EQ(Strip::grab(c.g, c.lo, c.hi, w), c.held) << c.what;
}

TEST(ExportSongStrip, BarLinesTextsAndDoubleClicks) {
    // 120 BPM with the first beat at 0.3 s: lines every 2 s from 0.3 s, every fourth major.
    const std::vector<Strip::BarLine> lines = Strip::barLines(120, 0.3, 100);
    ASSERT_GE(lines.size(), 5u);
    const double at[] = {0.3, 2.3, 4.3, 6.3, 8.3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(lines[i].pos * 100, at[i], 1e-9);
        EXPECT_EQ(lines[i].major, i == 0 || i == 4);
    }
    EXPECT_EQ(lines.size(), 50u);
    EXPECT_TRUE(Strip::barLines(std::nullopt, 0, 100).empty());
    EXPECT_TRUE(Strip::barLines(120, 0, 0).empty());

    EXPECT_EQ(Strip::barText(0.052, 120, 0.3, 100), "Bar 3");
    EXPECT_EQ(Strip::barText(0, 120, 0.3, 100), "Start");
    EXPECT_EQ(Strip::barText(1, 120, 0.3, 100), "End");
    EXPECT_EQ(Strip::barText(0.5, std::nullopt, 0, 100), std::nullopt);

    const struct {
        double x, duration;
        std::optional<double> bpm;
        double start, end;  // seconds
    } clicks[] = {
        {0.05, 100, 120, 4.3, 20.3},        // eight bars from the bar line before the click
        {0.9, 100, std::nullopt, 85, 100},  // no tempo: 15 s from the click, held inside the song
        {0.5, 10, std::nullopt, 0, 10},     // a song under 15 s: the whole song
        {0.99, 100, 120, 84, 100},          // eight bars would run past the end
    };
    for (const auto& c : clicks) {
        const auto part = Strip::doubleClickPart(c.x, c.duration, c.bpm, 0.3);
        ASSERT_TRUE(part);
        EXPECT_NEAR(part->first * c.duration, c.start, 1e-9) << c.x;
        EXPECT_NEAR(part->second * c.duration, c.end, 1e-9) << c.x;
    }
    EXPECT_FALSE(Strip::doubleClickPart(0.5, 0, 120, 0));
}

TEST(ExportSongStrip, TabsLinesAndBubble) {
    EXPECT_EQ(Strip::litTab(ExportWhat::part, 10, 40.03, 100), 30);
    EXPECT_EQ(Strip::litTab(ExportWhat::part, 10, 40.06, 100), -1);
    EXPECT_EQ(Strip::litTab(ExportWhat::part, 0.02, 100, 100), 0);
    EXPECT_EQ(Strip::litTab(ExportWhat::wholeSong, 0, 15, 100), 0);
    EXPECT_EQ(Strip::litTab(ExportWhat::part, 5, 20, 100), 15);

    const auto last = Strip::tabPart(30, 100, 90);  // 10 s before the end: the song's last 30 s
    ASSERT_TRUE(last);
    EXPECT_NEAR(last->first, 0.7, 1e-12);
    EXPECT_NEAR(last->second, 1.0, 1e-12);
    EXPECT_FALSE(Strip::tabPart(15, 0, 0));

    EXPECT_EQ(Strip::timeLine(false, 68, 98, 0), "1:08 \u2013 1:38");
    EXPECT_EQ(Strip::timeLine(true, 68, 98, 72.5), "0:04 of 0:30  \u00b7  1:12 in the song");
    EXPECT_EQ(Strip::accessibilityValue(30, 60), "0:30 to 1:00");
    EXPECT_EQ(Strip::playHelp(true), "Stop playing the part (Space)");

    EXPECT_DOUBLE_EQ(Strip::bubbleX(0, 1000, 1008), 50);
    EXPECT_DOUBLE_EQ(Strip::bubbleX(1, 1000, 1008), 958);
    EXPECT_DOUBLE_EQ(Strip::bubbleX(0.5, 1000, 1008), 504);
}

TEST(ExportSongStrip, DotColumnsFollowTheLevels) {
    // No analysis: one dot a column.
    for (const Strip::Column& c : Strip::columns({}, 100, 54)) EXPECT_EQ(c.dots, 1);
    // A rising curve: quiet columns one dot, the loudest nine; fractions run 0…1.
    std::vector<float> rising(200);
    for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = static_cast<float>(i) / 199;
    const std::vector<Strip::Column> cols = Strip::columns(rising, 100, 54);
    ASSERT_EQ(cols.size(), 20u);
    EXPECT_EQ(cols.front().dots, 1);
    EXPECT_EQ(cols.back().dots, 9);
    EXPECT_DOUBLE_EQ(cols.front().fraction, 0);
    EXPECT_DOUBLE_EQ(cols.back().fraction, 1);
}

class ExportSongStripView : public testkit::SheetFixture {
protected:
    static constexpr double kWidth = 1008;  // a track 1000 points wide
    static double x(double seconds) { return 4 + seconds * 10; }
    // The range in seconds.
    std::pair<double, double> range() { return model->exportRange(); }
};

TEST_F(ExportSongStripView, DragsSnapToBarsAndTick) {
    loadSong();
    analyse(120, 0.3);
    part(1, 3);
    Strip::State state;
    // The end dragged with Ctrl to 5.2 s: unsnapped, read with its bar, no tick.
    Strip::dragChanged(*model, state, x(3), x(5.2), kWidth, true);
    ASSERT_TRUE(state.held);
    EXPECT_EQ(state.held->part, Strip::Held::end);
    EXPECT_EQ(state.readout, "Bar 3  \u00b7  0:05");
    EXPECT_NEAR(range().second, 5.2, 1e-9);
    EXPECT_TRUE(h.haptics.performed.empty());
    Strip::dragEnded(state);
    EXPECT_FALSE(state.held);

    // Snapping on, across three bar lines: the first snap is silent, each new bar ticks.
    part(1, 3);
    for (double to : {3.4, 5.4, 7.4, 9.4}) Strip::dragChanged(*model, state, x(3), x(to), kWidth, false);
    EXPECT_EQ(h.haptics.performed.size(), 3u);
    EXPECT_NEAR(range().second, 10.3, 1e-9);
    Strip::dragEnded(state);

    // The start dragged to 0.1 s snaps to the song's start, which is nearer than the first bar line.
    h.haptics.performed.clear();
    Strip::dragChanged(*model, state, x(1), x(0.1), kWidth, false);
    EXPECT_EQ(state.held->part, Strip::Held::start);
    EXPECT_EQ(state.readout, "Start  \u00b7  0:00");
    EXPECT_NEAR(range().first, 0, 1e-9);
    Strip::dragEnded(state);

    // The whole part keeps its length and stops at the song's end.
    part(40, 60);
    Strip::dragChanged(*model, state, x(50), x(95), kWidth, true);
    EXPECT_EQ(state.held->part, Strip::Held::whole);
    EXPECT_NEAR(range().first, 80, 1e-9);
    EXPECT_NEAR(range().second, 100, 1e-9);
}

TEST_F(ExportSongStripView, DoubleClickTabsAndPlaying) {
    loadSong();
    analyse(120, 0.3);
    Strip::doubleClick(*model, x(5), kWidth);
    EXPECT_NEAR(range().first, 4.3, 1e-9);
    EXPECT_NEAR(range().second, 20.3, 1e-9);
    EXPECT_EQ(h.haptics.performed.size(), 1u);

    part(68, 98);
    Strip::chooseTab(*model, 0);
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::wholeSong);
    Strip::chooseTab(*model, 15);
    EXPECT_NEAR(range().first, 0, 1e-9);
    EXPECT_NEAR(range().second, 15, 1e-9);

    // Playing the part: the line counts and the playhead shows.
    part(68, 98);
    model->togglePartPlay();
    ASSERT_TRUE(model->playingPart.get());
    fake->time = 72.5;
    Strip::Drawn drawn;
    h.frame([&] {
        ImGui::SetCursorScreenPos({10, 40});
        Strip{*model}.show("strip", 900);
        drawn = Strip::drawn("strip");
    });
    EXPECT_EQ(drawn.timeLine, "0:04 of 0:30  \u00b7  1:12 in the song");
    EXPECT_TRUE(drawn.playhead);
}

// A drag by the pointer: the grip held lights, the bar ticks and the bubble show, and they go when it ends.
TEST_F(ExportSongStripView, PointerDragShowsTicksAndBubble) {
    loadSong();
    analyse(120, 0.3);
    part(1, 3);
    Strip::Drawn drawn;
    auto frame = [&] {
        h.frame([&] {
            ImGui::SetCursorScreenPos({0, 100});
            Strip{*model}.show("strip", 46 + 1008);
            drawn = Strip::drawn("strip");
        });
    };
    frame();
    const float left = drawn.stripMin.x;
    h.pointer({left + static_cast<float>(x(3)), 130}, true);
    frame();
    h.pointer({left + static_cast<float>(x(12)), 130}, true);
    frame();
    frame();
    EXPECT_EQ(drawn.ticks, 50);
    ASSERT_TRUE(drawn.bubbleCentre);
    EXPECT_NEAR(range().second, 12.3, 1e-9);
    h.pointer({left + static_cast<float>(x(12)), 130}, false);
    frame();
    frame();
    EXPECT_EQ(drawn.ticks, 0);
    EXPECT_FALSE(drawn.bubbleCentre);
}

}  // namespace
}  // namespace tessaron
