// The frame pacer's schedule, on explicit times (no clock involved).
#include "platform/window/frame_pacer.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(FramePacer, WaitsFollowOneDeadlineAPeriodApart) {
    struct Step {
        double now;       // host seconds at the end of a frame
        double expected;  // seconds to wait
    };
    // 10 frames a second: deadlines at 1.1, 1.2, 1.3, ...
    const Step steps[] = {
        {1.0, 0.1},    // first frame: one period from now
        {1.13, 0.07},  // a frame that ran long only shortens the wait
        {1.2, 0.1},    // on time
        {1.35, 0.05},  // a long frame that still ends before the next deadline
        {1.52, 0.0},   // ends past the next deadline (1.5): start at once, schedule afresh
        {1.55, 0.07},  // new schedule from 1.52
        {1.2, 0.1},    // the clock stepped back: wait no more than one period
    };
    FramePacer pacer(10);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.now);
        EXPECT_NEAR(pacer.frameDone(step.now), step.expected, 1e-9);
    }
    EXPECT_EQ(pacer.frames(), 7u);
}

TEST(FramePacer, ANewRateAppliesFromTheNextFrame) {
    FramePacer pacer;
    EXPECT_EQ(pacer.framesPerSecond(), 60);
    EXPECT_NEAR(pacer.frameDone(5.0), 1.0 / 60, 1e-9);
    pacer.setFramesPerSecond(30);
    EXPECT_NEAR(pacer.frameDone(5.0 + 1.0 / 60), 1.0 / 30, 1e-9);
    pacer.setFramesPerSecond(10);
    EXPECT_NEAR(pacer.frameDone(5.0 + 1.0 / 60 + 1.0 / 30), 0.1, 1e-9);
}

}  // namespace
}  // namespace tessaron
