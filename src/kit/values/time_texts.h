// The two text formats of times and running numbers shown across the application: song times as m:ss and
// positions and counts as two-digit numbers. Pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace tessaron {

// Seconds as minutes, a colon and two-digit seconds, rounded down ("1:01" for 61.5). Minutes are neither
// padded nor limited, so an hour and two minutes is "62:00". Negative or non-finite seconds give "0:00";
// seconds past the 64-bit range read as the largest whole second it holds.
std::string clockText(double seconds);

// A whole number with at least two digits: "07", "10", "123".
std::string twoDigits(std::int64_t n);

}  // namespace tessaron
