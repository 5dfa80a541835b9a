// The loop window of a clip in seconds: fractions, bar-counted loops and the shortest loop.
#include "stage/clip_window.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaron {
namespace {

TEST(ClipWindowTest, Cases) {
    struct Case {
        double duration, start, end;
        int bars;
        std::optional<double> secondsPerBar;
        double expectStart, expectEnd;
    };
    const std::vector<Case> cases{
        {0, 0.2, 0.8, 0, std::nullopt, 0, 0},  // no length yet
        {-3, 0.2, 0.8, 0, std::nullopt, 0, 0},
        {10, 0.2, 0.8, 0, std::nullopt, 2, 8},
        {10, 0.8, 0.2, 0, std::nullopt, 8.0, 8.1},  // end before start: the shortest loop at the start
        {5, 0.99, 1, 0, std::nullopt, 4.9, 5.0},    // the shortest loop moved back from the end
        {10, -0.5, 1.5, 0, std::nullopt, 0, 10},    // fractions held within 0…1
        {20, 0.9, 1, 4, 2.0, 12, 20},               // 4 bars of 2 s moved earlier to fit
        {20, 0.1, 1, 4, 2.0, 2, 10},                // 4 bars from the start, whatever the end
        {20, 0.9, 1, 4, 8.0, 0, 20},                // a 32 s loop on a 20 s video
        {20, 0.25, 0.5, 2, std::nullopt, 5, 10},    // no bar length: start…end
        {20, 0.25, 0.5, 2, 0.0, 5, 10},
        {0.05, 0, 1, 0, std::nullopt, 0, 0.05},  // a video shorter than the shortest loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "D " << c.duration << " start " << c.start << " end " << c.end << " bars " << c.bars);
        ClipSettings clip;
        clip.start = c.start;
        clip.end = c.end;
        clip.bars = c.bars;
        const ClipWindow window = clipWindow(clip, c.duration, c.secondsPerBar);
        EXPECT_NEAR(window.start, c.expectStart, 1e-9);
        EXPECT_NEAR(window.end, c.expectEnd, 1e-9);
    }
}

}  // namespace
}  // namespace tessaron
