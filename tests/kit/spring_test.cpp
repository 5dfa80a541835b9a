// Critically damped springs: no overshoot, close by the end of their response, no jump on retarget.
#include "kit/spring.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaron {
namespace {

TEST(Spring, TapSpringArrivesWithoutOvershoot) {
    Animated value(0);
    value.animate(1, Animation::tapSpring);
    double previous = 0;
    for (double t = 0; t < 0.14 - 1e-9; t += 0.001) {
        value.step(0.001);
        EXPECT_LE(value.value(), 1.0);
        EXPECT_GE(value.value(), previous);
        previous = value.value();
    }
    EXPECT_LT(1 - value.value(), 0.02);
    EXPECT_GT(1 - value.value(), 0.0);
    for (int i = 0; i < 120; ++i) value.step(1.0 / 60);
    EXPECT_EQ(value.value(), 1.0);
    EXPECT_FALSE(value.moving());
}

TEST(Spring, StepsDoNotDependOnTheFrameRate) {
    Animated fine(0), coarse(0);
    fine.animate(10, Animation::uiSpring);
    coarse.animate(10, Animation::uiSpring);
    for (int i = 0; i < 100; ++i) fine.step(0.001);
    coarse.step(0.1);
    EXPECT_NEAR(fine.value(), coarse.value(), 1e-9);
    EXPECT_NEAR(fine.velocity(), coarse.velocity(), 1e-7);
}

TEST(Spring, RetargetingKeepsPositionAndVelocity) {
    Animated value(0);
    value.animate(1, Animation::uiSpring);
    for (int i = 0; i < 5; ++i) value.step(1.0 / 60);
    const double at = value.value(), speed = value.velocity();
    value.animate(-1, Animation::uiSpring);
    EXPECT_EQ(value.value(), at);
    EXPECT_EQ(value.velocity(), speed);
    value.step(1.0 / 240);
    EXPECT_NEAR(value.value(), at, std::fabs(speed) / 240 * 1.01);  // carries on, no jump
    EXPECT_GT(value.value(), at);                                   // still moving up at first
}

TEST(Spring, JumpsAndOddInput) {
    Animated value(3);
    value.animate(5, Animation::tapSpring);
    value.jump(7);
    EXPECT_EQ(value.value(), 7);
    EXPECT_FALSE(value.moving());
    value.animate(8, Spring{0});  // no response: there at once
    EXPECT_EQ(value.value(), 8);
    value.animate(9, Animation::tapSpring);
    value.step(-1);
    value.step(std::nan(""));
    EXPECT_EQ(value.value(), 8);
    value.animate(std::nan(""), Animation::tapSpring);  // a non-number is taken as it stands
    EXPECT_TRUE(std::isnan(value.value()));
}

}  // namespace
}  // namespace tessaron
