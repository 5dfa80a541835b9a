/*
 * Seeds spots from the song's strikes and turns them into one frame's beads. Grower::prepare fixes
 * a spot's place, rate and greatest radius when its strike comes due, and takes them from the
 * strike and not from the frame that found it. writeBeads keeps no state of its own: it works out
 * the radii afresh from the energy now against the energy at each birth. Call prepare first in a
 * frame, or the beads show the spots of an earlier one.
 */
#include "stage/colony.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron::Colony {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double colonyClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
double colonySmoothstep(double x) { return x * x * (3 - 2 * x); }

}  // namespace

void Grower::prepare(const Inputs& in) {
    // The point becomes stage units about the middle with y upwards: (1, 0) at aspect 1.6 gives
    // (0.8, 0.5).
    const Key key{{in.aspect * (in.point[0] - 0.5), 0.5 - in.point[1]},
                  colonyClamp01(in.spread),
                  colonyClamp01(in.size),
                  in.seed,
                  in.curve,
                  in.strikes.size()};
    // Written as a negation so that a NaN time also starts the list again; an unchanged `now`
    // keeps the spots.
    if (!m_key || !(*m_key == key) || !(in.now >= m_grownTo)) {
        m_key = key;
        m_spots.clear();
        m_hard.clear();
        for (const auto& strike : in.strikes)
            if (strike.strength >= 0.6) m_hard.push_back(strike);
        m_next = 0;
        m_lastTime = -1e9;
    }
    m_grownTo = in.now;

    const double wide = std::max(in.aspect, 1.0);
    while (m_next < m_hard.size() && static_cast<int>(m_spots.size()) < kMaxSpots) {
        const SongAnalysis::Strike strike = m_hard[m_next];
        // Stopping before m_next moves leaves this strike for the frame in which it comes due.
        if (strike.time > in.now) break;
        ++m_next;
        // The gap runs from the last strike that made a spot: strikes at 10, 11.5 and 12.1 s seed
        // at 10 and 12.1.
        if (strike.time - m_lastTime < 2.0) continue;
        m_lastTime = strike.time;
        const std::int64_t n = static_cast<std::int64_t>(m_spots.size()) + key.seed * 1000;
        const double angle = kTwoPi * unitHash(n);
        // The square root spreads spots evenly over the disc's area instead of crowding its
        // middle.
        const double r = (key.spread * 0.5 + 0.08) * std::sqrt(unitHash(n + 1));
        const double e = in.energy ? std::max(in.energy(strike.time), 0.0) : 0.0;
        Spot spot;
        spot.centre = {key.centre[0] + wide * 0.8 * r * std::cos(angle), key.centre[1] + r * std::sin(angle)};
        spot.birth = std::min(e, 1.0);
        spot.rate = (0.8 + 0.4 * unitHash(n + 3)) * 0.5;
        spot.maxRadius =
            (key.size * 0.3 + 0.05) * (0.6 + 0.4 * unitHash(n + 2)) * (0.8 + 0.4 * strike.strength);
        spot.seed = n;
        spot.time = strike.time;
        m_spots.push_back(spot);
    }
}

