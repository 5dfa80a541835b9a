/*
 * Supplies what grown cards share, a motion clock, a growth curve, buffers and the instanced draw,
 * and builds the poppies card on top of it. For a card, the frame is turned into a clock and a
 * growth, these drive its motion and geometry, and the floats go into the buffer of the given
 * slot. The answer, a buffer with its count, is then meant for drawGrown together with the
 * uniforms filled on the way. Motions, clocks, growers and buffers are kept by card id from frame
 * to frame, so prune has to be told which cards are still drawn, or they pile up.
 */
#include "stage/grown_passes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "audio/song_analysis.h"
#include "platform/core/rounding.h"
#include "platform/gl/buffer_texture.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/pass.h"
#include "platform/gl/texture.h"
#include "stage/source_pass.h"

namespace tessaron {
namespace {

double grownPassesClamp01(double x) { return std::min(std::max(x, 0.0), 1.0); }

double grownPassesPulseAt(const LiveEngine::Frame& frame, std::size_t index) {
    return index < frame.pulses.size() ? frame.pulses[index] : 0.0;
}

// The band a grown card grows and suns with: low, mid or high; hits and beats use the high band.
std::size_t bandOf(const EffectLayer& card) {
    return static_cast<std::size_t>(std::min(static_cast<int>(card.pulse), 2));
}

std::array<float, 4> grownPassesOpaque(const RGB& colour) {
    return {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b), 1.0f};
}

}  // namespace

// A position that is not finite falls back to `initial`, and the result is held to lo…hi. With
// scale 3.99 and offset 1, position 0.5 gives 2 (2.995 rounded down) and position 1 gives 4.
int grownCount(double position, double initial, double scale, double offset, int lo, int hi) {
    const double at = std::isfinite(position) ? grownPassesClamp01(position) : initial;
    return clampToInt(std::floor(at * scale + offset), lo, hi);
}

GrownPasses::GrownPasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline)
    : m_hasDevice(hasDevice), m_encoder(encoder), m_pipeline(std::move(pipeline)) {}

// Defined here because destroying the rings' buffers needs the complete type gl::BufferTexture.
GrownPasses::~GrownPasses() = default;

// Answers the card's motion time and its speed factor. A beat or bar rhythm comes first, so
// speedReacts has no effect on such a card.
GrownPasses::Clock GrownPasses::motionClock(const EffectLayer& card, const LiveEngine::Frame& frame) {
    const double rate = SourcePass::speedFactor(card.speed);
    if (card.rhythm == Rhythm::beat || card.rhythm == Rhythm::bar) {
        const bool bar = card.rhythm == Rhythm::bar;
        double b = frame.playing ? frame.beats : frame.clock * 2;  // 120 beats a minute when not playing
        if (bar) b /= 4;
        const double n = std::floor(b);
        // Time moves during the first 40 % of a beat and then rests until the next. At beat 3.2, f
        // is 0.5 and eased 3.5, which gives 1.75 × rate; each beat is worth half a second. It
        // reaches n + 1 before the next beat starts, so there is no jump.
        const double f = std::min((b - n) / 0.4, 1.0);
        double eased = n + f * f * (3 - 2 * f);
        // Back from bars to beats, so that both rhythms run equally fast on average, with a bar
        // making one move of four beats.
        if (bar) eased *= 4;
        return {rate * eased * 0.5, rate};
    }
    if (card.speedReacts) {
        const auto found = m_objectClocks.find(card.id);
        // A card seen for the first time starts at the plain clock with a gap of 0, so nothing is
        // added on that frame.
        ObjectClock entry =
            found != m_objectClocks.end() ? found->second : ObjectClock{frame.clock * rate, frame.clock};
        const double gap = frame.clock - entry.last;
        if (gap >= 0 && gap <= 1) {
            const double level = frame.level(card.pulse, Feel::float_);
            // The time is summed up step by step, because multiplying the whole clock by a
            // changing level would make the motion jump. Silence still moves it at 0.35 of the
            // rate; a level of 0.5 gives the full rate.
            entry.time += rate * gap * (level * 1.3 + 0.35);
        } else {
            entry.time = frame.clock * rate;  // a seek or a pause: start again from the clock
        }
        entry.last = frame.clock;
        m_objectClocks[card.id] = entry;
        return {entry.time, rate};
    }
    return {frame.clock * rate, rate};
}

