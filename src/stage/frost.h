// The frost: ice ferns that grow in from the edges of the stage towards the card's point. A few trunk
// ferns start at once and every hard hit of the song adds another from a new place on the edge. Each fern
// is a straight row of beads with side barbs and, with a fine setting, small barbs on the barbs. Ferns
// grow with the song's energy, shrink back when the sound turns bright, shiver sideways on hits and
// glint with the high band.
//
// The grower keeps its ferns and only adds the hard strikes that became due since the last frame; it
// starts again when its key changes or time goes back. Any thread, one grower per card.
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

namespace tessaron::Frost {

constexpr int kMaxSideFerns = 16;

// The shiver of one frost card: kicked by rising hits, dying away.
struct Motion {
    double lastHit = 0;  // the hit pulse of the previous frame
    double shiver = 0;   // ≥ 0

    // One frame: `step` the card's rate × the frame step (seconds, used up to 0.05), `hit` the hit pulse,
    // `amount` the card's amount.
    void update(double step, double hit, double amount);
};

struct Inputs {
    std::array<double, 2> point{0.5, 0.5};  // the card's point, 0…1 each, y 0 at the top
    std::function<double(double)> energy;   // the card's growth at a time, 0…1
    double now = 0;                         // the growth time
    std::span<const SongAnalysis::Strike> strikes;
    std::int64_t seed = 0;
    int ferns = 6;       // trunk ferns, from Ferns
    double reach = 0.5;  // 0…1
    double fine = 0.5;   // 0…1
    double tremor = 0;   // the card's amount
    double sun = 0;      // the sun of the card's band
    double flutter = 0;  // the high pulse
    double time = 0;     // the card's motion time
    double aspect = 1;
    double shiver = 0;  // from the motion
    std::size_t curve = 0;
};

struct Fern {
    std::array<double, 2> origin{};  // on the stage's edge
    double heading = 0;              // radians
    double length = 0;               // full length
    double birth = 0;                // the energy from which it grows
    double rate = 0;                 // growth per unit of energy
    std::int64_t seed = 0;
};

// The point at u (0…2 × (aspect + 1)) of the stage's edge, walked clockwise from the top-left corner.
std::array<double, 2> edgeAt(double u, double aspect);

class Grower {
public:
    struct Key {
        std::array<double, 2> point{};
        int ferns = 0;
        double reach = 0;
        std::int64_t seed = 0;
        std::size_t curve = 0;
        std::size_t strikes = 0;
        double aspect = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Keeps the ferns in step with the inputs: rebuilt (the trunks) on a new key or when `now` went back,
    // else extended by a side fern for each hard strike (0.6 or more, 3 s apart, at most 16) due by `now`.
    void prepare(const Inputs& in);

    const std::vector<Fern>& ferns() const { return m_ferns; }
    int trunks() const { return m_trunks; }
    Beads::Writer& writer() { return m_writer; }

private:
    std::optional<Key> m_key;
    std::vector<Fern> m_ferns;
    int m_trunks = 0;
    std::vector<SongAnalysis::Strike> m_hard;
    std::size_t m_next = 0;
    double m_lastTime = -1e9;
    double m_grownTo = -INFINITY;
    Beads::Writer m_writer{64'000};
};

// Clears `writer` and writes this frame's beads of `ferns`: trunks, barbs and sub-barbs, melted by the
// sun, wiggled by the shiver, glinting with the high band; answers the count.
int writeBeads(const std::vector<Fern>& ferns, const Inputs& in, Beads::Writer& writer);

}  // namespace tessaron::Frost
