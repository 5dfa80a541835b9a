// Song times as m:ss and counts as two-digit numbers.
#include "kit/values/time_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaron {
namespace {

// Fractions are dropped, not rounded: 59.9 stays "0:59". There is no hours field, so 3725 seconds
// are 62 minutes and 5 seconds.
TEST(TimeTexts, ClockTextRoundsDownAndNeverPadsMinutes) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0:00"},  {0.4, "0:00"},  {9.99, "0:09"}, {59.9, "0:59"},
                 {60, "1:00"}, {61.5, "1:01"}, {600, "10:00"}, {3725, "62:05"}};
    for (const auto& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

// An infinite time counts as no time, unlike a huge finite one, which is capped.
TEST(TimeTexts, ClockTextOfNoTimeIsZero) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (double s : {-0.5, -inf, inf, std::nan("")}) EXPECT_EQ(clockText(s), "0:00") << s;
}

// Both inputs exceed 2^63 - 1, about 9.22e18, and converting such a double to a 64-bit integer is
// undefined, so the cap has to come before the conversion.
TEST(TimeTexts, ClockTextPastTheWholeSecondRangeStaysReadable) {
    // 2^63 - 1 seconds: 153722867280912930 minutes and 7 seconds.
    EXPECT_EQ(clockText(1e19), "153722867280912930:07");
    EXPECT_EQ(clockText(std::numeric_limits<double>::max()), "153722867280912930:07");
}

// Two digits are a minimum: 123 is not cut.
TEST(TimeTexts, TwoDigitsPadsSingleDigits) {
    const struct {
        std::int64_t n;
        const char* text;
    } cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {123, "123"}};
    for (const auto& c : cases) EXPECT_EQ(twoDigits(c.n), c.text) << c.n;
}

}  // namespace
}  // namespace tessaron
