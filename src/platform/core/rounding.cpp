#include "platform/core/rounding.h"

#include <cmath>

namespace tessaron {

double roundHalfAway(double value) { return std::round(value); }

double roundToTenths(double value) {
    if (!std::isfinite(value)) return value;
    // value × 10 can land a hair below the half it means (0.15 × 10 = 1.4999999999999998); a nudge of
    // a few units in the last place toward away-from-zero rounds such halves as the decimal reads.
    double scaled = value * 10.0;
    double nudged = std::nextafter(std::nextafter(scaled, scaled < 0 ? -INFINITY : INFINITY),
                                   scaled < 0 ? -INFINITY : INFINITY);
    return std::round(nudged) / 10.0;
}

int clampToInt(double value, int lo, int hi) {
    if (std::isnan(value) || value <= lo) return lo;
    if (value >= hi) return hi;
    return static_cast<int>(value);
}

}  // namespace tessaron