// Answers the growth as a function of time, together with the present time and the value there,
// since growers also ask for the energy at past strikes. A start below 0.5 means partly grown from
// the beginning (0.25 gives 0.5); one above it delays the growth (0.8 waits for 54 % of the song).
GrownPasses::Growth GrownPasses::growth(const EffectLayer& card, const LiveEngine::Frame& frame) {
    const std::size_t band = bandOf(card);
    const double early = card.start <= 0.5 ? std::min((0.5 - card.start) * 2, 1.0) : 0.0;
    const double from = card.start >= 0.5 ? std::min((card.start - 0.5) * 1.8, 0.9) : 0.0;
    const double to = std::min(std::max(from, card.grownBy), 1.0);

    Growth out;
    if (frame.song && frame.song->duration > 0) {
        const std::shared_ptr<const SongAnalysis> song = frame.song;
        const double t0 = from * song->duration;
        const double t1 = to * song->duration;
        const bool hasCurve = !song->growthCurves[band].empty();
        // The smallest span avoids a division by zero where the curve is flat or `to` equals
        // `from`.
        double g0 = 0, span = 0.0001;
        if (hasCurve) {
            const auto& curve = song->growthCurves[band];
            // Rescales the curve to run from 0 at t0 to 1 at t1. With 0.2 and 0.7 at the ends, a
            // value of 0.45 gives 0.5, and with early 0.5 an energy of 0.75. A band without a
            // curve stays at `early`.
            g0 = song->value(curve, t0);
            span = std::max(song->value(curve, t1) - g0, 0.0001);
        }
        // Holds the song by shared pointer and looks the curve up again by band, so the function
        // stays valid even when the frame lets go of the song.
        out.energy = [song, band, hasCurve, t0, g0, span, early](double t) {
            if (t < t0) return early;
            const double value = hasCurve ? song->value(song->growthCurves[band], t) : 0.0;
            return early + (1 - early) * grownPassesClamp01((value - g0) / span);
        };
        out.at = frame.songTime;
    } else {
        const double d = to - from <= 0.001 ? 0.001 : to - from;
        out.energy = [from, d, early](double t) {
            // The cycle of 120 s matches the windows of strikesOf, so live strikes start afresh
            // just as the growth is back at its lowest.
            const double u = std::fmod(std::max(t, 0.0), 120.0) / 60;
            const double tri = u < 1 ? u : 2 - u;  // up over 60 s, down over the next 60
            const double x = grownPassesClamp01((tri - from) / d);
            return early + (1 - early) * x * x * (3 - 2 * x);
        };
        out.at = frame.clock;
    }
    out.grown = out.energy(out.at);
    return out;
}

// The pointer belongs to the card's ring and holds until that ring is replaced by a longer one or
// pruned. Without a device it is null.
const gl::BufferTexture* GrownPasses::grownBuffer(const Uuid& card, std::size_t length,
                                                  const std::vector<float>& floats, int slot) {
    if (!m_hasDevice) return nullptr;
    auto found = m_rings.find(card);
    if (found == m_rings.end() || found->second.length < length) {
        Ring ring;
        ring.length = length;
        for (auto& buffer : ring.buffers) {
            buffer = std::make_unique<gl::BufferTexture>();
            buffer->reserve(length);
        }
        // Assigns as well as inserts: a ring that is too short is still under this id, and a plain
        // insert would keep it.
        found = m_rings.insert_or_assign(card, std::move(ring)).first;
    }
    Ring& ring = found->second;
    gl::BufferTexture& buffer = *ring.buffers[static_cast<std::size_t>(std::clamp(slot, 0, 2))];
    // Whole texels of four floats, and never past the ring's length.
    const std::size_t count = std::min(ring.length / sizeof(float), floats.size()) / 4 * 4;
    buffer.upload(floats.data(), count);
    return &buffer;
}

// The union variant is a program of its own under the same name plus "+union"; drawGrown picks the
// blending by the same flag, so the two stay matched.
const gl::Program* GrownPasses::grownPipeline(EffectKind kind, bool unionBlend) {
    if (!m_pipeline) return nullptr;
    std::string key(fragmentName(kind));
    if (unionBlend) key += "+union";
    return m_pipeline(key);
}

