// The colour a gradient's stops give at a distance along it, for the painter's gradient fills.
#pragma once

#include <vector>

#include "kit/painter.h"

namespace tessaron {

// The colour of `stops` (by increasing distance) at distance `d`: the first colour before the first
// stop, the last after the last, mixed in between.
inline RGBA gradientColour(const std::vector<Painter::GradientStop>& stops, float d) {
    if (d <= stops.front().at) return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (d > stops[i].at) continue;
        const Painter::GradientStop& a = stops[i - 1];
        const Painter::GradientStop& b = stops[i];
        const double t = b.at > a.at ? (d - a.at) / (b.at - a.at) : 1;
        return {a.colour.rgb.movedTowards(b.colour.rgb, t),
                a.colour.opacity + (b.colour.opacity - a.colour.opacity) * t};
    }
    return stops.back().colour;
}

}  // namespace tessaron
