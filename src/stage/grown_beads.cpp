// The beads drive: for one bead-drawn grown card on one frame, keeps the card's motion and grower,
// builds their inputs from the card, the frame and the song's strikes, lets the grower write its beads and
// hands them to the card's ring.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "audio/song_analysis.h"
#include "platform/core/rounding.h"
#include "stage/grown_passes.h"

namespace tessaron {
namespace {

// A frame with fewer pulses reads as 0, so the card simply stays calm.
double pulseAt(const LiveEngine::Frame& frame, std::size_t index) {
    return index < frame.pulses.size() ? frame.pulses[index] : 0.0;
}

std::array<float, 4> grownBeadsOpaque(const RGB& colour) {
    return {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b), 1.0f};
}

// A 64-bit FNV-1a hash fed field by field; only ever compared for equality.
class Hasher {
public:
    void byte(std::uint8_t b) {
        m_hash ^= b;
        m_hash *= 1099511628211ull;
    }
    // Bytes go in from the lowest up by shifting, so the hash does not depend on the machine's
    // byte order.
    void integer(std::int64_t v) {
        const auto bits = static_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void real(double v) {
        // Minus zero is turned into plain zero first: the two compare equal but have different
        // bits, and would otherwise look like a change.
        integer(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(v == 0 ? 0.0 : v)));
    }
    std::size_t value() const { return static_cast<std::size_t>(m_hash); }

private:
    std::uint64_t m_hash = 14695981039346656037ull;
};

// The song key: round(duration × 1000) + 7 × strikes, held to what an integer can carry.
std::int64_t songKey(const SongAnalysis& song) {
    const double millis = roundHalfAway(song.duration * 1000);
    // Converting a double that is not finite or out of range to an integer is undefined, hence the
    // clamp and the 0. A song of 180.5 s with 40 strikes gets 180500 + 280 = 180780.
    const double key = std::isfinite(millis) ? std::clamp(millis, -9e15, 9e15) : 0.0;
    return static_cast<std::int64_t>(key) + 7 * static_cast<std::int64_t>(song.strikes.size());
}

}  // namespace

GrownPasses::Strikes GrownPasses::strikesOf(const LiveEngine::Frame& frame,
                                            std::vector<SongAnalysis::Strike>& scratch) {
    // With a song the scratch is left alone; without one it is emptied and refilled on each call.
    if (frame.song) return {frame.song->strikes, songKey(*frame.song)};
    // Listening live: a strike every 3 s, in windows of 120 s that each start the growth again.
    scratch.clear();
    const double clock = std::isfinite(frame.clock) ? frame.clock : 0.0;
    // At a clock of 130 s the window is 1, the first strike falls at 122 s, and the list holds
    // 122, 125 and 128 s. During the first 2 s of a window it is empty.
    const double w = std::floor(clock / 120);
    const double t0 = 120 * w + 2;
    for (int i = 0; t0 + 3 * i < clock; ++i) {
        // The fraction of a scaled sine serves as a repeatable random number: the same window and
        // index give the same strength, 0.5 up to 1, on each frame, so strikes already listed do
        // not change.
        const double wave = std::sin(78.233 * w + 12.9898 * i) * 43758.5453;
        scratch.push_back({t0 + 3 * i, 0.5 + 0.5 * (wave - std::floor(wave))});
    }
    // The window number is the seed, so a new window changes the growers' seed. Within a window
    // the list gets longer every 3 s, which changes the strike count in Frost's key and rebuilds
    // its ferns, with the same result for the strikes already there.
    return {scratch, static_cast<std::int64_t>(w)};
}

// Fingerprint of the curve that growth() builds, for growers that must notice a change of a
// function they cannot compare. It has to cover what growth() reads of the card and the song; a
// setting added there but not here would leave old growth standing.
std::size_t GrownPasses::curveOf(const EffectLayer& card, const LiveEngine::Frame& frame) {
    Hasher hasher;
    hasher.integer(std::min(static_cast<int>(card.pulse), 2));
    // Hashes the derived values rather than the raw start. A start of 0.25 gives early 0.5 and
    // from 0, one of 0.8 gives early 0 and from 0.54, and 0.5 gives 0 for both. A change of
    // grownBy that stays below `from` therefore does not count.
    const double early = std::clamp((0.5 - card.start) * 2, 0.0, 1.0);
    const double from = std::clamp((card.start - 0.5) * 1.8, 0.0, 0.9);
    hasher.real(early);
    hasher.real(from);
    hasher.real(std::min(std::max(from, card.grownBy), 1.0));
    // The leading byte tells a song from live listening, so that the two cannot feed the same
    // bytes.
    if (frame.song) {
        hasher.byte(1);
        hasher.integer(songKey(*frame.song));
        hasher.byte(1);
        hasher.real(frame.song->duration);
    } else {
        hasher.byte(0);
        hasher.byte(0);
    }
    return hasher.value();
}

