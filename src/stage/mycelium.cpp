/*
 * Lays out a branching tree of curling paths and turns the grown part of it into beads for
 * drawing. The paths are computed at full length when a thread is made; the energy at the current
 * time then decides how much of a path is shown. Grower::beads runs prepare first, which rebuilds
 * or extends the stored segments, and then hands them to writeBeads, which leaves them unchanged.
 * Motion::update is separate: its pulses and lean must be passed in through Inputs.
 */
#include "stage/mycelium.h"

#include <algorithm>
#include <numbers>

namespace tessaron::Mycelium {
namespace {

constexpr double kMyceliumPi = std::numbers::pi;

double myceliumClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }
// Brings an angle into -π…π, so that a difference of headings is corrected the shorter way round.
double myceliumWrap(double x) { return std::atan2(std::sin(x), std::cos(x)); }

// A thread's path from `start`: it curls with the noise of `noiseSeed` and is pulled gently towards
// straight up.
std::vector<std::array<double, 2>> pathFrom(std::array<double, 2> start, double heading0,
                                            std::int64_t noiseSeed, double maxLength, double wander) {
    // The limit is tested before the cast because a huge or NaN value cannot be converted to int.
    // At least one step is taken, which gives headingAt two points. The division is cut off: a
    // length of 1.0 gives 71 steps and a path of 0.994.
    const double wanted = maxLength / kSpacing;
    const int steps = std::max(wanted < 1e6 ? static_cast<int>(wanted) : 1'000'000, 1);
    std::vector<std::array<double, 2>> path;
    path.reserve(static_cast<std::size_t>(steps) + 1);
    path.push_back(start);
    double h = heading0;
    for (int k = 1; k <= steps; ++k) {
        const double d = k * kSpacing;
        const double na = valueNoise(noiseSeed, 4 * d);
        const double nb = valueNoise(noiseSeed + 1, 1.3 * d);
        // A step closes 4.5% of the gap to upright, so without noise about half of a tilt is left
        // after 15 steps. The noise is sampled by distance from the start, so paths with the same
        // start, heading, seed and wander coincide as far as the shorter one runs.
        h += 0.045 * myceliumWrap(kMyceliumPi / 2 - h) + wander * (0.8 * na + 1.7 * nb) * kSpacing * 10;
        const auto& p = path.back();
        path.push_back({p[0] + kSpacing * std::cos(h), p[1] + kSpacing * std::sin(h)});
    }
    return path;
}

// Moves each point of `path` sideways, so that two twins on opposite phases wind round each other.
void wind(std::vector<std::array<double, 2>>& path, double phase) {
    // Directions are taken from an unmoved copy; measured on points already pushed aside, they
    // would be bent by the winding itself.
    const std::vector<std::array<double, 2>> plain = path;
    for (std::size_t k = 1; k < path.size(); ++k) {
        const double dx = plain[k][0] - plain[k - 1][0], dy = plain[k][1] - plain[k - 1][1];
        const double length = std::max(std::hypot(dx, dy), 0.000000001);
        const double along = kSpacing * static_cast<double>(k);
        // The push grows from nothing over the first 0.12, so twins still leave from the same
        // point. At k = 4, along is 0.056, the sine is about 1 and the ramp 0.47, which gives
        // 0.0056. A phase of π flips the sign.
        const double push = 0.012 * std::sin(28 * along + phase) * std::min(along / 0.12, 1.0);
        path[k][0] += -dy / length * push;
        path[k][1] += dx / length * push;
    }
}

}  // namespace

void Motion::update(double step, double time, double level, double hit, double amount) {
    // Only an increase since the previous frame counts, so a hit pulse that stays high or decays
    // does not fire again.
    const double rise = std::max(hit - lastHit, 0.0);
    lastHit = hit;
    if (rise > 0.08) {
        // Hits push alternately right and left.
        const bool odd = pulses.size() % 2 == 1;
        // A rise of 0.5 is stored as strength 0.7; from about 0.71 upwards the strength stays at
        // 1.
        pulses.emplace_back(time, std::min(1.4 * rise, 1.0));
        rate += (odd ? 0.5 : -0.5) * rise * amount;
    }
    std::erase_if(pulses, [&](const auto& pulse) { return time - pulse.first > 6.0; });
    if (pulses.size() > 8) pulses.erase(pulses.begin(), pulses.end() - 8);
    // The cap keeps the spring below stable after a long frame; a step of zero or less leaves the
    // lean where it is.
    const double h = step > 0 ? std::min(step, 0.05) : 0.0;
    const double target =
        (0.5 * level + 0.2) * (0.6 * std::sin(0.5 * time) + 0.4 * std::sin(1.3 * time + 1)) * amount;
    // A damped spring pulls the lean towards the swaying target, loosely enough to overshoot. The
    // rate is updated first and the new rate then moves the lean; this order keeps the swing from
    // gaining energy.
    rate += h * (-6.76 * (lean - target) - 1.56 * rate);
    lean += h * rate;
}

