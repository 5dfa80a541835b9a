// The effect passes: a card list (the base cards, the cards of one picture layer, or the finishing
// cards) is laid onto the picture under it, card after card. For every card that is on or still fading,
// the card's effect is drawn from the current picture with the shader of its kind and laid over the
// current picture by the card's mix, blend mode, region and spread. Cards of a card group are laid over
// a saved copy of what lay under the group, so that the group's mix acts on the group as a whole. Card
// previews for the panel are copied off on the way.
//
// The passes run over the renderer's three rotating frame targets: a pass that reads targets[c] writes
// targets[(c + 1) mod 3], so no pass reads what it writes. A card at full amount, normal blend and
// region all costs one pass (its output becomes the picture); every other drawn card costs two (its own
// and "fx_layer"); an open group adds a blit and one "fx_layer". A grain card that shows whole right
// after such a card costs nothing more: it runs at the end of that card's program ("card>fx_grain"),
// unless either is grouped or the first card's preview is taken. A flow card shown whole right before a
// halftone shown whole draws only its field: the halftone reads its few points of the picture through
// the flow ("fx_halftone+tones<fx_flow+warp"), and its dots never read the picture, so the flowing
// picture is never drawn whole (again unless either is grouped or the flow's preview is taken, or the
// flow's eddies are too fine for a field of their own). A glow, flow,
// flower or halftone card first draws its passes on a smaller target (stage/coarse_passes.h).
//
// Grown cards are drawn as instanced shapes (GrownPasses). At full amount, normal blend and region all
// their shapes are drawn straight over a copy of the picture (a blit and one pass); otherwise into a
// target cleared to transparent, laid on through "fx_layer", which weighs them by their alpha. When some
// card of the list asks for the grown region, their shapes are also gathered into the grown matte.
//
// One EffectPasses belongs to one renderer and is used on the thread of its GL context; it takes no
// locks and reads nothing of the application model: the Live mode's switch and intensity come in as
// values with each call, so an export keeps the values it was queued with.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/theme.h"
#include "model/card_group.h"
#include "model/effect_layer.h"
#include "platform/core/uuid.h"
#include "stage/aux_textures.h"
#include "stage/card_presence.h"
#include "stage/coarse_passes.h"
#include "stage/grown_passes.h"
#include "stage/live_engine.h"
#include "stage/live_intensity.h"
#include "stage/ripples.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace gl {
class PassEncoder;
class Program;
class RenderTarget;
class Texture;
}  // namespace gl

class EffectPasses {
public:
    using PipelineLookup = std::function<const gl::Program*(std::string_view name)>;

    // The Live mode as a renderer is given it (live_intensity.h).
    using LiveIntensity = tessaron::LiveIntensity;

    // What one frame lends the passes.
    struct Canvas {
        std::vector<std::unique_ptr<gl::RenderTarget>>& targets;  // the three frame targets
        const LiveEngine::Frame& frame;
        const Theme& theme;
        const std::vector<CardGroup>& groups;  // the stack's card groups on this frame
        const std::set<Uuid>& previewing;      // cards whose preview is copied on this frame
        LiveIntensity live;
        double dt = 1.0 / 60;                // the frame's step, seconds
        std::optional<double> glideSeconds;  // the running scene glide's length
        int width = 0;                       // the stage in pixels
        int height = 0;
        // Told of each card preview copied on this frame (the preview's texture), for the model's list.
        std::function<void(const Uuid& card, const gl::Texture& preview)> previewCaptured;
        int frameSlot = 0;  // which buffer of every grown card's ring this frame writes, 0…2
    };

    // One pass of the calls since the last clearPasses(), for diagnostics and tests: the program's name
    // ("fx_halftone", "fx_layer", "fx_copy" for a slit-scan capture, "preview"), or "blit", and the
    // frame target it wrote (−1 for textures other than the frame targets).
    struct PassRecord {
        std::string name;
        int index = 0;
        friend bool operator==(const PassRecord&, const PassRecord&) = default;
    };

    // The paper and ink of a print card (halftone, dither) and whether its ink comes from the picture.
    struct PrintInks {
        RGB paper;
        RGB ink;
        bool fromPicture = false;
    };

    // `hasDevice`: a GL context was current when the owner was made; `encoder` draws the passes (null:
    // nothing is drawn); `pipeline` gives the programs by their fragment shader's name.
    EffectPasses(bool hasDevice, gl::PassEncoder* encoder, PipelineLookup pipeline);
    ~EffectPasses();
    EffectPasses(const EffectPasses&) = delete;
    EffectPasses& operator=(const EffectPasses&) = delete;

