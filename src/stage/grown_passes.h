// What the grown effects (poppies, mycelium, colony, flock, frost) share on the renderer's side. Their
// geometry is laid out on the CPU every frame as records of floats, written into a ring of three buffer
// textures per card (one per frame slot, so the CPU fills one while the GPU may still read the two
// before) and drawn as instanced quads: one record per shape, six vertices a record.
//
// Here live a card's motion clock (its own animation time, also read by the flower) and its growth on a
// frame, the rings, the grown programs and their instanced draw, the poppies upload with the poppies'
// motions, and the beads drive (grown_beads.cpp) with the bead kinds' motions and growers. Per-card state
// (rings, motions, growers, clocks) goes with its card through prune().
//
// One GrownPasses belongs to one renderer's effect passes and is used on the thread of its GL context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "audio/song_analysis.h"
#include "kit/theme.h"
#include "model/effect_kind.h"
#include "model/effect_layer.h"
#include "platform/core/uuid.h"
#include "stage/beads.h"
#include "stage/bloom.h"
#include "stage/colony.h"
#include "stage/flock.h"
#include "stage/frost.h"
#include "stage/live_engine.h"
#include "stage/mycelium.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace gl {
class BufferTexture;
class Framebuffer;
class PassEncoder;
class Program;
class Texture;
}  // namespace gl

// A whole-number setting of a grown card (plants, birds, ferns, threads) from its stored position:
// floor(position × scale + offset), lo…hi. A position that is not finite counts as `initial` (the
// parameter's initial position); any other is held to 0…1 first, so no stored value can overflow.
int grownCount(double position, double initial, double scale, double offset, int lo, int hi);

class GrownPasses {
public:
    using PipelineLookup = std::function<const gl::Program*(std::string_view name)>;

    static constexpr std::size_t kBloomRingBytes = 21'504;  // 64 records of 336 bytes
    static constexpr std::size_t kBeadRingBytes = 384'000;  // 12,000 beads of 32 bytes

    // A card's animation time on a frame and its speed factor (0.25…1.75).
    struct Clock {
        double time = 0;
        double rate = 0;
    };

    // How far a card has grown on a frame (0…1), the time that was measured at (song seconds, or the
    // engine clock without a song), and the same growth at any time of that clock.
    struct Growth {
        double grown = 0;
        double at = 0;
        std::function<double(double)> energy;
    };

    // The motion time of a card whose speed follows its pulse, and the engine clock it was advanced at.
    struct ObjectClock {
        double time = 0;
        double last = 0;
    };

    // A card's three buffer textures, each `length` bytes.
    struct Ring {
        std::array<std::unique_ptr<gl::BufferTexture>, 3> buffers;
        std::size_t length = 0;
    };

    // A card's records for this frame and their number; no buffer when nothing can be drawn.
    struct Upload {
        const gl::BufferTexture* buffer = nullptr;
        int count = 0;
    };

