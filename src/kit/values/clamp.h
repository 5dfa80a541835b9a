// Small numeric helpers shared by the kit's values and views. Any thread.
#pragma once

namespace tessaron {

// `value` limited to 0…1; NaN gives 0.
constexpr double clamp01(double value) {
    if (!(value > 0)) return 0;  // also NaN
    return value < 1 ? value : 1;
}

}  // namespace tessaron
