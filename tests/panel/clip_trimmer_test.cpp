// The clip trimmer: what a drag takes hold of, how each part moves and where it stops, the snapping of
// the end handle to whole bars with its ticks, and the trimmer drawn over a generated clip on the kit's
// harness.
#include "panel/clip_trimmer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "kit/painter.h"
#include "kit_harness.h"
#include "panel/clip_strip.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

constexpr double kWidth = 200;  // points of strip: the trimmer is 210 wide
constexpr double kDuration = 20;

ClipSettings clip(double start, double end, int bars = 0) {
    ClipSettings c;
    c.start = start;
    c.end = end;
    c.bars = bars;
    c.plays = ClipPlays::random;
    return c;
}

// The trimmer x of a fraction of the video.
double at(double fraction) { return ClipTrimmer::kInset + kWidth * fraction; }
// The pointer over that fraction, in the harness's window (the trimmer stands at x = 10).
ImVec2 over(double fraction) { return {static_cast<float>(10 + at(fraction)), 35}; }

struct Step {
    ClipTrimmer::Drag drag = {};
    ClipSettings shown = {};
    std::optional<double> bar = std::nullopt;
    int ticks = 0;
    int changes = 0;
    // One change of the drag that began at `s`; the host takes what it hands on.
    void to(double s, double x, bool ctrl = false) {
        bool tick = false;
        if (auto next = ClipTrimmer::dragged(drag, shown, bar, kDuration, kWidth, s, x, ctrl, tick)) {
            shown = *next;
            ++changes;
        }
        ticks += tick;
    }
};

ClipTrimmer::Part held(const std::vector<double>& clipEnds, double s) {
    ClipTrimmer::Drag drag;
    bool tick = false;
    ClipTrimmer::dragged(drag, clip(clipEnds[0], clipEnds[1]), std::nullopt, kDuration, kWidth, s, s, false,
                         tick);
    return drag.held->first;
}

TEST(ClipTrimmer, WhatADragTakes) {
    using P = ClipTrimmer::Part;
    // Handles 12.5 points apart: near both, the end wins when at least as near.
    EXPECT_EQ(held({0.5, 0.5625}, at(0.53125)), P::end);
    EXPECT_EQ(held({0.5, 0.5625}, at(0.53125) - 0.5), P::start);
    // Between the handles but within 12 points of one: that handle, not the loop.
    EXPECT_EQ(held({0.2, 0.8}, at(0.2) + 11), P::start);
    EXPECT_EQ(held({0.2, 0.8}, at(0.8) - 11), P::end);
    EXPECT_EQ(held({0.2, 0.8}, at(0.5)), P::loop);
    // Outside the loop by more than 12 points: the nearer handle.
    EXPECT_EQ(held({0.2, 0.8}, at(0.05)), P::start);
    EXPECT_EQ(held({0.2, 0.8}, at(0.95)), P::end);
}

TEST(ClipTrimmer, HandlesAndTheLoopStopWhereTheyMust) {
    const double m = 0.1 / kDuration;
    {
        // The start stops 0.1 s before the loop's end as the drag began.
        Step step{.shown = clip(0.2, 0.6)};
        step.to(at(0.2), at(0.9));
        EXPECT_DOUBLE_EQ(step.shown.start, 0.6 - m);
        EXPECT_DOUBLE_EQ(step.shown.end, 0.6);
        EXPECT_EQ(step.shown.plays, ClipPlays::random);
    }
    {
        // Counted in bars, the start slides the loop: it stops 0.1 s before where the loop ended as the
        // drag began, or where the loop's end meets the video's end, whichever comes first.
        Step step{.shown = clip(0.2, 1, 2), .bar = 2.0};  // 4 s of a 20 s video: 0.2 … 0.4
        step.to(at(0.2), at(0.7));
        EXPECT_DOUBLE_EQ(step.shown.start, 0.4 - m);
        EXPECT_EQ(step.shown.bars, 2);
        EXPECT_DOUBLE_EQ(step.shown.end, 1);
        Step late{.shown = clip(0.7, 1, 2), .bar = 2.0};  // 0.7 … 0.9
        late.to(at(0.7), at(0.95));
        EXPECT_DOUBLE_EQ(late.shown.start, 0.8);
    }
    {
        // The loop slides and stops touching either end, keeping its length.
        Step step{.shown = clip(0.3, 0.5)};
        step.to(at(0.4), at(0.0));
        EXPECT_DOUBLE_EQ(step.shown.start, 0);
        EXPECT_DOUBLE_EQ(step.shown.end, 0.2);
        step.to(at(0.4), at(1.5));
        EXPECT_DOUBLE_EQ(step.shown.start, 0.8);
        EXPECT_DOUBLE_EQ(step.shown.end, 1);
    }
    {
        // Without a bar length the end moves freely, at least 0.1 s after the start, at most the end.
        Step step{.shown = clip(0.25, 0.5, 3)};
        step.to(at(0.5), at(0.1));
        EXPECT_DOUBLE_EQ(step.shown.end, 0.25 + m);
        EXPECT_EQ(step.shown.bars, 0);
        step.to(at(0.5), at(1.2));
        EXPECT_DOUBLE_EQ(step.shown.end, 1);
    }
}

