// The stones behind the ripple effect: every hit of the music throws a stone into the picture, and the
// "fx_ripple" shader turns each stone's age and strength into a spreading, fading ring. One motion per
// ripple card remembers the six newest stones and hands them to the card's uniform block.
//
// Used on the thread that renders the frame; each renderer keeps its own motions.
#pragma once

#include <array>
#include <vector>

namespace tessaron {

struct Ripple {
    class Motion;
};

class Ripple::Motion {
public:
    struct Stone {
        double start = 0;     // engine clock (seconds) when the stone fell
        double strength = 0;  // 0…1
    };

    static constexpr int kMaxStones = 6;

    // Advances to this frame: a rise of the hit pulse (`hit`, 0…1) above 0.08 since the last frame throws
    // a stone of strength min(rise × 1.4, 1), keeping the six newest; stones older than 3 × `life`
    // seconds at clock `now` are forgotten.
    void update(double now, double hit, double life);

    // Three groups of four floats holding six (age, strength) pairs, oldest stone first; a pair without
    // a stone reads (−1, 0). They go into colourA, colourB and colourC of the card's uniform block.
    std::array<std::array<float, 4>, 3> packed(double now) const;

    const std::vector<Stone>& stones() const { return m_stones; }
    double lastHit() const { return m_lastHit; }

private:
    std::vector<Stone> m_stones;  // oldest first
    double m_lastHit = 0;
};

}  // namespace tessaron
