/*
 * Works in two passes: prepare keeps a list of ferns with their full size, and writeBeads turns
 * that list into beads again on each frame. A fern stores no grown length; it follows from the
 * energy at the frame's time, so ferns shrink by themselves when the energy falls. Motion::update
 * has to run before the inputs are filled, because its shiver is one of them, and prepare before
 * writeBeads, which reads its ferns. Positions lie on a stage of height 1 centred on 0 with y
 * upwards: at aspect 2, x runs from -1 to 1 and y from -0.5 to 0.5.
 */
#include "stage/frost.h"

#include <algorithm>
#include <numbers>

namespace tessaron::Frost {
namespace {

constexpr double kFrostPi = std::numbers::pi;
// Also the shortest length worth drawing: writeBeads skips strokes of one step or less.
constexpr double kStep = 0.006;  // bead spacing along every stroke

double frostClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
double frostSmoothstep(double x) { return x * x * (3 - 2 * x); }

// What every stroke of a frame shares.
struct Look {
    double wiggle = 0;
    double glint = 0;
    double time = 0;
};

// One stroke of beads from `start` along `angle`, `length` long, tapering from radius `r0` by 30 % to its
// tip. `phase` is the stroke's phase number; `from` the distance along the fern where it starts.
void stroke(Beads::Writer& writer, const Look& look, std::array<double, 2> start, double angle, double length,
            double r0, std::int64_t phase, double from) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double wigglePhase = static_cast<double>(phase % 13);  // remainders keep the sign of the phase
    const double glintPhase = static_cast<double>(phase % 7);
    // The extra one is the bead at the start: a length of 0.02 gives 3 + 1 beads, at 0, 0.006,
    // 0.012 and 0.018.
    const int beads = static_cast<int>(std::floor(length / kStep)) + 1;
    for (int k = 0; k < beads && !writer.full(); ++k) {
        const double t = std::min(k * kStep, length);
        const double restX = start[0] + t * c, restY = start[1] + t * s;
        // Waves run on the distance along the fern, so a barb takes them up at its branching place
        // instead of at zero.
        const double a = from + t;
        double x = restX, y = restY;
        if (look.wiggle > 0) {
            // The push goes along (-s, c), at right angles to the stroke; the unpushed place is
            // handed to the writer as well.
            const double push = look.wiggle * std::sin(60 * a + 40 * look.time + wigglePhase);
            x += push * -s;
            y += push * c;
        }
        double glint = 0;
        if (look.glint > 0) {
            // A wave of 0…1, squared below so that the bright spots get narrower: 0.5 becomes
            // 0.25.
            const double gl = 0.5 + 0.5 * std::sin(24 * a - 7 * look.time + glintPhase);
            glint = frostClamp01(look.glint * gl * gl);
        }
        writer.add(x, y, (1 - 0.3 * t / std::max(length, 0.000001)) * r0, glint, 0, 1, restX, restY);
    }
}

}  // namespace

void Motion::update(double step, double hit, double amount) {
    const double rise = std::max(hit - lastHit, 0.0);
    lastHit = hit;
    if (rise > 0.08 && rise * amount >= shiver) shiver = rise * amount;
    // A zero or backward step leaves the shiver as it is, and a long pause counts as 0.05 s, which
    // keeps about 85 % of it.
    const double h = step > 0 ? std::min(step, 0.05) : 0.0;
    shiver *= std::exp(-h / 0.3);
}

// Takes off one side after the other: top, right, bottom, left. At aspect 2, u = 2.5 is 0.5 down
// the right side, (1, 0), and u = 4 is the middle of the bottom, (0, -0.5).
std::array<double, 2> edgeAt(double u, double aspect) {
    if (u < aspect) return {u - aspect / 2, 0.5};
    const double v = u - aspect;
    if (v < 1) return {aspect / 2, 0.5 - v};
    const double w = v - 1;
    if (w < aspect) return {aspect / 2 - w, -0.5};
    return {-aspect / 2, (w - aspect) - 0.5};
}