int writeBeads(const std::vector<Spot>& spots, const Inputs& in, Beads::Writer& writer) {
    writer.clear();
    const double g = colonyClamp01(in.energy ? in.energy(in.now) : 0.0);
    const double tremor = colonyClamp01(in.tremor);
    const double breath = colonyClamp01(in.breath);
    const double flutter = colonyClamp01(in.flutter);
    const double end = colonySmoothstep(colonyClamp01((in.progress - 0.86) / 0.14));
    const double breathe = 1 + 0.02 * breath * tremor;
    const double rim = in.rim;

    std::vector<double> radii;
    radii.reserve(spots.size());
    // All radii come first, since each ring is tested against later spots too. Born at 0.3 with
    // rate 0.5, a spot has radius 0.2 at energy 0.7, unless its greatest radius is smaller.
    for (const Spot& spot : spots)
        radii.push_back(breathe *
                        std::clamp((g - spot.birth) * spot.rate, 0.0, std::max(spot.maxRadius, 0.0)));

    for (std::size_t k = 0; k < spots.size(); ++k) {
        const Spot& spot = spots[k];
        const double R = radii[k];
        if (R <= 0.004) continue;
        const double room = colonyClamp01(1 - R / std::max(spot.maxRadius, 0.0001));
        const double w = colonySmoothstep(room) * 0.5;  // a growing spot wobbles, a full one is round
        const double age = in.now - spot.time;
        const double flash = age >= 0 && age < 1.5 ? tremor * colonyClamp01(in.hit) * (1 - age / 1.5) : 0.0;

        // The ring, stopping at the edges of the other spots.
        const double circumference = R * kTwoPi / 0.008;
        // R = 0.1 gives 78 dots. The test before the cast keeps a huge or NaN length from
        // overflowing the int.
        const int dots = std::max(circumference < 1e6 ? static_cast<int>(circumference) : 1'000'000, 12);
        const double restR = R / breathe;
        const double phase = static_cast<double>(spot.seed % 97);
        for (int j = 0; j < dots && !writer.full(); ++j) {
            const double theta = kTwoPi * j / dots;
            // `shape` is the still outline and `wob` adds the moving part; the bead's last two
            // values use `shape` and restR, so they leave out breathing and flutter.
            const double shape = w > 0 ? 1 + 0.08 * w * std::sin(7 * theta + phase) : 1.0;
            const double wob =
                w > 0 ? shape + 0.06 * tremor * flutter * w * std::sin(13 * theta + 11 * in.time) : 1.0;
            const double px = spot.centre[0] + R * wob * std::cos(theta);
            const double py = spot.centre[1] + R * wob * std::sin(theta);
            bool covered = false;
            for (std::size_t m = 0; m < spots.size() && !covered; ++m) {
                if (m == k) continue;
                // The 0.006 margin lets rings overlap slightly where they meet. A spot without
                // radius gives a negative limit and covers nothing.
                covered = std::hypot(px - spots[m].centre[0], py - spots[m].centre[1]) < radii[m] - 0.006;
            }
            if (covered) continue;
            writer.add(px, py, 0.0022 + 0.0024 * rim, static_cast<float>(colonyClamp01(flash)), 0, 1,
                       spot.centre[0] + restR * shape * std::cos(theta),
                       spot.centre[1] + restR * shape * std::sin(theta));
        }

        // The inside: a jittered grid, sparser towards the centre, emptying from the centre at the end.
        const int cells = static_cast<int>(2 * R / 0.022) + 1;
        const double endR = end * R;
        const double innerGlow = colonyClamp01(flash * 0.5);
        for (int r = 0; r < cells && !writer.full(); ++r) {
            for (int c = 0; c < cells && !writer.full(); ++c) {
                const std::int64_t base = r * 131 + c * 7 + spot.seed;
                const double px =
                    spot.centre[0] + (c + 0.5) * 0.022 - R + (unitHash(base) - 0.5) * 0.022 * 0.8;
                const double py =
                    spot.centre[1] + (r + 0.5) * 0.022 - R + (unitHash(base + 1) - 0.5) * 0.022 * 0.8;
                const double d = std::hypot(px - spot.centre[0], py - spot.centre[1]);
                if (!(d < R - 0.012)) continue;
                // The limit rises from 0.35 at the centre to nearly 1 at the edge; halfway out it
                // is 0.675.
                if (!(unitHash(base + 2) < 0.35 + 0.65 * d / R)) continue;
                double opacity = 0.55;
                if (end > 0) {
                    // At progress 0.93 `end` is 0.5, so the inner half is empty and beads fade in
                    // over the next 0.03. At 1 the whole inside is gone and the ring stays.
                    const double f = colonySmoothstep(colonyClamp01((d - endR) / 0.03));
                    if (f <= 0.02) continue;
                    opacity = 0.55 * f;
                }
                writer.add(px, py, 0.0016, innerGlow, 0, opacity, px, py);
            }
        }
    }
    return writer.count;
}

}  // namespace tessaron::Colony
