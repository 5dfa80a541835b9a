// Wheel events handed to the control under the pointer, and deltas turned into whole steps.
#include "kit/scroll_nudge.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>

#include "platform/window/window_host.h"

namespace tessaron {
namespace {

// Sets only the type and the precise deltas; the rest, such as the window's id and the
// whole-number deltas, stays zero. A test that sends the event through a real window has to fill
// those in itself.
SDL_Event scrollNudgeWheel(float x, float y) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = x;
    event.wheel.preciseY = y;
    return event;
}

// A step is 10 points by default. Deltas of 4, 4 and 4 make 12, which gives one step and leaves 2;
// a further 4 leaves 6. Negative sums work the same way towards zero, so -12 gives -1 and leaves
// -2.
TEST(NudgeAccumulator, PreciseDeltasAddUpAndLinesRound) {
    const struct {
        std::vector<double> deltas;
        std::vector<long long> steps;
        double left;
    } precise[] = {{{4, 4, 4, 4}, {0, 0, 1, 0}, 6},
                   {{4, 4, 4}, {0, 0, 1}, 2},
                   {{-4, -4, -4}, {0, 0, -1}, -2},
                   {{25}, {2}, 5}};
    for (const auto& c : precise) {
        NudgeAccumulator accumulator;
        std::vector<long long> steps;
        for (double d : c.deltas) steps.push_back(accumulator.steps({d, 0, true}));
        EXPECT_EQ(steps, c.steps);
        EXPECT_DOUBLE_EQ(accumulator.points, c.left);
    }
    NudgeAccumulator lines;
    // A remainder from earlier precise scrolling: line deltas neither use it nor clear it. Each is
    // rounded by itself, with halves going away from zero.
    lines.points = 3;
    const std::pair<double, long long> cases[] = {{0.5, 1}, {-0.5, -1}, {0.4, 0}, {2, 2}};
    for (auto [delta, steps] : cases) EXPECT_EQ(lines.steps({delta, 0, false}), steps) << delta;
    EXPECT_EQ(lines.points, 3);

    // A step size of zero gives no steps.
    NudgeAccumulator broken{0, 0};
    EXPECT_EQ(broken.steps({5, 0, true}), 0);
    NudgeAccumulator tiny{0, 1e-300};
    // The quotient overflows to infinity, which has no whole-number value, so the answer is 0
    // steps.
    EXPECT_EQ(tiny.steps({1e300, 0, true}), 0);
}

TEST(ScrollEvent, FractionalDeltasArePreciseInPoints) {
    ScrollEvent event;
    ASSERT_TRUE(ScrollEvent::fromSdl(scrollNudgeWheel(0.4f, 0), &event));
    EXPECT_TRUE(event.precise);
    // A fractional delta is turned into points at 10 to a line, so 0.4 becomes 4; a whole delta
    // stays a count of lines.
    EXPECT_NEAR(event.dx, 4, 1e-5);
    ASSERT_TRUE(ScrollEvent::fromSdl(scrollNudgeWheel(-1, 0), &event));
    EXPECT_FALSE(event.precise);
    EXPECT_EQ(event.dx, -1);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    EXPECT_FALSE(ScrollEvent::fromSdl(key, &event));
}

// The nudge is shared by the whole process, so the test must end with no owner, as it began.
TEST(ScrollNudge, OnlyTheOwnerReceivesEvents) {
    ScrollNudge& nudge = ScrollNudge::shared();
    EXPECT_FALSE(nudge.filter(scrollNudgeWheel(1, 0)));  // nobody owns the events
    int first = 0, second = 0;
    nudge.take(1, [&](const ScrollEvent&) { return ++first, true; });
    EXPECT_TRUE(nudge.filter(scrollNudgeWheel(1, 0)));
    // Taking replaces owner 1 without its having ended. This handler counts the event but returns
    // false, so filter() lets it pass.
    nudge.take(2, [&](const ScrollEvent&) { return ++second, false; });
    nudge.end(1);  // left late: the new owner keeps the events
    EXPECT_FALSE(nudge.filter(scrollNudgeWheel(1, 0)));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    nudge.end(2);
    EXPECT_FALSE(nudge.filter(scrollNudgeWheel(1, 0)));
    EXPECT_EQ(second, 1);
}

// On the real window (Xvfb): started twice, the filter is there once; what the owner consumes never
// reaches ImGui, what it passes does.
TEST(ScrollNudge, FiltersTheWindowsWheelEvents) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: start Xvfb (scripts/test_services.sh)";
    WindowError error;
    auto host = WindowHost::open(&error);
    ASSERT_TRUE(host) << error.message();
    ScrollNudge& nudge = ScrollNudge::shared();
    nudge.start(*host);
    nudge.start(*host);
    int calls = 0;
    // Captured by reference, so the same handler can pass the first event and consume the second.
    bool consume = false;
    nudge.take(7, [&](const ScrollEvent&) { return ++calls, consume; });
    float wheelH = 0;
    host->onFrame([&] { wheelH += ImGui::GetIO().MouseWheelH; });
    auto scroll = [&] {
        SDL_Event event = scrollNudgeWheel(1, 0);
        event.wheel.windowID = SDL_GetWindowID(host->window());
        event.wheel.x = 1;
        // SDL returns 1 only when the event was queued; 0 would mean that a filter dropped it.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        ASSERT_TRUE(host->runFrame());
    };
    scroll();
    EXPECT_EQ(calls, 1);  // one filter
    EXPECT_EQ(wheelH, 1);
    consume = true;
    scroll();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(wheelH, 1);
    // The handler refers to locals of this test while the nudge outlives it, so ownership must end
    // before they go.
    nudge.end(7);
    scroll();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(wheelH, 2);
}

}  // namespace
}  // namespace tessaron