void Grower::prepare(const Inputs& in) {
    const std::array<double, 2> target{in.aspect * (in.point[0] - 0.5), 0.5 - in.point[1]};
    const int trunks = std::clamp(in.ferns, 1, 12);
    const double reach = frostClamp01(in.reach);
    // A share of the way to the target: 0.35 at reach 0, 0.625 at 0.5 and 0.9 at 1, before the
    // hash varies it.
    const double lengthScale = 0.35 + 0.55 * reach;
    const double perimeter = 2 * (in.aspect + 1);
    // The energy function cannot be compared, so `curve` stands in for it. Ferns and reach go in
    // after clamping, so settings beyond the range cause no rebuild.
    const Key key{target, trunks, reach, in.seed, in.curve, in.strikes.size(), in.aspect};

    // A fern from a place on the edge towards the target.
    const auto fern = [&](std::int64_t n, double along, double scale, double birth) {
        Fern out;
        const double u =
            perimeter > 0 ? std::fmod(perimeter * along + perimeter * unitHash(n), perimeter) : 0.0;
        out.origin = edgeAt(u, in.aspect);
        const double dx = target[0] - out.origin[0], dy = target[1] - out.origin[1];
        out.heading = std::atan2(dy, dx) + (unitHash(n + 1) - 0.5) * 0.5;
        out.length = scale * (0.8 + 0.4 * unitHash(n + 2)) * lengthScale * std::hypot(dx, dy);
        out.birth = birth;
        out.rate = (0.85 + 0.3 * unitHash(n + 3)) * 1.2;
        out.seed = n;
        return out;
    };

    // The negated comparison also treats a NaN time as going back. A rebuild gives the same ferns
    // as growing step by step, since they follow from the seed, their index and the strikes.
    if (!m_key || !(*m_key == key) || !(in.now >= m_grownTo)) {
        m_key = key;
        m_ferns.clear();
        // Births are spread from 0 to 0.02 so that the trunks start one shortly after the other;
        // the max avoids a division by zero with a single trunk.
        for (int i = 0; i < trunks; ++i)
            m_ferns.push_back(fern(in.seed * 1000 + i, i / 4.7, 1.0, 0.02 * i / (std::max(trunks, 2) - 1)));
        m_trunks = trunks;
        m_hard.clear();
        for (const auto& strike : in.strikes)
            if (strike.strength >= 0.6) m_hard.push_back(strike);
        m_next = 0;
        m_lastTime = -1e9;
    }
    m_grownTo = in.now;

    // Relies on strikes in time order: the first one still to come ends the loop and is looked at
    // again next frame.
    while (m_next < m_hard.size() && static_cast<int>(m_ferns.size()) < m_trunks + kMaxSideFerns) {
        const SongAnalysis::Strike strike = m_hard[m_next];
        if (strike.time > in.now) break;
        // Stepped on before the distance test, so a strike that is too close is dropped for good.
        // Strikes at 10, 12 and 13.5 s give ferns at 10 and 13.5 s, as the distance counts from
        // the last one used.
        ++m_next;
        if (strike.time - m_lastTime < 3.0) continue;
        m_lastTime = strike.time;
        // The energy at the strike becomes the birth, so a side fern starts at length zero and
        // needs a further rise to show.
        const double e = in.energy ? std::max(in.energy(strike.time), 0.0) : 0.0;
        const auto c = static_cast<std::int64_t>(m_ferns.size());
        m_ferns.push_back(fern(in.seed * 1000 + 7000 + c, static_cast<double>(c) / 4.7,
                               0.5 + 0.5 * strike.strength, std::min(e, 1.0)));
    }
}

int writeBeads(const std::vector<Fern>& ferns, const Inputs& in, Beads::Writer& writer) {
    writer.clear();
    const double g = frostClamp01(in.energy ? in.energy(in.now) : 0.0);
    const double tremor = frostClamp01(in.tremor);
    const double sunny = frostClamp01((frostClamp01(in.sun) - 0.45) / (0.95 - 0.45));
    // No melting up to a sun of 0.45, the full 35 % from 0.95; a sun of 0.7 leaves 0.825 of the
    // length.
    const double melt = 1 - 0.35 * frostSmoothstep(sunny);
    const double fine = frostClamp01(in.fine);
    const double gap = 0.045 - 0.02 * fine;
    const double barbScale = 0.3 + 0.25 * fine;
    const Look look{in.shiver * 0.004, tremor * frostClamp01(in.flutter), in.time};

    for (const Fern& fern : ferns) {
        if (writer.full()) break;
        const double Lv = melt * std::clamp((g - fern.birth) * fern.rate, 0.0, std::max(fern.length, 0.0));
        if (Lv <= kStep) continue;
        stroke(writer, look, fern.origin, fern.heading, Lv, 0.0024, fern.seed, 0);
        const double c = std::cos(fern.heading), s = std::sin(fern.heading);
        for (int b = 0; gap * (b + 1) < Lv && !writer.full(); ++b) {
            const double sb = gap * (b + 1);
            const std::int64_t mb = fern.seed + b;
            const std::array<double, 2> bp{fern.origin[0] + sb * c, fern.origin[1] + sb * s};
            // The first limit lets barbs lengthen as the tip moves on, the second holds them to
            // the fern's full size. With Lv 0.3, length 0.5, fine 0.5 and sb 0.1 they are 0.16 and
            // 0.17, so 0.16 counts.
            const double barbMax = std::min(0.8 * (Lv - sb), barbScale * (fern.length - sb));
            for (int side : {-1, 1}) {
                const double angle = fern.heading + side * kFrostPi / 3;
                const double barbLen = barbMax * (0.8 + 0.4 * unitHash(fern.seed + 3 * b + side + 5));
                if (barbLen > kStep) stroke(writer, look, bp, angle, barbLen, 0.0016, mb, sb);
                if (!(fine > 0.3 && 0.7 * gap < barbLen)) continue;
                for (int j = 1; 0.7 * gap * j < barbLen && !writer.full(); ++j) {
                    const double ts = 0.7 * gap * j;
                    // The last factor is 0 at fine 0.3 and 1 at fine 1, so sub-barbs grow out of
                    // nothing as the setting rises instead of popping in.
                    const double sub = std::min(0.5 * (barbLen - ts), 0.03) * (fine - 0.3) / 0.7;
                    if (!(sub > kStep)) continue;
                    const std::array<double, 2> from{bp[0] + ts * std::cos(angle),
                                                     bp[1] + ts * std::sin(angle)};
                    stroke(writer, look, from, angle + kFrostPi / 3, sub, 0.0011, mb + 50, sb + ts);
                    stroke(writer, look, from, angle - kFrostPi / 3, sub, 0.0011, mb + 60, sb + ts);
                }
            }
        }
    }
    return writer.count;
}

}  // namespace tessaron::Frost
