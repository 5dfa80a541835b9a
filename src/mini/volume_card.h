// The readout's volume card: "Volume" with the percentage in dot digits over a row of twenty dots lit up
// to the volume, on black, while the volume changes. Every length is a multiple of the scale `k`; it
// draws only through the painter it is handed. Main thread.
#pragma once

#include <imgui.h>

#include <string>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct VolumeCard {
    static constexpr int kDots = 20;

    double volume = 0;  // 0…1
    double k = 1;

    // The whole number nearest to volume × 100 (halves away from zero), as text: "0" … "100".
    std::string percentText() const;
    // Dots lit: dot i when the volume is above 0 and i ÷ 19 ≤ volume + 0.0001.
    int litDots() const;
    // "Volume 13 percent".
    std::string accessibilityLabel() const;

    // Draws the card over min…max (points), on black, in `theme`'s colours.
    void draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const;
};

}  // namespace tessaron
