// The colony: round colonies that grow on the stage. Each hard hit of the song seeds a spot near the
// card's point; every spot widens as the song's energy grows after its birth and is drawn as a ring of
// beads with a sparser scatter inside; where two spots meet, each ring stops at the other's edge. Near
// the end of the song the spots empty from their centres outwards.
//
// The grower keeps its spots and only adds the hard strikes that became due since the last frame; it
// starts again from the first strike when its key changes or time goes back. Any thread, one grower per
// card.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "audio/song_analysis.h"
#include "stage/beads.h"

namespace tessaron::Colony {

constexpr int kMaxSpots = 40;

// What a frame hands the colony.
struct Inputs {
    std::array<double, 2> point{0.5, 0.5};          // the card's point, 0…1 each, y 0 at the top
    std::function<double(double)> energy;           // the card's growth at a time, 0…1
    double now = 0;                                 // the growth time (song seconds, or the engine clock)
    std::span<const SongAnalysis::Strike> strikes;  // in time order
    double progress = 0;                            // through the song, 0…1
    std::int64_t seed = 0;
    double spread = 0.5;  // how far from the point spots are seeded, 0…1
    double size = 0.5;    // how large spots grow, 0…1
    double rim = 0.5;     // how heavy the rings' beads are, 0…1
    double tremor = 0;    // the card's amount, 0…1
    double breath = 0;    // the beat pulse
    double flutter = 0;   // the high pulse
    double hit = 0;       // the hit pulse
    double time = 0;      // the card's motion time
    double aspect = 1;
    std::size_t curve = 0;  // the card's growth choice, compared only
};

struct Spot {
    std::array<double, 2> centre{};  // stage units
    double birth = 0;                // the energy at its strike, 0…1
    double rate = 0;                 // growth rate, 0.4…0.6
    double maxRadius = 0;
    std::int64_t seed = 0;  // its hash base
    double time = 0;        // its strike's time
};

class Grower {
public:
    struct Key {
        std::array<double, 2> centre{};
        double spread = 0;
        double size = 0;
        std::int64_t seed = 0;
        std::size_t curve = 0;
        std::size_t strikes = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Keeps the spots in step with the inputs: rebuilt from the first strike on a new key or when `now`
    // went back, else extended by the hard strikes (strength 0.6 or more, 2 s apart) due by `now`.
    void prepare(const Inputs& in);

    const std::vector<Spot>& spots() const { return m_spots; }
    Beads::Writer& writer() { return m_writer; }

private:
    std::optional<Key> m_key;
    std::vector<Spot> m_spots;
    std::vector<SongAnalysis::Strike> m_hard;
    std::size_t m_next = 0;
    double m_lastTime = -1e9;
    double m_grownTo = -INFINITY;
    Beads::Writer m_writer{48'000};
};

// Clears `writer` and writes this frame's beads of `spots`: each spot's ring (at least 12 dots, skipped
// where another spot covers it) and its inner scatter; answers the count.
int writeBeads(const std::vector<Spot>& spots, const Inputs& in, Beads::Writer& writer);

}  // namespace tessaron::Colony
