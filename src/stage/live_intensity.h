// The Live mode as a renderer is given it, a plain value that an export request copies without the
// renderer's passes.
#pragma once

namespace tessaron {

// When `on`, every card's amount is scaled by `intensity` (0…1); when off, the intensity does nothing.
struct LiveIntensity {
    bool on = false;
    double intensity = 1.0;
    friend bool operator==(const LiveIntensity&, const LiveIntensity&) = default;
};

}  // namespace tessaron
