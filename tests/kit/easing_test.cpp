// Timed curves: the usual Bézier values, their ends, and a value moving on one.
#include "kit/easing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaron {
namespace {

TEST(Easing, CurvesMatchTheUsualBeziers) {
    const struct {
        Ease curve;
        double t, progress;
    } cases[] = {
        {Ease::linear, 0.3, 0.3},    {Ease::easeIn, 0.5, 0.3154}, {Ease::easeOut, 0.5, 0.6846},
        {Ease::easeInOut, 0.5, 0.5}, {Ease::easeIn, 0, 0},        {Ease::easeOut, 1, 1},
        {Ease::easeOut, 2, 1},       {Ease::easeIn, -1, 0},       {Ease::easeOut, std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(eased(c.curve, c.t), c.progress, 2e-4) << static_cast<int>(c.curve) << " at " << c.t;
}

TEST(Easing, AValueArrivesOnTimeAndRetargetsFromWhereItIs) {
    Eased value(0);
    value.animate(1, Ease::linear, 0.2);
    value.step(0.05);
    EXPECT_NEAR(value.value(), 0.25, 1e-12);
    value.animate(0, Ease::linear, 0.1);  // back from 0.25
    value.step(0.05);
    EXPECT_NEAR(value.value(), 0.125, 1e-12);
    value.step(0.06);
    EXPECT_EQ(value.value(), 0);
    EXPECT_FALSE(value.moving());
    value.animate(3, Ease::easeOut, 0);  // no time: at once
    EXPECT_EQ(value.value(), 3);
}

}  // namespace
}  // namespace tessaron