    // `hasDevice`: a GL context was current when the owner was made; `encoder` draws (null: nothing is
    // drawn); `pipeline` gives programs by key ("grown_bloom", "grown_bloom+union").
    GrownPasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline);
    ~GrownPasses();
    GrownPasses(const GrownPasses&) = delete;
    GrownPasses& operator=(const GrownPasses&) = delete;

    // The card's own animation time. A card moving in steps (rhythm beat or bar) eases into each beat or
    // bar over its first 40 % and then holds, 0.5 × rate a beat (beats are clock × 2 when not playing);
    // a free card whose speed follows its pulse accumulates rate × (level × 1.3 + 0.35) a second and
    // restarts at clock × rate after a jump of the clock (over 1 s, or backwards); any other card runs
    // at clock × rate.
    Clock motionClock(const EffectLayer& card, const LiveEngine::Frame& frame);

    // How far the card has grown: with a song, by the song's growth curve of the card's band (hits and
    // beats use the high band) between its start and full points; live, on a 120-second triangle of
    // the engine clock. Pure.
    static Growth growth(const EffectLayer& card, const LiveEngine::Frame& frame);

    // The card's buffer of frame slot `slot` (0…2) holding `floats` (only as many as fit its `length`
    // bytes, in whole texels). The ring is made on first use and made anew, all three at once, when a
    // longer length is asked; it never shrinks. Null without a device.
    const gl::BufferTexture* grownBuffer(const Uuid& card, std::size_t length,
                                         const std::vector<float>& floats, int slot);

    // The program drawing a grown kind: keyed by its fragment name, "+union" for the union variant.
    const gl::Program* grownPipeline(EffectKind kind, bool unionBlend);

    // One pass into `target` drawing `count` records of `buffer` (none draws nothing) with the kind's
    // program: source-over blending, or the larger value per channel for `unionBlend`. `texture` is the
    // picture the shapes may be made of. Cleared to transparent first when `clear`, also when count is
    // 0. False when no program or encoder can be had.
    bool drawGrown(EffectKind kind, const gl::Framebuffer& target, const StageUniforms& uniforms,
                   const gl::BufferTexture* buffer, int count, const gl::Texture& texture, bool unionBlend,
                   bool clear);

    // One poppies card on one frame: steps its motion, lays out its shapes for a stage of width × height
    // pixels and writes them into its buffer of `slot`; writes the shape count and Grain into `uniforms`
    // params, the theme's stage, ink and palette colour into colourA…C. Nothing for a card with fewer
    // than four values. `dt`: the frame's step in seconds.
    Upload uploadBloom(const EffectLayer& card, const LiveEngine::Frame& frame, int width, int height,
                       StageUniforms& uniforms, double dt, const Theme& theme, int slot);

    // The strikes the bead kinds grow on and their seed: with a song, its strikes and round(duration ×
    // 1000) + 7 × their number; live, a strike every 3 s of each 120-second window of the engine clock
    // (written into `scratch`), seeded by the window's number.
    struct Strikes {
        std::span<const SongAnalysis::Strike> strikes;
        std::int64_t seed = 0;
    };
    static Strikes strikesOf(const LiveEngine::Frame& frame, std::vector<SongAnalysis::Strike>& scratch);

    // A hash of what the card's growth follows (its band, start, full point and the song), compared
    // only for equality: growers start again when it changes.
    static std::size_t curveOf(const EffectLayer& card, const LiveEngine::Frame& frame);

    // One bead-drawn card (mycelium, colony, flock, frost) on one frame: steps its motion, grows its
    // grower, writes its beads (at most 12,000) into its buffer of `slot`; writes the bead count and Glow
    // into `uniforms` params, the theme's ink and live colours into colourB and colourC. Nothing for a
    // card with fewer than four values. `dt`: the frame's step in seconds.
    Upload grownBeads(const EffectLayer& card, const LiveEngine::Frame& frame, int width, int height,
                      StageUniforms& uniforms, double dt, const Theme& theme, int slot);

    // Drops the rings, motions, growers and clocks of the cards not in `drawn`.
    void prune(const std::set<Uuid>& drawn);

    const std::map<Uuid, Ring>& rings() const { return m_rings; }
    const std::map<Uuid, Bloom::Motion>& bloomMotions() const { return m_bloomMotions; }
    const std::map<Uuid, ObjectClock>& objectClocks() const { return m_objectClocks; }
    const std::map<Uuid, Colony::Grower>& colonyGrowers() const { return m_colonyGrowers; }
    const std::map<Uuid, Flock::Motion>& flockMotions() const { return m_flockMotions; }
    const std::map<Uuid, Frost::Grower>& frostGrowers() const { return m_frostGrowers; }
    const std::map<Uuid, Frost::Motion>& frostMotions() const { return m_frostMotions; }
    const std::map<Uuid, Mycelium::Grower>& myceliumGrowers() const { return m_myceliumGrowers; }
    const std::map<Uuid, Mycelium::Motion>& myceliumMotions() const { return m_myceliumMotions; }

private:
    bool m_hasDevice = false;
    gl::PassEncoder* m_encoder = nullptr;
    PipelineLookup m_pipeline;
    std::map<Uuid, Ring> m_rings;
    std::map<Uuid, Bloom::Motion> m_bloomMotions;
    std::map<Uuid, ObjectClock> m_objectClocks;
    std::map<Uuid, Colony::Grower> m_colonyGrowers;
    std::map<Uuid, Flock::Motion> m_flockMotions;
    std::map<Uuid, Frost::Grower> m_frostGrowers;
    std::map<Uuid, Frost::Motion> m_frostMotions;
    std::map<Uuid, Mycelium::Grower> m_myceliumGrowers;
    std::map<Uuid, Mycelium::Motion> m_myceliumMotions;
    std::vector<float> m_floats;                       // the records being written, kept across frames
    Beads::Writer m_flockWriter{12'800 * 8};           // the birds being written, kept across frames
    std::vector<SongAnalysis::Strike> m_clockStrikes;  // the strikes of live listening, kept across frames
};

}  // namespace tessaron