bool GrownPasses::drawGrown(EffectKind kind, const gl::Framebuffer& target, const StageUniforms& uniforms,
                            const gl::BufferTexture* buffer, int count, const gl::Texture& texture,
                            bool unionBlend, bool clear) {
    const gl::Program* program = grownPipeline(kind, unionBlend);
    if (!program || !m_encoder) return false;
    gl::InstancedPass pass;
    pass.load = clear ? gl::LoadAction::clear : gl::LoadAction::load;
    pass.clearColour = {0, 0, 0, 0};
    pass.textures[0] = texture;
    if (buffer) pass.textures[1] = *buffer;
    pass.buffers[0] = gl::PassBytes::of(uniforms);
    // Without a buffer the pass is still handed over, with no instances, and the answer is true;
    // false means that there was no program or no encoder.
    pass.instances = buffer ? count : 0;
    pass.blending = unionBlend ? gl::Blending::max : gl::Blending::premultiplied;
    m_encoder->drawInstanced(target, *program, pass);
    return true;
}

GrownPasses::Upload GrownPasses::uploadBloom(const EffectLayer& card, const LiveEngine::Frame& frame,
                                             int width, int height, StageUniforms& uniforms, double dt,
                                             const Theme& theme, int slot) {
    if (card.values.size() < 4) return {};
    const int stems = grownCount(card.values[0], params(EffectKind::poppies)[0].initial, 3.99, 1, 1, 4);
    const double open = growth(card, frame).grown;
    // 0 up to 86 % of the song, then rising evenly to 1 at its end: a progress of 0.93 gives 0.5.
    const double late = frame.progress > 0.86 ? std::min((frame.progress - 0.86) / 0.14, 1.0) : 0.0;
    Bloom::Motion& motion = m_bloomMotions[card.id];
    const Clock clock = motionClock(card, frame);
    const double level = frame.level(card.pulse, Feel::float_);
    // Has to run before lean, gust and drops are read into the inputs below, or the picture would
    // lag a frame behind.
    motion.step(dt, clock.rate, grownPassesPulseAt(frame, 3), level, card.amount, clock.time, frame.progress,
                late, stems);

    const std::size_t band = bandOf(card);
    Bloom::Inputs in;
    in.point = {card.pointX, card.pointY};
    in.open = open;
    in.late = late;
    in.sun = frame.sun[band];
    in.breath = grownPassesPulseAt(frame, 4);
    in.pulse = grownPassesPulseAt(frame, band);
    in.flutter = grownPassesPulseAt(frame, 2);
    in.time = clock.time;
    in.stems = stems;
    in.cup = card.values[1];
    in.bend = card.values[2];
    in.tremor = card.amount;
    in.aspect = static_cast<double>(width) / std::max(height, 1);
    in.lean = motion.lean;
    in.gust = motion.gust;
    in.drops = motion.drops;
    // m_floats is shared between cards and is uploaded below before the next card's geometry
    // replaces it.
    const int count = Bloom::geometry(in, m_floats);

    uniforms.params = {static_cast<float>(count), 0, 0, static_cast<float>(card.values[3])};
    uniforms.colourA = grownPassesOpaque(theme.stage);
    uniforms.colourB = grownPassesOpaque(theme.ink);
    // Prefers the second palette colour, takes the first when there is only one, and the live
    // colour when the palette is empty.
    const RGB petals = theme.palette.size() > 1 ? theme.palette[1]
                       : theme.palette.empty()  ? theme.live
                                                : theme.palette[0];
    uniforms.colourC = grownPassesOpaque(petals);

    const gl::BufferTexture* buffer = grownBuffer(card.id, kBloomRingBytes, m_floats, slot);
    if (!buffer) return {};
    return {buffer, count};
}

// `drawn` must hold the ids of all cards still in use. A card left out once loses its motion,
// clock and growers and starts anew when it returns, and pointers to its buffers become invalid.
void GrownPasses::prune(const std::set<Uuid>& drawn) {
    const auto gone = [&](const auto& entry) { return !drawn.count(entry.first); };
    std::erase_if(m_rings, gone);
    std::erase_if(m_bloomMotions, gone);
    std::erase_if(m_objectClocks, gone);
    std::erase_if(m_colonyGrowers, gone);
    std::erase_if(m_flockMotions, gone);
    std::erase_if(m_frostGrowers, gone);
    std::erase_if(m_frostMotions, gone);
    std::erase_if(m_myceliumGrowers, gone);
    std::erase_if(m_myceliumMotions, gone);
}

}  // namespace tessaron
