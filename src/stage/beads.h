// What the bead-drawn grown effects (mycelium, colony, flock, frost) share: the writer their beads go
// into, and the two deterministic random sources every random choice of theirs comes from.
//
// A bead is 8 floats: x, y, radius (stage units: origin at the stage's centre, one unit the stage height,
// y upwards), glow (0…1), style (0 a bead, 1 a spore, 2 a bead of a root), opacity (0…1), and the rest
// position (x, y) it would have without the frame's motion. Pure functions and plain values; any thread.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron::Beads {

constexpr int kMaxBeads = 12'000;  // beads a card writes per frame, at most
constexpr int kBeadFloats = 8;

// Beads in order, 8 floats each. Its storage is kept across frames.
struct Writer {
    std::vector<float> floats;
    int count = 0;

    Writer() = default;
    explicit Writer(std::size_t reserveFloats) { floats.reserve(reserveFloats); }

    // Empties the list, keeping its storage.
    void clear() {
        floats.clear();
        count = 0;
    }
    bool full() const { return count >= kMaxBeads; }
    // Appends one bead; false (and nothing written) once 12,000 are written.
    bool add(double x, double y, double radius, double glow, double style, double opacity, double restX,
             double restY);
};

}  // namespace tessaron::Beads

namespace tessaron {

// A hash of the low 32 bits of n to 0…1 (the same for n and n + 2³²).
double unitHash(std::int64_t n);

// Smooth noise of time t, −1…1, continuous across whole t: a smoothstep between the hashes of floor(t)
// and floor(t) + 1 of the seed.
double valueNoise(std::int64_t seed, double t);

}  // namespace tessaron