std::array<double, 2> Segment::pointAt(double d) const {
    if (path.empty()) return {0, 0};
    const double last = static_cast<double>(path.size() - 1);
    // With points 0.014 apart, d = 0.021 gives index 1.5, half way between points 1 and 2.
    // Distances outside the path are held to its ends.
    const double index = std::clamp(d / kSpacing, 0.0, last);
    const auto i = static_cast<std::size_t>(index);
    if (i >= path.size() - 1) return path.back();
    const double f = index - static_cast<double>(i);
    return {path[i][0] + (path[i + 1][0] - path[i][0]) * f, path[i][1] + (path[i + 1][1] - path[i][1]) * f};
}

double Segment::headingAt(double d) const {
    if (path.size() < 2) return heading0;
    const double last = static_cast<double>(path.size() - 2);
    // The index stops at the last pair of points, so a distance at or past the end gets the
    // direction of the final step.
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(d / kSpacing), 0.0, last));
    return std::atan2(path[i + 1][1] - path[i][1], path[i + 1][0] - path[i][0]);
}

std::vector<Segment> makeTrunks(int threads, std::int64_t s, std::array<double, 2> root, double wander,
                                double reach) {
    std::vector<Segment> trunks;
    // At least 1, so a single thread does not divide by zero. With 7 threads the fan steps from
    // -0.625 to 0.625 radians about upright, before the jitter.
    const double spread = std::max(threads, 2) - 1;
    for (int i = 0; i < threads; ++i) {
        const double angle =
            (i / spread - 0.5) * 1.25 + kMyceliumPi / 2 + (unitHash(31 * s + i) - 0.5) * 0.25;
        Segment trunk;
        trunk.seed = 1000 * s + i;
        trunk.heading0 = angle;
        trunk.maxLength = (0.4 + 0.6 * reach) * (0.8 + 0.4 * unitHash(53 * s + i));
        trunk.birth = 0.03 * i / spread;
        trunk.rate = (0.85 + 0.3 * unitHash(97 * s + i)) * 1.3;
        std::int64_t noiseSeed = trunk.seed;
        const bool twin = i % 2 == 1 && unitHash(41 * s + i) < 0.6 && !trunks.empty();
        if (twin) {
            Segment& previous = trunks.back();
            // Both twins need the same centre line, so they share start, heading and noise seed
            // and are then wound on opposite phases. Only odd trunks twin, so the one before is
            // even and is never wound twice.
            previous.path = pathFrom(root, previous.heading0, previous.seed, previous.maxLength, wander);
            wind(previous.path, kMyceliumPi);
            previous.attach = 0;
            trunk.heading0 = previous.heading0;
            // Only the noise is shared: the trunk keeps its own seed, from which writeBeads shapes
            // its sprigs.
            noiseSeed = previous.seed;
        }
        trunk.path = pathFrom(root, trunk.heading0, noiseSeed, trunk.maxLength, wander);
        if (twin) wind(trunk.path, 0);
        trunks.push_back(std::move(trunk));
    }
    return trunks;
}

