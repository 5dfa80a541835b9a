// The composition of a stack: turns one frame's look into one finished picture of the stage, as a fixed
// chain of full-screen passes over the renderer's three rotating targets: the background source, the
// base cards, the picture and video layers (each with its own source and cards, laid over what lies
// under it by its blend and mix, through two stack targets), the finishing cards and the look-change
// fade. It keeps the eased levels that fade picture layers in and out and let one picture layer stand
// alone, and prunes per-layer state to the layers that are still there.
//
// One StageComposition belongs to one renderer and is used on the thread of its GL context.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/theme.h"
#include "model/card_group.h"
#include "model/effect_layer.h"
#include "model/media_layer.h"
#include "platform/core/uuid.h"
#include "stage/frame_look.h"
#include "stage/live_engine.h"
#include "stage/source_pass.h"
#include "stage/stage_renderer.h"
#include "stage/stage_uniforms.h"

namespace tessaron {

namespace gl {
class PassEncoder;
class RenderTarget;
}  // namespace gl

class StageComposition {
public:
    // Draws one card list from target `input` on and answers the index holding its result; adds the id
    // of every card it draws this frame to `drawn`. Arguments: the cards, the list's key (the base or
    // finish key, or the picture layer's id), the input index, the base uniform block, `drawn`.
    using RenderLayers = std::function<int(const std::vector<EffectLayer>& cards, const Uuid& listId,
                                           int input, const StageUniforms& block, std::set<Uuid>& drawn)>;

    // What the composition works on, lent by its renderer for one frame.
    struct Canvas {
        StageRenderer::Mode mode;
        const Theme& theme;
        std::vector<std::unique_ptr<gl::RenderTarget>>& targets;  // the three frame targets
        const gl::RenderTarget* snapshot;                         // the previous look's picture
        bool& started;                                            // a frame has been rendered
        std::optional<int>& lastOutput;                           // the target of the last picture
        LookFade fade;
        RenderLayers renderLayers;  // empty: card lists draw nothing and hand their input on
        // Keeps the renderer's per-card state to the cards drawn this frame; called once per frame.
        std::function<void(const std::set<Uuid>& drawn)> pruneCards;
    };

    // One pass of the last frame, in order, for diagnostics and tests: "clear", "src_aura", "src_media",
    // "src_space", "fx_veil", "blit", "fx_layer" or "fx_blend", and what it wrote.
    struct PassRecord {
        enum class Into { target, stackTarget, snapshot };
        std::string name;
        Into into = Into::target;
        int index = 0;
        friend bool operator==(const PassRecord&, const PassRecord&) = default;
    };

    StageComposition(bool hasDevice, SourcePass::PipelineLookup pipeline, gl::PassEncoder* encoder);
    ~StageComposition();
    StageComposition(const StageComposition&) = delete;
    StageComposition& operator=(const StageComposition&) = delete;

    // Renders `look` for `frame` at a stage of width × height pixels (they fill the uniform blocks) and
    // answers the index of the target holding the finished picture; none when the base source cannot be
    // drawn (nothing after the look-change watch is then encoded, and the last output stays).
    // `dissolve`: a crossfade length asked for once (seconds); `glide`: the running scene glide's length
    // (seconds); `dt`: the frame's time step (seconds). The canvas's targets must hold three textures.
    std::optional<int> renderStack(Canvas& canvas, LookModel& model, const LiveEngine::Frame& frame,
                                   int width, int height, const StageRenderer::Look& look,
                                   std::optional<double> dissolve, std::optional<double> glide, double dt);

    // One veil pass from targets[slot] into the next target toward the stage colour by `amount` (0…1);
    // answers the new index, or `slot` when the program cannot be had.
    int veil(Canvas& canvas, int slot, double amount);

    // Whether the two stack targets exist at the size of targets[0], making them when needed. False
    // without targets or a device, or when they cannot be made (the old ones then stay).
    bool ensureStackTargets(const Canvas& canvas);

    // The picture layer's eased presence after this frame's step (τ 0.1 s, or two fifths of a running
    // glide), shaped by smoothstep. A new entry starts at its target before the first frame, else at 0.
    double mediaPresence(const MediaLayer& layer, std::optional<double> glide, double dt, bool started);

    // The base uniform block of a frame: size, the clock, the first four pulses and the theme's colours.
    static StageUniforms baseBlock(const LiveEngine::Frame& frame, int width, int height, const Theme& theme);

    SourcePass& sourcePass() { return m_sources; }
    LookWatch& lookWatch() { return m_watch; }
    const std::map<Uuid, double>& aloneness() const { return m_aloneness; }
    const std::map<Uuid, double>& layerFades() const { return m_layerFades; }
    const std::set<Uuid>& previewing() const { return m_previewing; }
    const std::vector<CardGroup>& groupsNow() const { return m_groupsNow; }
    int frameSlot() const { return m_frameSlot; }
    long previewTick() const { return m_previewTick; }
    const std::vector<std::unique_ptr<gl::RenderTarget>>& stackTargets() const { return m_stackTargets; }
    const std::vector<PassRecord>& passes() const { return m_passes; }

private:
    // A fade of the layer over the picture under it, from stackTargets[k] into stackTargets[1 − k].
    bool composite(const Canvas& canvas, int k, int layerTarget, double amount, int blend, int width,
                   int height);

    bool m_hasDevice = false;
    SourcePass::PipelineLookup m_pipeline;
    gl::PassEncoder* m_encoder = nullptr;
    SourcePass m_sources;
    LookWatch m_watch;
    std::map<Uuid, double> m_aloneness;   // per picture layer, 0…1 before smoothstep
    std::map<Uuid, double> m_layerFades;  // per picture layer, 0…1 before smoothstep
    std::set<Uuid> m_previewing;
    std::vector<CardGroup> m_groupsNow;
    int m_frameSlot = 0;
    long m_previewTick = 0;
    std::vector<std::unique_ptr<gl::RenderTarget>> m_stackTargets;
    std::vector<PassRecord> m_passes;
};

}  // namespace tessaron
