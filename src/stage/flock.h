// The flock: a murmuration of birds round the card's point. Birds appear as the song grows, drift along
// smooth noise paths, pull together when the low band is loud, burst outwards on hits and settle along
// the bottom of the stage as the song ends. The birds keep no state: the same seed, time and inputs
// always give the same flock; only the scatter spring lives between frames. Any thread.
#pragma once

#include <array>
#include <cstdint>

#include "stage/beads.h"

namespace tessaron::Flock {

// The scatter spring of one flock card: kicked by rising hits, pulled back to rest.
struct Motion {
    double lastHit = 0;  // the hit pulse of the previous frame
    double scatter = 0;  // how far the birds are thrown outwards, ≥ 0
    double rate = 0;     // the scatter's speed

    // One frame: `step` the card's rate × the frame step (seconds, used up to 0.05), `hit` the hit pulse,
    // `amount` the card's amount.
    void update(double step, double hit, double amount);
};

struct Inputs {
    std::array<double, 2> point{0.5, 0.5};  // the card's point, 0…1 each, y 0 at the top
    double grown = 0;                       // 0…1
    double progress = 0;                    // through the song, 0…1
    std::int64_t seed = 0;
    int birds = 660;      // from Count, 100…1500
    double spread = 0.5;  // 0…1
    double flight = 0.4;  // 0…1
    double tremor = 0;    // the card's amount
    double low = 0;       // the low pulse felt as float
    double scatter = 0;   // from the motion
    double flutter = 0;   // the high pulse
    double time = 0;      // the card's motion time
    double aspect = 1;
};

// Clears `writer` and writes the birds; answers their number.
int writeBeads(const Inputs& in, Beads::Writer& writer);

}  // namespace tessaron::Flock