TEST(ClipTrimmer, TheEndSnapsToBarsWithATickPerNewCount) {
    Step step{.shown = clip(0.25, 1), .bar = 2.0};
    step.to(at(1), at(0.62));  // 3.7 bars
    EXPECT_EQ(step.shown.bars, 4);
    EXPECT_DOUBLE_EQ(step.shown.start, 0.25);
    EXPECT_DOUBLE_EQ(step.shown.end, 1);
    EXPECT_EQ(step.ticks, 0);  // the drag's first snap
    step.to(at(1), at(0.72));  // 4.7
    EXPECT_EQ(step.shown.bars, 5);
    EXPECT_EQ(step.ticks, 1);
    step.to(at(1), at(0.62));
    EXPECT_EQ(step.shown.bars, 4);
    EXPECT_EQ(step.ticks, 2);
    step.to(at(1), at(0.63));  // still 4: no change, no tick
    EXPECT_EQ(step.ticks, 2);

    // Ctrl frees the end from the bars.
    Step free{.shown = clip(0.25, 1), .bar = 2.0};
    free.to(at(1), at(0.62), true);
    EXPECT_EQ(free.shown.bars, 0);
    EXPECT_NEAR(free.shown.end, 0.62, 1e-9);
}

TEST(ClipTrimmer, AnUnreadVideoTakesNoDrag) {
    EXPECT_EQ(ClipTrimmer::shown(clip(0.3, 0.6), 2.0, 0), (std::pair<double, double>{0, 1}));
    Step step{.shown = clip(0.3, 0.6)};
    ClipTrimmer::Drag drag;
    bool tick = false;
    EXPECT_FALSE(ClipTrimmer::dragged(drag, step.shown, 2.0, 0, kWidth, at(0.3), at(0.1), false, tick));
    EXPECT_FALSE(drag.held);
    EXPECT_EQ(ClipTrimmer::accessibilityValue(step.shown, 2.0, 0), "");
    EXPECT_EQ(ClipTrimmer::accessibilityValue(clip(0.1, 0.5), std::nullopt, 20), "2.0 to 10.0 seconds");
}

// The trimmer 210 points wide at (10, 10) over a generated clip; the host keeps the clip it is handed.
TEST(ClipTrimmer, DrawnOverItsStripAndDragged) {
    testkit::TempXdg xdg;
    testkit::KitHarness h({240, 100});
    const std::filesystem::path file = xdg.home() / "clip.mp4";
    ASSERT_TRUE(testkit::makeCounterClip(file, 2, 30));
    ClipSettings shown = clip(0.25, 0.75);
    std::vector<ClipSettings> handed;
    std::vector<Painter::Mark> marks;
    auto frame = [&] {
        marks.clear();
        h.kit().setRecording(&marks);
        h.frame([&] {
            ImGui::SetCursorScreenPos({10, 10});
            ImGui::BeginChild("host", {210, 60});
            ClipTrimmer{.path = file.string(),
                        .clip = shown,
                        .onChange =
                            [&](const ClipSettings& c) {
                                handed.push_back(c);
                                shown = c;
                            }}
                .show("trim");
            ImGui::EndChild();
        });
        h.kit().setRecording(nullptr);
    };
    auto images = [&] {
        int n = 0;
        for (const Painter::Mark& m : marks) n += m.kind == Painter::Mark::Kind::image;
        return n;
    };
    auto shades = [&] {
        int n = 0;
        for (const Painter::Mark& m : marks)
            n += m.kind == Painter::Mark::Kind::rect && std::abs(m.opacity - 0.72) < 1e-6;
        return n;
    };
    // Before the strip comes: no frames, no shade, the handles' lines at the ends; a drag does nothing.
    frame();
    EXPECT_EQ(images(), 0);
    EXPECT_EQ(shades(), 0);
    std::vector<float> lines;
    for (const Painter::Mark& m : marks)
        if (m.kind == Painter::Mark::Kind::rect && m.colour == Theme::dusk().live)
            lines.push_back(m.centre().x);
    EXPECT_EQ(lines, (std::vector<float>{static_cast<float>(10 + at(0)), static_cast<float>(10 + at(1))}));
    h.pointer(over(0.25), true);
    frame();
    h.pointer(over(0.1), true);
    frame();
    h.pointer(over(0.1), false);
    frame();
    EXPECT_TRUE(handed.empty());

    for (int i = 0; i < 2000 && images() == 0; ++i) frame();
    EXPECT_EQ(images(), 10);
    EXPECT_EQ(shades(), 2);

    // The start handle dragged to 0.1 of the video.
    h.pointer(over(0.25), true);
    frame();
    h.pointer(over(0.1), true);
    frame();
    h.pointer(over(0.1), false);
    frame();
    ASSERT_FALSE(handed.empty());
    EXPECT_NEAR(shown.start, 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(shown.end, 0.75);
}

}  // namespace
}  // namespace tessaron
