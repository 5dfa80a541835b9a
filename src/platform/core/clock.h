// The host clock: one monotonic time base, in seconds, for capture stamps, readings, timers and the
// song clock. Tests may replace it with a clock of their own.
#pragma once

#include <functional>

namespace tessaron {

// Seconds on the monotonic clock (CLOCK_MONOTONIC), or on the test clock while one is set. Any thread.
double hostSeconds();

// Wall-clock seconds since the reference date, 1 January 2001 00:00:00 UTC: the time base of the live
// engine's stamps. Any thread.
double referenceSeconds();

// Replaces the host clock until reset with an empty function. Tests only; not thread-safe against
// concurrent readers, so set it before starting threads.
void setHostClockForTesting(std::function<double()> clock);

}  // namespace tessaron
