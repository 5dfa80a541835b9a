// The mycelium: a fan of soft threads that grows upwards from a root at the card's point. Threads
// lengthen with the song's energy, hard hits sprout side branches from threads still growing, light
// pulses run out along the threads on every hit, the tree leans and sways with the music, and a thread
// that has finished growing opens a small fan of sprigs at its tip that release floating spores towards
// the end of the song.
//
// The grower keeps its threads and only adds the branches that became due since the last frame; it
// starts again when its key changes or time goes back. Any thread, one grower per card.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "audio/song_analysis.h"
#include "stage/beads.h"

namespace tessaron::Mycelium {

constexpr double kSpacing = 0.014;  // between the points of a thread's path
constexpr int kMaxBranches = 22;

// The light pulses and the lean of one mycelium card.
struct Motion {
    std::vector<std::pair<double, double>> pulses;  // (motion time of a hit, strength 0…1), at most 8
    double lastHit = 0;                             // the hit pulse of the previous frame
    double lean = 0;                                // the tree's sideways lean
    double rate = 0;                                // the lean's speed

    // One frame: `step` the card's rate × the frame step (seconds, used up to 0.05), `time` the card's
    // motion time, `level` its pulse felt as float, `hit` the hit pulse, `amount` the card's amount.
    void update(double step, double time, double level, double hit, double amount);
};

struct Inputs {
    std::array<double, 2> point{0.5, 0.5};  // the card's point, 0…1 each, y 0 at the top
    std::function<double(double)> energy;   // the card's growth at a time, 0…1
    std::size_t curve = 0;
    double now = 0;  // the growth time
    std::span<const SongAnalysis::Strike> strikes;
    double progress = 0;  // through the song, 0…1
    std::int64_t seed = 0;
    int threads = 7;      // from Threads
    double wander = 0.5;  // 0…1
    double reach = 0.6;   // 0…1
    double tremor = 0;    // the card's amount
    double breath = 0;    // the beat pulse
    double flutter = 0;   // the high pulse
    double time = 0;      // the card's motion time
    double aspect = 1;
    std::span<const std::pair<double, double>> pulses;  // from the motion
    double lean = 0;                                    // from the motion
};

// One thread or branch.
struct Segment {
    std::int64_t seed = 0;
    double heading0 = 0;                      // radians; π/2 points up
    std::vector<std::array<double, 2>> path;  // points 0.014 apart from the start, covering maxLength
    double maxLength = 0;
    double birth = 0;   // the energy from which it grows
    double rate = 0;    // length per unit of energy
    double attach = 0;  // distance along the tree from the root to its start

    // The point at distance d along the path (the last point at or beyond its end).
    std::array<double, 2> pointAt(double d) const;
    // The direction of the path at distance d (radians).
    double headingAt(double d) const;
};

// The trunks of a rebuilt tree, fanned round straight up from `root`; odd trunks may twin with the one
// before, the two winding round each other.
std::vector<Segment> makeTrunks(int threads, std::int64_t seed, std::array<double, 2> root, double wander,
                                double reach);

class Grower {
public:
    struct Key {
        std::array<double, 2> root{};
        int threads = 0;
        double wander = 0;
        double reach = 0;
        std::int64_t seed = 0;
        std::size_t curve = 0;
        std::size_t strikes = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Grows the tree to the inputs and writes its beads into out(); answers the count.
    int beads(const Inputs& in);

    // Keeps the tree in step: rebuilt on a new key or when `now` went back, else extended by a branch for
    // each hard strike due by `now` (4 s apart, at most 22, every `every`-th, from threads still growing).
    void prepare(const Inputs& in);

    const std::vector<Segment>& segments() const { return m_segments; }
    int every() const { return m_every; }
    double lastTime() const { return m_lastTime; }
    const std::vector<float>& out() const { return m_out.floats; }

private:
    std::optional<Key> m_key;
    std::vector<Segment> m_segments;
    int m_trunks = 0;
    std::vector<SongAnalysis::Strike> m_hard;
    int m_every = 1;
    std::size_t m_next = 0;
    double m_lastTime = -1e9;
    int m_made = 0;
    double m_grownTo = -INFINITY;
    Beads::Writer m_out{48'000};  // the beads of the last frame, kept across frames
};

// Clears `writer` and writes the beads of `segments`: the root, the threads with their running light and
// lean, sprigs and spores at ripe tips; answers the count.
int writeBeads(const std::vector<Segment>& segments, const Inputs& in, Beads::Writer& writer);

}  // namespace tessaron::Mycelium
