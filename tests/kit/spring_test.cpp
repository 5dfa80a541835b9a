// Critically damped springs: no overshoot, close by the end of their response, no jump on retarget; and
// springs of other damping fractions: the overshoot the fraction gives, exact steps, no jump either.
#include "kit/spring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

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

// The peak of a step from rest on a spring of damping ζ below 1 lies e^(−πζ/√(1 − ζ²)) past the target;
// above 1 and at 1 there is none, and the more damping the later the arrival.
TEST(Spring, DampingFractionsOvershootAsTheyShould) {
    struct Case {
        double damping;
        double overshoot;  // of a step of 1
    };
    for (const Case& c :
         {Case{0.86, std::exp(-std::numbers::pi * 0.86 / std::sqrt(1 - 0.86 * 0.86))},
          Case{0.5, std::exp(-std::numbers::pi * 0.5 / std::sqrt(0.75))}, Case{1, 0}, Case{1.5, 0}}) {
        SCOPED_TRACE(c.damping);
        Animated value(0);
        value.animate(1, Spring{0.55, c.damping});
        double peak = 0;
        for (int i = 0; i < 600; ++i) {
            value.step(1.0 / 600);
            peak = std::max(peak, value.value());
        }
        if (c.overshoot > 0)
            EXPECT_NEAR(peak - 1, c.overshoot, 1e-4);
        else
            EXPECT_LE(peak, 1.0);
        for (int i = 0; i < 600; ++i) value.step(1.0 / 60);
        EXPECT_EQ(value.value(), 1.0);
        EXPECT_FALSE(value.moving());
    }
    // Halfway through the response, more damping has come less far.
    auto at = [](double damping) {
        Animated value(0);
        value.animate(1, Spring{0.55, damping});
        value.step(0.275);
        return value.value();
    };
    EXPECT_GT(at(0.86), at(1));
    EXPECT_GT(at(1), at(1.5));
    // No damping, or a non-number, is the critically damped default.
    EXPECT_EQ(at(0), at(1));
    EXPECT_EQ(at(std::nan("")), at(1));
}

TEST(Spring, DampedStepsAreExactAndRetargetWithoutAJump) {
    for (double damping : {0.86, 1.7}) {
        SCOPED_TRACE(damping);
        Animated fine(0), coarse(0);
        fine.animate(10, Spring{0.55, damping});
        coarse.animate(10, Spring{0.55, damping});
        for (int i = 0; i < 50; ++i) fine.step(0.001);
        coarse.step(0.05);
        EXPECT_NEAR(fine.value(), coarse.value(), 1e-9);
        EXPECT_NEAR(fine.velocity(), coarse.velocity(), 1e-7);
        const double at = fine.value(), speed = fine.velocity();
        fine.animate(-10, Spring{0.55, damping});
        fine.step(1.0 / 2400);
        EXPECT_NEAR(fine.value(), at + speed / 2400, std::fabs(speed) / 2400 * 0.05);
    }
}

}  // namespace
}  // namespace tessaron
