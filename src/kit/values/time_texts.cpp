#include "kit/values/time_texts.h"

#include <cmath>
#include <limits>

namespace tessaron {

std::string clockText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "0:00";
    // 2^63 as a double; anything at or past it does not fit the whole-second count.
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::floor(seconds);
    const std::int64_t t =
        whole >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(whole);
    const std::int64_t minutes = t / 60;
    const std::int64_t rest = t - 60 * minutes;
    return std::to_string(minutes) + (rest <= 9 ? ":0" : ":") + std::to_string(rest);
}

std::string twoDigits(std::int64_t n) { return n > 9 ? std::to_string(n) : "0" + std::to_string(n); }

}  // namespace tessaron
