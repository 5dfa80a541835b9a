// The stamps of a record stream's fragments, from measured times that wander as the server's timing
// replies come late or move: each stamp lies after the one before, a measure that moves on is taken at
// once, and one that falls back is caught up with at half speed; a hole moves the stamps on.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pulse/pulse_record_stream.h"

namespace tessaron {
namespace {

// Fragments of 480 frames at 48 kHz: 10 ms each.
std::vector<double> stamped(const std::vector<double>& measured) {
    FragmentStamps stamps(48000);
    std::vector<double> out;
    for (double m : measured) out.push_back(stamps.stamp(m, 480));
    return out;
}

TEST(FragmentStamps, FollowTheMeasureForwardAndCatchUpWithABackwardOneAtHalfSpeed) {
    struct Case {
        const char* name;
        std::vector<double> measured, expected;
    };
    const Case cases[] = {
        {"steady", {100.00, 100.01, 100.02}, {100.00, 100.01, 100.02}},
        {"sound lost: a jump on", {100.00, 100.01, 100.50, 100.51}, {100.00, 100.01, 100.50, 100.51}},
        // The first fragment stamped late (no timing yet), then the measure a second earlier: the stamps
        // go on by 5 ms a fragment until they meet it.
        {"a second back", {101.00, 100.01, 100.02, 100.03}, {101.00, 101.005, 101.01, 101.015}},
        {"a little back, then met", {100.00, 100.003, 100.02}, {100.00, 100.005, 100.02}},
        {"jitter under half a fragment", {100.00, 100.008, 100.013}, {100.00, 100.008, 100.013}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> got = stamped(c.measured);
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
    }

    // A second back is met after 200 fragments (two seconds of sound), never falling back on the way.
    FragmentStamps stamps(48000);
    double last = stamps.stamp(101, 480);
    int met = -1;
    for (int i = 1; i < 400 && met < 0; ++i) {
        const double measured = 100 + 0.01 * i;
        const double s = stamps.stamp(measured, 480);
        ASSERT_GT(s, last) << i;
        last = s;
        if (s == measured) met = i;
    }
    EXPECT_NEAR(met, 200, 1);
}

TEST(FragmentStamps, AHoleMovesTheStampsOn) {
    FragmentStamps stamps(48000);
    EXPECT_EQ(stamps.stamp(100, 480), 100);
    stamps.skip(4800);  // 100 ms left out
    // Measured only 20 ms on: the sound after the hole still lies at least half a fragment past the hole.
    EXPECT_NEAR(stamps.stamp(100.02, 480), 100.105, 1e-9);
}

}  // namespace
}  // namespace tessaron
