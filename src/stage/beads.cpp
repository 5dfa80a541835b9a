#include "stage/beads.h"

#include <cmath>

namespace tessaron {

namespace Beads {

bool Writer::add(double x, double y, double radius, double glow, double style, double opacity, double restX,
                 double restY) {
    if (full()) return false;
    for (double v : {x, y, radius, glow, style, opacity, restX, restY})
        floats.push_back(static_cast<float>(v));
    ++count;
    return true;
}

}  // namespace Beads

double unitHash(std::int64_t n) {
    // Unsigned 32-bit arithmetic: wrapping multiplication and logical shifts keep the result in 0…1.
    std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n));
    h = h * 374761393u + 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h & 0xFFFFFFu) ^ (h >> 16)) / 16777215.0;
}

double valueNoise(std::int64_t seed, double t) {
    const double whole = std::floor(t);
    // Far outside any song's time a whole number no longer fits; such times all read as one step.
    const std::int64_t i =
        std::isfinite(whole) && std::abs(whole) < 9e15 ? static_cast<std::int64_t>(whole) : 0;
    const std::int64_t n =
        static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) * 7919u + static_cast<std::uint64_t>(i));
    const double a = 2 * unitHash(n) - 1;
    const double b = 2 * unitHash(n + 1) - 1;
    const double f = t - whole;
    const double s = f * f * (3 - 2 * f);
    return a + s * (b - a);
}

}  // namespace tessaron
