// Rounding as the stage shows numbers: halves go away from zero (2.5 → 3, −2.5 → −3, 0.25 → 0.3 in
// tenths), and the only way a double becomes an int, clamped and safe for NaN and infinities.
#pragma once

namespace tessaron {

// The nearest whole number, halves away from zero. NaN and infinities come back unchanged.
double roundHalfAway(double value);

// The nearest tenth, halves away from zero (judged on the decimal value as written, so 0.15 → 0.2).
double roundToTenths(double value);

// `value` as an int clamped to lo … hi; NaN gives lo. The double is never converted while out of range.
// The fraction is cut toward zero (use roundHalfAway or floor first for another rule).
int clampToInt(double value, int lo, int hi);

}  // namespace tessaron