void Grower::prepare(const Inputs& in) {
    const std::array<double, 2> root{in.aspect * (in.point[0] - 0.5), 0.5 - in.point[1]};
    const std::int64_t s = in.seed;
    // Settings are clamped before they are compared, so changes beyond their range cause no
    // rebuild. Of the strikes only the number is compared, so other strikes need a different
    // number or curve to take effect.
    const Key key{root,
                  std::clamp(in.threads, 1, 12),
                  myceliumClamp01(in.wander),
                  myceliumClamp01(in.reach),
                  s,
                  in.curve,
                  in.strikes.size()};
    if (!m_key || !(*m_key == key) || !(in.now >= m_grownTo)) {
        m_key = key;
        m_segments = makeTrunks(key.threads, s, root, key.wander, key.reach);
        m_trunks = key.threads;
        m_hard.clear();
        for (const auto& strike : in.strikes)
            if (strike.strength >= 0.6) m_hard.push_back(strike);
        // Thins the hard strikes so that branches spread over the song: 50 of them give 2, fewer
        // than 44 give 1.
        m_every = std::max(static_cast<int>(m_hard.size() / kMaxBranches), 1);
        m_next = 0;
        m_lastTime = -1e9;
        m_made = 0;
    }
    m_grownTo = in.now;

    const auto every = static_cast<std::size_t>(m_every);
    std::vector<std::pair<std::size_t, double>> candidates;  // segment index, its length at the strike
    while (m_next < m_hard.size()) {
        const SongAnalysis::Strike strike = m_hard[m_next];
        // Strikes must be in time order, as the first one still to come ends the loop. It stays
        // next in line for a later call.
        if (strike.time > in.now || static_cast<int>(m_segments.size()) >= m_trunks + kMaxBranches) break;
        if (strike.time - m_lastTime < 4.0) {
            m_next += every;
            continue;
        }
        // The energy at the strike, not at `now`, sets the lengths, so a branch does not depend on
        // which frame adds it.
        const double e = myceliumClamp01(in.energy ? in.energy(strike.time) : 0.0);
        candidates.clear();
        for (std::size_t k = 0; k < m_segments.size(); ++k) {
            const Segment& segment = m_segments[k];
            const double Lp =
                std::clamp((e - segment.birth) * segment.rate, 0.0, std::max(segment.maxLength, 0.0));
            // At birth 0, rate 1.3 and energy 0.5 a thread is 0.65 long; with a maxLength of 0.76
            // the limit is 0.684, so it can still branch.
            if (Lp > 0.1 && Lp < 0.9 * segment.maxLength) candidates.emplace_back(k, Lp);
        }
        if (candidates.empty()) {
            m_next += every;
            continue;
        }
        // Set only once a parent is found, so a strike without candidates does not hold back the
        // next one.
        m_lastTime = strike.time;
        const int m = ++m_made;
        const std::size_t pick =
            static_cast<std::size_t>(unitHash(7 * s + 13 * m) * static_cast<double>(candidates.size())) %
            candidates.size();
        const auto [parentIndex, Lp] = candidates[pick];
        // Refers into m_segments, so it must not be used after the push_back below, which may move
        // the elements.
        const Segment& parent = m_segments[parentIndex];
        Segment branch;
        const std::array<double, 2> start = parent.pointAt(Lp);
        const double turn = 0.5 + 0.6 * unitHash(17 * s + m);
        branch.heading0 = parent.headingAt(Lp) + (unitHash(11 * s + m) >= 0.5 ? -turn : turn);
        branch.maxLength =
            (0.7 + 0.6 * strike.strength) * (0.35 + 0.45 * unitHash(19 * s + m)) * parent.maxLength;
        // Born at the strike's energy, the branch starts at length zero and grows out of its
        // parent without a jump.
        branch.birth = e;
        branch.rate = 0.8 * parent.rate;
        // Adds up along the parents, so light and lean in writeBeads carry on smoothly from parent
        // to branch.
        branch.attach = Lp + parent.attach;
        branch.seed = 1000 * s + 100 + m;
        branch.path = pathFrom(start, branch.heading0, branch.seed, branch.maxLength, key.wander);
        m_segments.push_back(std::move(branch));
        m_next += every;
    }
}

int Grower::beads(const Inputs& in) {
    prepare(in);
    return writeBeads(m_segments, in, m_out);
}

