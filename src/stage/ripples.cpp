/*
 * Turns upward jumps of the hit pulse into stones and lays out their ages for the shader. `update`
 * has to run before `packed` with the same clock, so that expired stones are gone.
 */
#include "stage/ripples.h"

#include <algorithm>

namespace tessaron {

using Motion = Ripple::Motion;

void Ripple::Motion::update(double now, double hit, double life) {
    const double rise = std::max(hit - m_lastHit, 0.0);
    // Stored on a falling pulse too, so the next rise is measured from the low point.
    m_lastHit = hit;
    if (rise > 0.08) {
        m_stones.push_back(Motion::Stone{now, std::min(rise * 1.4, 1.0)});
        if (m_stones.size() > static_cast<std::size_t>(kMaxStones)) {
            m_stones.erase(m_stones.begin(), m_stones.end() - kMaxStones);
        }
    }
    std::erase_if(m_stones, [&](const Motion::Stone& stone) { return now - stone.start > 3 * life; });
}

std::array<std::array<float, 4>, 3> Ripple::Motion::packed(double now) const {
    std::array<std::array<float, 4>, 3> groups;
    groups.fill({-1, 0, -1, 0});
    const std::size_t count = std::min(m_stones.size(), static_cast<std::size_t>(kMaxStones));
    for (std::size_t k = 0; k < count; ++k) {
        auto& group = groups[k / 2];
        // Stone 3, for example, fills the last two floats of group 1.
        const std::size_t half = (k % 2) * 2;
        group[half] = static_cast<float>(now - m_stones[k].start);
        group[half + 1] = static_cast<float>(m_stones[k].strength);
    }
    return groups;
}

}  // namespace tessaron
