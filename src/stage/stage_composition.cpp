// The composition of a stack, pass by pass. Picture layers are composited back and forth between the two
// stack targets, so that each layer is laid over everything below it without reading the target it
// writes; each layer's own chain (its source and cards) runs in the frame targets from index 0.
#include "stage/stage_composition.h"

#include <algorithm>
#include <cmath>

#include "platform/gl/blit.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"

namespace tessaron {
namespace {

constexpr double kPresenceTau = 0.1;             // seconds
// An ease from 0 has covered about 92% of its way when the glide's time is up (1 − e^−2.5); a
// glide of 2 s gives τ = 0.8 s.
constexpr double kGlideTauShare = 2.5;           // while gliding τ is the glide's length ÷ 2.5
constexpr double kStageCompositionSnap = 0.002;  // eased levels snap to their target this close to it
constexpr double kShown = 0.001;                 // levels at or below this draw nothing
constexpr double kAlone = 0.999;                 // alone levels at or above this draw the layer alone only
constexpr double kSpreadWithoutCard = 0.5;

double smoothstep01(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

// One first-order step of `value` toward `target` with time constant `tau`, snapping when close.
double eased(double value, double target, double dt, double tau) {
    // A glide of length 0 gives a τ of 0, which must not reach the division below; the value then
    // jumps to its target.
    if (tau <= 0) return target;
    // The exponential makes the ease independent of the frame rate: two steps of dt/2 land where
    // one step of dt does. From 0 toward 1 with τ 0.1 s, a frame of 1/60 s gives about 0.154. A
    // negative dt counts as 0.
    value += (target - value) * (1 - std::exp(-std::max(dt, 0.0) / tau));
    // Without the snap a level would creep toward its target for a long time; a layer that is no
    // longer isolated has to reach exactly 0 to drop out of the alone map in renderStack.
    if (std::abs(target - value) < kStageCompositionSnap) value = target;
    return value;
}

template <class Map>
void keepKeys(Map& map, const std::set<Uuid>& ids) {
    std::erase_if(map, [&](const auto& entry) { return !ids.count(entry.first); });
}

// The name under which a source's pass is recorded in m_passes; it selects no program. The return
// after the switch covers a value that is none of the enumerators.
const char* sourceName(SourceKind kind) {
    switch (kind) {
        case SourceKind::ground:
            return "clear";
        case SourceKind::aura:
            return "src_aura";
        case SourceKind::picture:
            return "src_media";
        case SourceKind::space:
            return "src_space";
    }
    return "clear";
}

std::array<float, 4> stageCompositionOpaque(const RGB& c) {
    return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1.0f};
}

}  // namespace

// The lookup is copied into m_pipeline, not moved, because m_sources is built from the same
// parameter afterwards.
StageComposition::StageComposition(bool hasDevice, SourcePass::PipelineLookup pipeline,
                                   gl::PassEncoder* encoder)
    : m_hasDevice(hasDevice),
      m_pipeline(pipeline),
      m_encoder(encoder),
      m_sources(hasDevice, pipeline, encoder) {}

StageComposition::~StageComposition() = default;

StageUniforms StageComposition::baseBlock(const LiveEngine::Frame& frame, int width, int height,
                                          const Theme& theme) {
    StageUniforms u;
    u.size = {static_cast<float>(width), static_cast<float>(height)};
    u.time = static_cast<float>(frame.clock);
    // With fewer than four pulses the remaining levels keep the block's initial values; pulses
    // beyond the fourth are left out.
    for (std::size_t i = 0; i < 4 && i < frame.pulses.size(); ++i)
        u.levels[i] = static_cast<float>(frame.pulses[i]);
    u.colourA = stageCompositionOpaque(theme.stage);
    u.colourB = stageCompositionOpaque(theme.ink);
    // The ink moved 38% of the way to the background, per channel: ink 1.0 over background 0.0
    // gives 0.62.
    const RGB pale{theme.ink.r + (theme.bg.r - theme.ink.r) * 0.38,
                   theme.ink.g + (theme.bg.g - theme.ink.g) * 0.38,
                   theme.ink.b + (theme.bg.b - theme.ink.b) * 0.38};
    u.colourC = stageCompositionOpaque(pale);
    return u;
}

// Each call advances the layer's stored level by dt, so it must be called once per layer and
// frame; a second call would make the fade run faster.
double StageComposition::mediaPresence(const MediaLayer& layer, std::optional<double> glide, double dt,
                                       bool started) {
    const double target = layer.enabled ? 1.0 : 0.0;
    const double tau = glide ? *glide / kGlideTauShare : kPresenceTau;
    const auto found = m_layerFades.find(layer.id);
    const double current = found != m_layerFades.end() ? found->second : (started ? 0.0 : target);
    const double value = eased(current, target, dt, tau);
    // The level is stored unshaped and only the answer goes through smoothstep; storing the shaped
    // value would apply the curve again on each frame. A stored 0.5 answers 0.5, a stored 0.25
    // answers about 0.156.
    m_layerFades[layer.id] = value;
    return smoothstep01(value);
}

bool StageComposition::ensureStackTargets(const Canvas& canvas) {
    if (canvas.targets.empty()) return false;
    const int width = canvas.targets[0]->width();
    const int height = canvas.targets[0]->height();
    // Both targets are made together at one size, so checking the first is enough. A matching pair
    // is accepted before the device is asked for.
    if (m_stackTargets.size() == 2 && m_stackTargets[0]->width() == width &&
        m_stackTargets[0]->height() == height)
        return true;
    if (!m_hasDevice) return false;
    // The new pair is collected aside and moved in only when both exist, so a failure halfway
    // cannot leave one new target beside an old one.
    std::vector<std::unique_ptr<gl::RenderTarget>> made;
    for (int i = 0; i < 2; ++i) {
        made.push_back(gl::RenderTarget::make(width, height));
        if (!made.back()) return false;
    }
    m_stackTargets = std::move(made);
    return true;
}

int StageComposition::veil(Canvas& canvas, int slot, double amount) {
    const gl::Program* program = m_pipeline ? m_pipeline("fx_veil") : nullptr;
    if (!program || !m_encoder) return slot;
    // The pass may not read the target it writes, so the result goes to the next of the three,
    // with slot 2 wrapping to 0. Callers must go on from the returned index.
    const int next = (slot + 1) % 3;
    const std::array<float, 4> block{static_cast<float>(amount), static_cast<float>(canvas.theme.stage.r),
                                     static_cast<float>(canvas.theme.stage.g),
                                     static_cast<float>(canvas.theme.stage.b)};
    gl::FullScreenPass pass;
    pass.load = gl::LoadAction::dontCare;
    pass.textures[0] = canvas.targets[static_cast<std::size_t>(slot)]->texture();
    pass.buffers[0] = gl::PassBytes::of(block);
    m_encoder->draw(canvas.targets[static_cast<std::size_t>(next)]->framebuffer(), *program, pass);
    m_passes.push_back({"fx_veil", PassRecord::Into::target, next});
    return next;
}

bool StageComposition::composite(const Canvas& canvas, int k, int layerTarget, double amount, int blend,
                                 int width, int height) {
    // No region and no matte here: the normal blend has a program of its own.
    const bool plain = blend == static_cast<int>(BlendMode::normal);
    // Both programs get the same block and textures, and either one is recorded as "fx_layer"
    // below.
    const gl::Program* program = m_pipeline ? m_pipeline(plain ? "fx_layer+normal" : "fx_layer") : nullptr;
    if (!program || !m_encoder) return false;
    StageUniforms u;
    u.size = {static_cast<float>(width), static_cast<float>(height)};
    u.params = {static_cast<float>(amount), static_cast<float>(blend), 0.0f,
                static_cast<float>(kSpreadWithoutCard)};
    u.colourA = stageCompositionOpaque(canvas.theme.stage);
    gl::FullScreenPass pass;
    pass.load = gl::LoadAction::dontCare;
    pass.textures[0] = m_stackTargets[static_cast<std::size_t>(k)]->texture();
    // No matte for a picture layer: texture 2 is the layer again and extra y stays 0.
    pass.textures[1] = canvas.targets[static_cast<std::size_t>(layerTarget)]->texture();
    pass.textures[2] = canvas.targets[static_cast<std::size_t>(layerTarget)]->texture();
    pass.buffers[0] = gl::PassBytes::of(u);
    // Reads stack target k and writes the other one. The caller must flip its k only on true: on
    // false nothing was drawn and the picture so far is still in k.
    m_encoder->draw(m_stackTargets[static_cast<std::size_t>(1 - k)]->framebuffer(), *program, pass);
    m_passes.push_back({"fx_layer", PassRecord::Into::stackTarget, 1 - k});
    return true;
}

std::optional<int> StageComposition::renderStack(Canvas& canvas, LookModel& model,
                                                 const LiveEngine::Frame& frame, int width, int height,
                                                 const StageRenderer::Look& look,
                                                 std::optional<double> dissolve, std::optional<double> glide,
                                                 double dt) {
    using Kind = StageRenderer::Mode::Kind;
    const Kind mode = canvas.mode.kind();
    // Cleared before the first early return, so that passes() never shows the passes of an earlier
    // frame.
    m_passes.clear();

    // Bookkeeping, also on a frame that draws nothing.
    m_frameSlot = (m_frameSlot + 1) % 3;
    ++m_previewTick;
    // The renderer's card drawing reads the groups, the previewing set and the frame slot back
    // from this object, so all three must be up to date before the first card list is drawn.
    m_groupsNow = look.stack.groups;
    if (canvas.targets.size() != 3) return std::nullopt;

    // Card previews are asked for on every fourth stage frame only.
    m_previewing.clear();
    // The set was emptied just above, so on the other three of four frames no card is asked for a
    // preview. Expanded cards are left out.
    if (mode == Kind::stage && model.showsCardPreviews() && m_previewTick % 4 == 0) {
        const Stack stack = model.stack();
        const std::set<Uuid> expanded = model.expandedLayers();
        for (const EffectLayer& card : stack.cards(model.shownLayer()))
            if (!expanded.count(card.id)) m_previewing.insert(card.id);
    }

    // lastOutput still holds the previous frame's index here, since it is replaced only at the end
    // of this function.
    const auto lastPicture = [&]() -> const gl::RenderTarget* {
        if (!canvas.lastOutput || *canvas.lastOutput < 0 || *canvas.lastOutput >= 3) return nullptr;
        return canvas.targets[static_cast<std::size_t>(*canvas.lastOutput)].get();
    };
    // The watch is given the previous frame's picture, which may lie in target 0, so it has to run
    // before the base source is drawn there.
    if (mode == Kind::stage || mode == Kind::offline) {
        m_watch.watch(look.baseCards, look.stack.source, look.basePictureIdentity, dissolve,
                      glide.has_value(),
                      {canvas.theme, canvas.started, lastPicture(), canvas.snapshot, mode != Kind::offline},
                      canvas.fade);
    }

    const StageUniforms block = baseBlock(frame, width, height, canvas.theme);
    const auto target = [&](int i) -> const gl::RenderTarget& {
        return *canvas.targets[static_cast<std::size_t>(i)];
    };
    // Every list starts from target 0, so its input must have been put there first, by a source or
    // by a blit. Without a renderLayers callback the answer is 0 and the picture stays as it was.
    const auto drawList = [&](const std::vector<EffectLayer>& cards, const Uuid& id, std::set<Uuid>& drawn) {
        return canvas.renderLayers ? canvas.renderLayers(cards, id, 0, block, drawn) : 0;
    };

    // The base source; without it there is no frame.
    if (!m_sources.renderSource(look.stack.source, look.kind, look.basePicture, block, frame, baseListId(),
                                target(0).framebuffer(), canvas.theme))
        return std::nullopt;
    m_passes.push_back({sourceName(look.kind), PassRecord::Into::target, 0});

    // One set gathers the card ids of the base, layer and finish lists. pruneCards drops the state
    // of every card not in it, which includes the cards of a layer skipped because it has faded
    // out.
    std::set<Uuid> drawn;
    int s = drawList(look.baseCards, baseListId(), drawn);

    // The isolated picture layer stands alone: its alone level eases up and the base is veiled by it.
    std::optional<Uuid> isolated;
    // In the other modes no layer is isolated, so every goal below is 0.
    if (mode == Kind::stage || mode == Kind::scene) {
        const LayerRef shown = model.shownLayer();
        if (shown.which == LayerRef::Case::upper && model.isolatedLayer()) isolated = shown.id;
    }
    std::map<Uuid, double> alone;
    for (const MediaLayer& layer : look.stack.upper) {
        const double goal = isolated && *isolated == layer.id ? 1.0 : 0.0;
        const auto found = m_aloneness.find(layer.id);
        // Before the first frame the level starts at its goal, so a picture that opens with an
        // isolated layer shows it alone at once instead of easing into it.
        const double current = found != m_aloneness.end() ? found->second : (canvas.started ? 0.0 : goal);
        const double level = eased(current, goal, dt, kPresenceTau);
        m_aloneness[layer.id] = level;
        // Only levels above 0 enter the map, already shaped; a layer missing from it counts as 0
        // further down.
        if (level > 0) alone[layer.id] = smoothstep01(level);
    }
    double mostAlone = 0;
    // While isolation passes from one layer to another, both are partly alone. The larger level
    // sets the veil: 0.3 and 0.7 veil by 0.7, not by their sum.
    for (const auto& [id, level] : alone) mostAlone = std::max(mostAlone, level);
    // The veil comes after the base cards and before the picture layers, so it darkens the base
    // without touching the layers laid over it.
    if (mostAlone > kShown) s = veil(canvas, s, mostAlone);

    // Picture layers and the mix, through the two stack targets.
    if ((!look.stack.upper.empty() || !look.stack.finish.empty()) && ensureStackTargets(canvas)) {
        // The base may have ended in any of the three targets. Copying it out frees them all for
        // the layers' chains. This path is also taken with finishing cards alone, because the blit
        // back brings the picture to target 0, where their list starts.
        gl::blit(target(s).framebuffer(), m_stackTargets[0]->framebuffer());
        m_passes.push_back({"blit", PassRecord::Into::stackTarget, 0});
        int k = 0;
        for (const MediaLayer& layer : look.stack.upper) {
            // Stepped before the test below, so a layer that is too faint to draw still moves
            // toward its target and can come back.
            const double p = mediaPresence(layer, glide, dt, canvas.started);
            if (p <= kShown) continue;
            const auto picture = look.layerTextures.find(layer.id);
            if (!m_sources.renderSource(layer.source, layer.source.kind,
                                        picture != look.layerTextures.end() ? picture->second : nullptr,
                                        block, frame, layer.id, target(0).framebuffer(), canvas.theme))
                continue;
            m_passes.push_back({sourceName(layer.source.kind), PassRecord::Into::target, 0});
            // The chain's result sits in target r only until the next layer's source and cards
            // draw over the frame targets, so it must be composited within this turn of the loop.
            const int r = drawList(layer.cards, layer.id, drawn);
            const auto a_ = alone.find(layer.id);
            const double a = a_ != alone.end() ? a_->second : 0.0;
            double m = layer.mix;
            // The push can carry the mix out of range: a mix of 0.7 with a push of 0.5 at level 1
            // gives 1.2, which is held at 1.
            if (layer.mixReacts)
                m = std::clamp(layer.mix + layer.mixPush * frame.level(layer.mixPulse, Feel::punch), 0.0,
                               1.0);
            // A partly alone layer is laid twice: by its own blend and mix, fading out, then by
            // the normal blend without its mix, fading in. With p = 1, m = 0.6 and a = 0.25 the
            // amounts are 0.45 and 0.25. Near either end only one of the two passes is drawn.
            if (a < kAlone &&
                composite(canvas, k, r, (1 - a) * p * m, static_cast<int>(layer.blend), width, height))
                k = 1 - k;
            if (a > kShown &&
                composite(canvas, k, r, p * a, static_cast<int>(BlendMode::normal), width, height))
                k = 1 - k;
        }
        // The finishing list reads target 0, so the stack's result must be back there first.
        gl::blit(m_stackTargets[static_cast<std::size_t>(k)]->framebuffer(), target(0).framebuffer());
        m_passes.push_back({"blit", PassRecord::Into::target, 0});
        s = drawList(look.stack.finish, finishListId(), drawn);
    }

    // Per-layer state goes with its layer: kept by the set of ids, so that a replaced layer (an undo, a
    // template with as many layers) leaves nothing behind.
    std::set<Uuid> layerIds;
    // The ids come from the whole stack, disabled layers included, so a layer that is switched off
    // keeps its level and eases back in from it.
    for (const MediaLayer& layer : look.stack.upper) layerIds.insert(layer.id);
    keepKeys(m_aloneness, layerIds);
    keepKeys(m_layerFades, layerIds);
    std::set<Uuid> sourceIds = layerIds;
    // The base source is kept under its own key; without it here, keepOnly would be told to drop
    // the base along with the removed layers.
    sourceIds.insert(baseListId());
    m_sources.keepOnly(sourceIds);
    if (canvas.pruneCards) canvas.pruneCards(drawn);

    // The card previews' store is looked through on every 240th stage frame.
    if (mode == Kind::stage && m_previewTick % 240 == 0) {
        const std::set<Uuid> stored = model.cardPreviewIds();
        if (!stored.empty()) {
            std::set<Uuid> live;
            // All cards in the model's stack count as live, drawn or not, and the store is touched
            // only if it holds a preview of a card that is gone.
            model.stack().forEachCard([&](const EffectLayer& card) { live.insert(card.id); });
            if (std::any_of(stored.begin(), stored.end(), [&](const Uuid& id) { return !live.count(id); }))
                model.keepCardPreviews(live);
        }
    }

    // The look-change fade from the snapshot.
    if (canvas.fade.fade > 0 && canvas.snapshot) {
        // If the program is missing, the picture stays in s unblended, while the fade below still
        // counts down.
        const gl::Program* program = m_pipeline ? m_pipeline("fx_blend") : nullptr;
        if (program && m_encoder) {
            const int next = (s + 1) % 3;
            StageUniforms u;
            u.size = {static_cast<float>(target(next).width()), static_cast<float>(target(next).height())};
            u.params[0] = static_cast<float>(smoothstep01(canvas.fade.fade));
            gl::FullScreenPass pass;
            pass.load = gl::LoadAction::dontCare;
            pass.textures[0] = target(s).texture();
            pass.textures[1] = canvas.snapshot->texture();
            pass.buffers[0] = gl::PassBytes::of(u);
            m_encoder->draw(target(next).framebuffer(), *program, pass);
            m_passes.push_back({"fx_blend", PassRecord::Into::target, next});
            s = next;
        }
    }
    // Stepped after drawing, so this frame used the value from before the step. With a length of 2
    // s, a frame of 0.1 s takes off 0.05; a length of 0 or less ends the fade at once.
    if (canvas.fade.fade > 0)
        canvas.fade.fade =
            canvas.fade.fadeLength > 0 ? std::max(canvas.fade.fade - dt / canvas.fade.fadeLength, 0.0) : 0.0;

    // The index is taken after the fade pass, so it names the finished picture, which the renderer
    // presents again while the stage is frozen.
    canvas.lastOutput = s;
    canvas.started = true;
    return s;
}

}  // namespace tessaron