// Each case leaves its bead count in `count` and points `floats` at the writer that holds the
// beads; the shared end sets the uniforms and uploads. That writer must stay untouched until then.
GrownPasses::Upload GrownPasses::grownBeads(const EffectLayer& card, const LiveEngine::Frame& frame,
                                            int width, int height, StageUniforms& uniforms, double dt,
                                            const Theme& theme, int slot) {
    // The cases read values 0 to 2 and the end reads value 3, so a shorter list draws nothing and
    // leaves the uniforms as they were.
    if (card.values.size() < 4) return {};
    const Growth grown = growth(card, frame);
    const Clock clock = motionClock(card, frame);
    const double hit = pulseAt(frame, 3);
    const std::array<double, 2> point{card.pointX, card.pointY};
    const Strikes strikes = strikesOf(frame, m_clockStrikes);
    const std::size_t curve = curveOf(card, frame);
    // Part of Frost's key, so a change of the picture's proportions regrows the ferns; a height of
    // 0 counts as 1.
    const double aspect = static_cast<double>(width) / std::max(height, 1);
    const auto value = [&](std::size_t i) { return card.values[i]; };

    const std::vector<float>* floats = nullptr;
    int count = 0;
    switch (card.kind) {
        case EffectKind::flock: {
            Flock::Motion& motion = m_flockMotions[card.id];
            // Motions move on by the card's own speed, and before their results are read:
            // `scatter` below already contains this frame's hit.
            motion.update(clock.rate * dt, hit, card.amount);
            Flock::Inputs in;
            in.point = point;
            in.grown = grown.grown;
            in.progress = frame.progress;
            in.seed = strikes.seed;
            // 100 birds at position 0, 800 at 0.5 and 1500 at 1.
            in.birds = grownCount(value(0), params(EffectKind::flock)[0].initial, 1400, 100, 100, 1500);
            in.spread = value(1);
            in.flight = value(2);
            in.tremor = card.amount;
            in.low = frame.level(Pulse::low, Feel::float_);
            in.scatter = motion.scatter;
            in.flutter = pulseAt(frame, 2);
            in.time = clock.time;
            in.aspect = aspect;
            // This writer is shared by the flock cards, unlike the growers' own ones. That works
            // because the floats go to the card's ring before this call ends.
            count = Flock::writeBeads(in, m_flockWriter);
            floats = &m_flockWriter.floats;
            break;
        }
        case EffectKind::colony: {
            Colony::Grower& grower = m_colonyGrowers[card.id];
            Colony::Inputs in;
            in.point = point;
            in.energy = grown.energy;
            in.now = grown.at;
            in.strikes = strikes.strikes;
            in.progress = frame.progress;
            in.seed = strikes.seed;
            in.spread = value(0);
            in.size = value(1);
            in.rim = value(2);
            in.tremor = card.amount;
            in.breath = pulseAt(frame, 4);
            in.flutter = pulseAt(frame, 2);
            in.hit = hit;
            in.time = clock.time;
            in.aspect = aspect;
            in.curve = curve;
            // Must come before writeBeads, which draws the spots that this call brings up to date.
            grower.prepare(in);
            count = Colony::writeBeads(grower.spots(), in, grower.writer());
            floats = &grower.writer().floats;
            break;
        }
        case EffectKind::frost: {
            Frost::Motion& motion = m_frostMotions[card.id];
            motion.update(clock.rate * dt, hit, card.amount);
            Frost::Grower& grower = m_frostGrowers[card.id];
            Frost::Inputs in;
            in.point = point;
            in.energy = grown.energy;
            in.now = grown.at;
            in.strikes = strikes.strikes;
            in.seed = strikes.seed;
            // Position 0 gives 3 ferns, 0.5 gives 7 (7.995 rounded down) and 1 gives 12.
            in.ferns = grownCount(value(0), params(EffectKind::frost)[0].initial, 9.99, 3, 1, 12);
            in.reach = value(1);
            in.fine = value(2);
            in.tremor = card.amount;
            // Hits and beats lie beyond the third band and are held to index 2, the same band that
            // growth() uses for the card.
            in.sun = frame.sun[static_cast<std::size_t>(std::min(static_cast<int>(card.pulse), 2))];
            in.flutter = pulseAt(frame, 2);
            in.time = clock.time;
            in.aspect = aspect;
            in.shiver = motion.shiver;
            in.curve = curve;
            grower.prepare(in);
            count = Frost::writeBeads(grower.ferns(), in, grower.writer());
            floats = &grower.writer().floats;
            break;
        }
        // Takes in each kind not named above, so a new bead-drawn kind without its own case would
        // be drawn as mycelium.
        default: {
            Mycelium::Motion& motion = m_myceliumMotions[card.id];
            motion.update(clock.rate * dt, clock.time, frame.level(card.pulse, Feel::float_), hit,
                          card.amount);
            Mycelium::Grower& grower = m_myceliumGrowers[card.id];
            Mycelium::Inputs in;
            in.point = point;
            in.energy = grown.energy;
            in.curve = curve;
            in.now = grown.at;
            in.strikes = strikes.strikes;
            in.progress = frame.progress;
            in.seed = strikes.seed;
            in.threads = grownCount(value(0), params(EffectKind::mycelium)[0].initial, 9.99, 3, 1, 12);
            in.wander = value(1);
            in.reach = value(2);
            in.tremor = card.amount;
            in.breath = pulseAt(frame, 4);
            in.flutter = pulseAt(frame, 2);
            in.time = clock.time;
            in.aspect = aspect;
            in.pulses = motion.pulses;
            in.lean = motion.lean;
            // Here a single call takes the inputs and answers the count, with no separate prepare;
            // the floats are then read from out().
            count = grower.beads(in);
            floats = &grower.out();
            break;
        }
    }

    uniforms.params = {static_cast<float>(count), 0, 0, static_cast<float>(value(3))};
    uniforms.colourB = grownBeadsOpaque(theme.ink);
    uniforms.colourC = grownBeadsOpaque(theme.live);
    const gl::BufferTexture* buffer = grownBuffer(card.id, kBeadRingBytes, *floats, slot);
    // Without a device the answer is empty, but motions, growers and uniforms have already been
    // brought up to this frame.
    if (!buffer) return {};
    return {buffer, count};
}

}  // namespace tessaron