    // Lays `cards` (the list named `key`) onto the picture in targets[start] and answers the index of
    // the target holding the result (start when nothing was drawn). Adds every card the presence step
    // yields, fading ones included, to `drawn`. `base` is the frame's base uniform block.
    int renderLayers(const Canvas& canvas, const std::vector<EffectLayer>& cards, const Uuid& key, int start,
                     const StageUniforms& base, std::set<Uuid>& drawn);

    // The uniforms of a card of a kind whose fields depend only on the card, the frame and the theme
    // (flower, riso, ascii, halftone, dither, gradient map and the kinds without fields of their own):
    // `base` with the phase, the card's live values, its point and its kind's fields. `phase` is the
    // card's accumulated phase; `motionTime` the card's own animation time, which a flower runs on (the
    // frame's clock when none is given).
    static StageUniforms cardUniforms(const EffectLayer& card, const StageUniforms& base,
                                      const LiveEngine::Frame& frame, const Theme& theme, double phase,
                                      std::optional<double> motionTime = std::nullopt);

    // The paper and ink of a print card; `alternate` prints light ink on the stage colour.
    static PrintInks printInks(const EffectLayer& card, const Theme& theme, bool alternate);

    // How much of a card shows on this frame: presence × its mix (moved by the music when it reacts),
    // × the Live intensity when Live mode is on.
    static double cardAmount(const EffectLayer& card, double presence, const LiveEngine::Frame& frame,
                             LiveIntensity live);

    // Drops the per-card state (phases, ripple stones, stutter runs, presences, histories, scans, grown
    // rings, motions and clocks) of the cards not in `drawn`. Called once a frame with every card drawn on
    // it.
    void prune(const std::set<Uuid>& drawn);

    CardPresence& presence() { return m_presence; }
    AuxTextures& aux() { return m_aux; }
    GrownPasses& grown() { return m_grown; }
    const std::map<Uuid, double>& phases() const { return m_phases; }
    const std::map<Uuid, Ripple::Motion>& rippleMotions() const { return m_rippleMotions; }
    const std::set<Uuid>& stutterRan() const { return m_stutterRan; }
    // The uniforms each card was last drawn with, for tests and diagnostics.
    const std::map<Uuid, StageUniforms>& lastUniforms() const { return m_lastUniforms; }
    const std::vector<PassRecord>& passes() const { return m_passes; }
    void clearPasses() { m_passes.clear(); }

private:
    // One "fx_layer" of `over` on `under` into `into`; false (nothing drawn) without a program.
    bool compositeLayer(const Canvas& canvas, double mix, double spread, int under, int over, int into,
                        int blend, int region, int made, const gl::RenderTarget* matte,
                        const EffectLayer& card);
    // A point-wise card to run at the end of the card before it: its kind, uniforms and new phase.
    struct Tail {
        EffectKind kind;
        StageUniforms uniforms;
        double phase = 0;
    };

    // The card's own pass from targets[c] into targets[n]; false when nothing was drawn. With `tail`,
    // the tail runs at the end of the card's program when that program builds (`tailDrawn` says so).
    // With `through`, the flow card before it, of which only the field was drawn: the card (a halftone)
    // reads the picture in targets[c] through it.
    bool drawCard(const Canvas& canvas, const EffectLayer& card, StageUniforms& uniforms, int c, int n,
                  const Tail* tail, bool& tailDrawn, const CoarsePasses::Through* through = nullptr);
    // A grown card's own pass from targets[c] into targets[n], cleared to transparent, or with `over`
    // drawn straight over a copy of targets[c]; the records it drew, or no buffer when nothing was drawn.
    GrownPasses::Upload drawGrownCard(const Canvas& canvas, const EffectLayer& card, StageUniforms& uniforms,
                                      int c, int n, bool over);

    bool m_hasDevice = false;
    gl::PassEncoder* m_encoder = nullptr;
    PipelineLookup m_pipeline;
    CardPresence m_presence;
    AuxTextures m_aux;
    GrownPasses m_grown;
    CoarsePasses m_coarse;  // the glow's, flow's, flower's and halftone's passes on a smaller target
    std::map<Uuid, double> m_phases;
    std::map<Uuid, Ripple::Motion> m_rippleMotions;
    std::set<Uuid> m_stutterRan;
    std::map<Uuid, StageUniforms> m_lastUniforms;
    std::vector<PassRecord> m_passes;
};

}  // namespace tessaron
