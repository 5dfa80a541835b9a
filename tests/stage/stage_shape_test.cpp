// The shapes' aspects and rectangles, and the largest rectangle of an aspect in an area.
#include "stage/stage_shape.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaron {
namespace {

// Compares within 1e-9 because fitted sides and offsets come from ratios such as 16/9, which a
// double can't hold exactly. A failure is reported at these lines, so callers set a trace to tell
// which case it was.
void expectRect(const StageRect& actual, const StageRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(StageShape, RectangleOfEachShapeInAnArea) {
    struct Case {
        StageShape shape;
        StageRect area;
        StageRect expected;
    };
    // Spare room is split evenly and added to the area's origin: the last row fits a 100 by 100
    // square into 200 by 100, so x is -40 + (200 - 100) / 2 = 10.
    const Case cases[] = {
        {StageShape::wide, {0, 0, 1600, 1600}, {0, 350, 1600, 900}},
        {StageShape::tall, {0, 0, 1600, 1600}, {350, 0, 900, 1600}},
        {StageShape::window, {10, 20, 300, 70}, {10, 20, 300, 70}},
        {StageShape::square, {0, 0, 0, 500}, {0, 0, 0, 500}},
        {StageShape::classic, {100, 50, 800, 600}, {100, 50, 800, 600}},  // the area's own aspect
        {StageShape::post, {0, 0, 1000, 1000}, {100, 0, 800, 1000}},
        {StageShape::square, {-40, 10, 200, 100}, {10, 10, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.shape));
        expectRect(rect(c.shape, c.area), c.expected);
    }
    // With no aspect of its own, this shape takes the whole area, as its row above expects.
    EXPECT_FALSE(aspect(StageShape::window));
    EXPECT_DOUBLE_EQ(*aspect(StageShape::wide), 16.0 / 9.0);
}

TEST(StageShape, AspectFitCentresTheLargestRectangle) {
    struct Case {
        double aspect;
        StageRect area;
        StageRect expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN aspects give the area back unchanged. NaN needs its own row because
    // it compares false with everything, so a test for aspect <= 0 alone would miss it.
    const Case cases[] = {
        {16.0 / 9.0, {0, 0, 1920, 1200}, {0, 60, 1920, 1080}},
        {1.0, {0, 0, 1920, 1200}, {360, 0, 1200, 1200}},
        {0, {5, 5, 1920, 1200}, {5, 5, 1920, 1200}},
        {-1, {0, 0, 40, 30}, {0, 0, 40, 30}},
        {nan, {0, 0, 40, 30}, {0, 0, 40, 30}},
        {16.0 / 9.0, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},  // the area's own aspect
        {2.0, {0, 0, 0, 100}, {0, 0, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        expectRect(aspectFit(c.aspect, c.area), c.expected);
    }
}

TEST(StageShape, RawNames) {
    EXPECT_EQ(enumFromName<StageShape>("post"), StageShape::post);
    // Names match by exact case, and an empty name gives no shape.
    for (const char* name : {"Post", "portrait", ""}) EXPECT_FALSE(enumFromName<StageShape>(name)) << name;
}

}  // namespace
}  // namespace tessaron