int writeBeads(const std::vector<Segment>& segments, const Inputs& in, Beads::Writer& writer) {
    writer.clear();
    const double g = myceliumClamp01(in.energy ? in.energy(in.now) : 0.0);
    const double tremor = myceliumClamp01(in.tremor);
    const double breath = myceliumClamp01(in.breath);
    const double flutter = myceliumClamp01(in.flutter);
    const std::array<double, 2> root{in.aspect * (in.point[0] - 0.5), 0.5 - in.point[1]};

    // The root: a small knot that breathes with the beat.
    const double b = (0.4 + 0.6 * tremor) * breath * 0.15;
    for (int k = 0; k < 14; ++k) {
        // The square root spreads the beads evenly over the knot's area instead of crowding them
        // at its centre.
        const double r = std::sqrt(k / 14.0), theta = 2.399 * k;
        const double o = (1 + b) * (0.004 + 0.01 * r);
        const double x = root[0] + o * std::cos(theta), y = root[1] + 0.7 * o * std::sin(theta);
        writer.add(x, y, 0.0036, myceliumClamp01(b), 2, 1, x, y);
    }

    for (const Segment& segment : segments) {
        if (writer.full()) break;
        const double L =
            std::clamp((g - segment.birth) * segment.rate, 0.0, std::max(segment.maxLength, 0.0));
        // Past this line maxLength is above zero, so the division by it below is sound.
        if (L <= 0) continue;
        const int beads = static_cast<int>(L / 0.007);
        for (int j = 0; j <= beads && !writer.full(); ++j) {
            const double d = std::min(j * 0.007, L);
            const auto q = segment.pointAt(d);
            const double a = d + segment.attach;
            double pulse = 0;
            for (const auto& [start, strength] : in.pulses) {
                // Half a second after a hit the light is centred at 0.45; a bead at 0.51 has u = 1
                // and gets 37% of the strength. Beyond u = 3 the rest is too faint to matter.
                const double u = (a - 0.9 * (in.time - start)) / 0.06;  // light running out at 0.9 a second
                if (u * u < 9) pulse += strength * std::exp(-u * u);
            }
            // The shift grows with the square of the distance from the root, which stays put. The
            // last two arguments keep the place without lean.
            writer.add(q[0] + in.lean * a * a * 0.35, q[1], (1 - 0.25 * d / segment.maxLength) * 0.0024,
                       myceliumClamp01(2 * tremor * pulse), 0, 1, q[0], q[1]);
        }

        // A fully grown thread opens sprigs at its tip, and late in the song they release spores.
        if (!(L >= segment.maxLength - 0.000000001)) continue;
        // A thread of length 0.65 at rate 1.3 and birth 0 is complete at energy 0.5; at 0.6 it is
        // ripe to 0.6.
        const double ripe = myceliumClamp01((g - (segment.birth + segment.maxLength / segment.rate)) * 6);
        if (ripe <= 0) continue;
        const auto tip = segment.pointAt(L);
        const double tipHeading = segment.headingAt(L);
        const double sway = in.lean * (L + segment.attach) * (L + segment.attach) * 0.35;
        const std::int64_t sd = segment.seed;
        const int m = static_cast<int>(unitHash(sd + 5) * 10) + 9;
        // Sprigs open one after another, each appearing at half its length or more: with m = 12
        // and ripe 0.6, ripe * m is 7.2 and sprigs 0 to 6 show.
        for (int k = 0; k < m && k + 0.5 <= ripe * m && !writer.full(); ++k) {
            const double angle =
                tipHeading + (k / (std::max(m, 2) - 1.0) - 0.5) * 2.2 + (unitHash(sd + k) - 0.5) * 0.3;
            const double len = std::min(ripe * m - k, 1.0) * (0.03 + 0.035 * unitHash(sd + 50 + k));
            const double c = std::cos(angle), sn = std::sin(angle);
            for (double f : {0.25, 0.5, 0.75}) {
                const double x = tip[0] + f * len * c, y = tip[1] + f * len * sn;
                writer.add(x + sway, y, 0.0017, 0, 0, 1, x, y);
            }
            const double ex = tip[0] + len * c, ey = tip[1] + len * sn;
            double x = ex + sway + tremor * flutter * 0.004 * std::sin(9 * in.time + k);
            double y = ey;
            double fade = 1;
            // A spore with threshold 0.84 has a rise of 6 at progress 0.94: it is half faded and
            // 0.036 higher. At a rise of 12 it is no longer written, while its sprig stays.
            const double rise = std::max(in.progress - (0.84 + 0.16 * unitHash(sd + 90 + k)), 0.0) * 60;
            if (rise > 0) {
                fade = 1 - rise / 12;
                if (fade <= 0) continue;
                x += rise * 0.004 * std::sin(0.3 * in.time + k);
                y = ey + 0.006 * rise;
            }
            writer.add(x, y, 0.0042 * fade, myceliumClamp01(0.1 * fade), 1, fade, ex, ey);
        }
    }
    return writer.count;
}

}  // namespace tessaron::Mycelium
