// The frame of the moment as the live engine hands it to every effect, once per drawn frame: the level
// of each pulse, the same levels as felt each way, and the beats counted so far. A plain value; the
// stage's live engine fills it (as LiveEngine::Frame) and adds what its renderer needs.
#pragma once

#include <vector>

#include "model/layer_enums.h"

namespace tessaron {

struct LiveFrame {
    std::vector<double> pulses;             // one level 0 … 1 per Pulse, indexed by its number
    std::vector<std::vector<double>> felt;  // per Feel (by number), the five pulse levels felt that way
    double beats = 0;                       // beats counted so far, with their fraction

    // felt[feel][pulse] when present, else pulses[pulse] when present, else 0. Never fails.
    double level(Pulse pulse, Feel feel) const;
};

}  // namespace tessaron
