/*
 * Tables of values near ties, and inputs an int cannot hold, pin down how doubles become whole
 * numbers, tenths and bounded ints.
 */
#include "platform/core/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaron {

TEST(Rounding, HalvesGoAwayFromZero) {
    struct Case {
        double value, whole, tenths;
    };
    // 0.15, 0.35 and 12.45 are stored slightly below the decimal tie, yet must still give 0.2, 0.4
    // and 12.5.
    const Case cases[] = {
        {2.5, 3, 2.5},  {-2.5, -3, -2.5}, {0.5, 1, 0.5},     {-0.5, -1, -0.5},
        {1.49, 1, 1.5}, {0.25, 0, 0.3},   {-0.25, -0, -0.3}, {0.15, 0, 0.2},
        {0.35, 0, 0.4}, {0.04, 0, 0.0},   {12.45, 12, 12.5}, {-0.05, -0, -0.1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfAway(c.value), c.whole) << c.value;
        EXPECT_DOUBLE_EQ(roundToTenths(c.value), c.tenths) << c.value;
    }
    // NaN compares unequal even to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(roundToTenths(NAN)));
}

TEST(Rounding, ClampToIntNeverConvertsOutOfRange) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(clampToInt(NAN, 0, 8), 0);
    EXPECT_EQ(clampToInt(inf, 0, 8), 8);
    EXPECT_EQ(clampToInt(-inf, 0, 8), 0);
    EXPECT_EQ(clampToInt(1e308, -5, 5), 5);
    EXPECT_EQ(clampToInt(3.9, 0, 8), 3);
    // Cuts toward zero: flooring would give -4.
    EXPECT_EQ(clampToInt(-3.9, -8, 8), -3);
}

}  // namespace tessaron
