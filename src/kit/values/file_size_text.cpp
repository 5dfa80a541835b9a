/*
 * Turns a byte count into short text by dividing by 1,000 until the value, rounded to its unit's
 * decimals, is below 1,000 or the last unit is reached.
 */
#include "kit/values/file_size_text.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace tessaron {

std::string fileSizeText(std::int64_t bytes) {
    if (bytes < 1000) {
        const std::int64_t n = bytes < 0 ? 0 : bytes;
        return std::to_string(n) + (n == 1 ? " byte" : " bytes");
    }
    struct Unit {
        const char* name;
        int decimals;
    };
    static constexpr std::array<Unit, 6> units{
        {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, units[unit].decimals);
        // Tests the value as it will print: 999,600 bytes is 999.6, rounds to 1000, and so becomes
        // "1.0 MB".
        if (std::round(value * scale) / scale < 1000) break;
        value /= 1000;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", units[unit].decimals, value, units[unit].name);
    return text;
}

}  // namespace tessaron
