/*
 * Reads two system clocks as seconds in a double. A replacement function, while set, stands in for
 * the monotonic clock only; the wall clock ignores it.
 */
#include "platform/core/clock.h"

#include <time.h>

namespace tessaron {
namespace {
// The local static is built on first use, so the clock works during static initialisation too.
std::function<double()>& testClock() {
    static std::function<double()> clock;
    return clock;
}
}  // namespace

double hostSeconds() {
    if (auto& fake = testClock()) return fake();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double referenceSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    constexpr double kReferenceEpoch = 978307200.0;  // 2001-01-01T00:00:00Z in Unix seconds
    return double(ts.tv_sec) - kReferenceEpoch + double(ts.tv_nsec) * 1e-9;
}

void setHostClockForTesting(std::function<double()> clock) { testClock() = std::move(clock); }

}  // namespace tessaron
