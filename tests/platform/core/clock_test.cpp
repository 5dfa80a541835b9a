/*
 * Checks that host time does not run backwards, and that a fixed clock can replace it and be taken
 * out again.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

namespace tessaron {

TEST(HostClock, IsMonotonicAndFakeable) {
    double a = hostSeconds();
    double b = hostSeconds();
    EXPECT_GE(b, a);
    setHostClockForTesting([] { return 42.5; });
    EXPECT_EQ(hostSeconds(), 42.5);
    setHostClockForTesting({});
    EXPECT_GE(hostSeconds(), b);
}

}  // namespace tessaron
