// The frame loop of the stage renderer: pacing, size settling, targets, the time step, the outputs'
// darkening, the model's steps and presentation. The passes that draw a look live in their own files,
// the outputs (recording, output display, export frames) in stage_renderer_outputs.cpp.
#include "stage/stage_renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/gl/current_context.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/pass.h"
#include "platform/gl/record_frame.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/frame_look.h"
#include "stage/media_source.h"
#include "stage/stage_composition.h"

namespace tessaron {
namespace {

constexpr double kSettleSeconds = 0.2;     // a new drawable size must hold this long before it is used
constexpr double kLighterScale = 0.75;     // targets at lighter quality, per side
constexpr double kDeferredCopyWait = 1.0;  // seconds the GPU is given to finish the last frame's drawing
constexpr double kMaxStep = 0.1;           // the longest time step a frame takes, seconds
constexpr double kOutputDarkTau = 0.05;    // seconds
constexpr int kTargetCount = 3;

// The window's UI draws into whatever framebuffer is bound after the stage: put back the binding and
// viewport the renderer found.
class BindingKeeper {
public:
    BindingKeeper() {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_framebuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport.data());
    }
    ~BindingKeeper() {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_framebuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    }
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

private:
    GLint m_framebuffer = 0;
    std::array<GLint, 4> m_viewport{};
};

int scaled(double scale, int pixels) {
    // std::lround rounds half away from zero; a zero-sized side still gets one pixel.
    return std::max(static_cast<int>(std::lround(scale * pixels)), 1);
}

}  // namespace

StageRenderer::StageRenderer(Model& model, Mode mode, PipelineCache::Library library)
    : StageRenderer(model, mode,
                    std::make_shared<PipelineCache>(gl::hasCurrentContext(), std::move(library))) {}

StageRenderer::StageRenderer(Model& model, Mode mode, const StageRenderer& programsFrom)
    : StageRenderer(model, mode, programsFrom.m_pipelines) {}

StageRenderer::StageRenderer(Model& model, Mode mode, std::shared_ptr<PipelineCache> pipelines)
    : m_model(model), m_mode(mode), m_hasDevice(gl::hasCurrentContext()), m_pipelines(std::move(pipelines)) {
    if (m_hasDevice) m_encoder = std::make_unique<gl::PassEncoder>();
    m_composition = std::make_unique<StageComposition>(
        m_hasDevice, [this](std::string_view name) { return pipeline(name); }, m_encoder.get());
    m_effects = std::make_unique<EffectPasses>(m_hasDevice, m_encoder.get(),
                                               [this](std::string_view name) { return pipeline(name); });
}

// Frames still pending are dropped with the renderer: their completions never run.
StageRenderer::~StageRenderer() = default;

const gl::Program* StageRenderer::pipeline(std::string_view name) { return m_pipelines->pipeline(name); }

// One frame, in this order: pace; the drawable; the model's idea of the stage's pixels; the settled size;
// the targets; the time step; the outputs' darkening; the frame (the stage steps the model, and a frozen
// stage presents its last picture again and stops here); the look; the dissolve and glide; rendering;
// presenting.
void StageRenderer::draw(View& view) {
    paceFrames(view);
    if (!m_hasDevice) return;
    const BindingKeeper keep;
    // Recorded frames of earlier frames whose read-back the GPU has finished go to the recorder now, and
    // a recorded frame's copy of a target still to be begun begins before the targets are drawn again.
    finishFrames();
    for (const PendingFrames& pending : m_pending)
        for (const std::shared_ptr<gl::RecordFrame>& frame : pending.frames)
            frame->beginDeferredReadback(kDeferredCopyWait);
    const gl::RenderTarget* drawable = view.currentDrawable();
    if (!drawable) return;
    const double now = hostSeconds();
    const bool isStage = m_mode.kind() == Mode::Kind::stage;
    const Model::State state = m_model.state();
    if (isStage) m_model.setStagePixels(view.width, view.height);

    const PixelSize size = settleSize(now, view.width, view.height);
    // A view showing one of the targets shows it no longer once the targets are made anew.
    const gl::RenderTarget* firstTarget = m_targets.empty() ? nullptr : m_targets.front().get();
    bool haveTargets = false;
    if (isStage && state.recording) {
        haveTargets = ensureTargets(state.recording->width, state.recording->height);
    } else {
        const double scale = isStage && state.quality == StageQuality::lighter ? kLighterScale : 1.0;
        haveTargets = ensureTargets(scaled(scale, size.width), scaled(scale, size.height));
    }
    if (!m_targets.empty() && m_targets.front().get() != firstTarget) view.m_shownTarget = nullptr;
    if (!haveTargets) return;

    const double dt = stepTime(now);
    const double darkTarget = state.blackout ? 1.0 : 0.0;
    m_outputDark += (darkTarget - m_outputDark) * (1 - std::exp(-dt / kOutputDarkTau));

    LiveEngine::Frame frame;
    if (isStage) {
        m_model.stepSceneArming(now);
        // Scene arming may have changed the model: ask again.
        if (m_model.state().frozen && m_lastOutput) {
            present(m_lastOutput, *drawable, &view);
            return;
        }
        frame = m_model.frame(referenceSeconds());
        m_model.setLastFrame(frame);
        m_model.stepPictureAuto(now, frame);
    } else if (std::optional<LiveEngine::Frame> last = m_model.lastFrame()) {
        frame = std::move(*last);
    } else {
        frame = m_model.frame(referenceSeconds());
    }

    const std::optional<Look> shown = look();
    if (!shown) {
        view.m_shownTarget = nullptr;
        gl::PassEncoder::clear(drawable->framebuffer(), stageColour());
        return;
    }
    std::optional<double> dissolve;
    std::optional<double> glide;
    if (isStage) {
        dissolve = m_model.takePendingDissolve();
        glide = m_model.glideSeconds();
    }
    // The look is laid out for the settled drawable size even when the targets are smaller (lighter
    // quality) or have the recording's size.
    m_live = m_model.liveIntensity();
    std::optional<int> output = renderStack(frame, size.width, size.height, *shown, dissolve, glide, dt);
    if (!output) output = m_lastOutput;
    present(output, *drawable, &view);
}

void StageRenderer::paceFrames(View& view) {
    int rate = 30;
    if (m_mode.kind() == Mode::Kind::stage) {
        const Model::State state = m_model.state();
        if (state.outputOpen || state.recording)
            rate = 60;
        else if (!view.hasWindow || !view.visible || state.exporting)
            rate = 10;
        else if (state.frozen)
            rate = 30;
        else
            rate = 60;
    }
    if (view.preferredFramesPerSecond() != rate) view.setPreferredFramesPerSecond(rate);
}

StageRenderer::PixelSize StageRenderer::settleSize(double now, int width, int height) {
    const PixelSize asked{width, height};
    if (!m_settledSize) {
        m_settledSize = asked;
        return asked;
    }
    if (asked == *m_settledSize) return asked;
    if (asked != m_askedSize) {
        m_askedSize = asked;
        m_sizeMovedAt = now;
    }
    if (now - m_sizeMovedAt >= kSettleSeconds) {
        m_settledSize = asked;
        return asked;
    }
    return *m_settledSize;
}

bool StageRenderer::ensureTargets(int width, int height) {
    if (m_targets.size() == kTargetCount && m_targets[0]->width() == width &&
        m_targets[0]->height() == height)
        return true;
    if (!m_hasDevice || width < 1 || height < 1) return false;
    std::vector<std::unique_ptr<gl::RenderTarget>> made;
    for (int i = 0; i < kTargetCount + 1; ++i) {
        made.push_back(gl::RenderTarget::make(width, height));
        if (!made.back()) return false;
    }
    m_snapshot = std::move(made.back());
    made.pop_back();
    m_targets = std::move(made);
    m_histories.clear();
    m_lastOutput.reset();
    // The held first-frame backdrop keeps fading, over a snapshot that must be cleared again; any other
    // look-change fade ends, since its snapshot is gone.
    if (m_holdingBackdrop && m_fade > 0)
        m_needsBackdropClear = true;
    else
        m_fade = 0;
    return true;
}

void StageRenderer::present(std::optional<int> output, const gl::RenderTarget& drawable, View* view) {
    const gl::Program* copy = pipeline("fx_copy");
    if (view) view->m_shownTarget = nullptr;
    const bool isStage = m_mode.kind() == Mode::Kind::stage;
    const gl::RenderTarget* target =
        isTarget(output) && copy && m_encoder ? m_targets[static_cast<std::size_t>(*output)].get() : nullptr;
    if (target && view && isStage && target->width() == drawable.width() &&
        target->height() == drawable.height()) {
        // The window lays the target itself: a full-size pass a frame saved. Nothing draws into the
        // targets again before the next draw, so it holds this frame's picture while it is shown.
        view->m_shownTarget = target;
    } else if (target) {
        gl::FullScreenPass pass;
        pass.load = gl::LoadAction::dontCare;
        pass.textures[0] = target->texture();
        m_encoder->draw(drawable.framebuffer(), *copy, pass);
    } else {
        gl::PassEncoder::clear(drawable.framebuffer(), stageColour());
    }
    if (isStage) {
        recordFrame(output);
        presentOutput(output);
    }
}

bool StageRenderer::render(const gl::Texture& texture) {
    if (m_mode.kind() != Mode::Kind::mirror) return false;
    const BindingKeeper keep;
    if (!ensureTargets(texture.width(), texture.height())) return false;
    const gl::Program* copy = pipeline("fx_copy");
    if (!copy) return false;
    const std::optional<Look> shown = look();
    if (!shown) return false;
    const double dt = stepTime(hostSeconds());
    std::optional<LiveEngine::Frame> frame = m_model.lastFrame();
    if (!frame) frame = m_model.frame(referenceSeconds());
    m_live = m_model.liveIntensity();
    std::optional<int> output =
        renderStack(*frame, texture.width(), texture.height(), *shown, std::nullopt, std::nullopt, dt);
    if (!output) output = m_lastOutput;
    if (!output || *output < 0 || *output >= static_cast<int>(m_targets.size())) return false;
    const gl::Framebuffer into(texture);
    if (!into.complete()) return false;
    gl::FullScreenPass pass;
    pass.load = gl::LoadAction::dontCare;
    pass.textures[0] = m_targets[static_cast<std::size_t>(*output)]->texture();
    m_encoder->draw(into, *copy, pass);
    return true;
}

std::optional<StageRenderer::Look> StageRenderer::look() {
    return buildLook(m_mode, m_model, m_hasDevice, m_previewMedia);
}

std::optional<int> StageRenderer::renderStack(const LiveEngine::Frame& frame, int width, int height,
                                              const Look& look, std::optional<double> dissolve,
                                              std::optional<double> glide, double dt) {
    StageComposition::Canvas canvas{
        m_mode,
        m_theme,
        m_targets,
        m_snapshot.get(),
        m_started,
        m_lastOutput,
        {m_fade, m_fadeLength, m_holdingBackdrop, m_needsBackdropClear},
        [this](const std::vector<EffectLayer>& cards, const Uuid& listId, int input,
               const StageUniforms& block,
               std::set<Uuid>& drawn) { return renderLayers(cards, listId, input, block, drawn); },
        // Per-card state goes with its card, by the set of ids drawn.
        [this](const std::set<Uuid>& drawn) {
            std::erase_if(m_histories, [&](const auto& entry) { return !drawn.count(entry.first); });
            m_effects->prune(drawn);
        }};
    m_effects->presence().setStarted(m_started);
    m_layerFrame = LayerFrame{&frame, width, height, glide, dt};
    const std::optional<int> output =
        m_composition->renderStack(canvas, m_model, frame, width, height, look, dissolve, glide, dt);
    m_layerFrame.reset();
    return output;
}

int StageRenderer::renderLayers(const std::vector<EffectLayer>& cards, const Uuid& listId, int input,
                                const StageUniforms& block, std::set<Uuid>& drawn) {
    if (!m_layerFrame) return input;
    const EffectPasses::Canvas canvas{
        m_targets,
        *m_layerFrame->frame,
        m_theme,
        m_composition->groupsNow(),
        m_composition->previewing(),
        m_live,
        m_layerFrame->dt,
        m_layerFrame->glide,
        m_layerFrame->width,
        m_layerFrame->height,
        [this](const Uuid& card, const gl::Texture& preview) { m_model.setCardPreview(card, preview.id()); },
        m_composition->frameSlot()};
    return m_effects->renderLayers(canvas, cards, listId, input, block, drawn);
}

double StageRenderer::stepTime(double now) {
    const double dt = m_lastDraw == 0 ? 1.0 / 60 : std::min(now - m_lastDraw, kMaxStep);
    m_lastDraw = now;
    return dt;
}

std::array<float, 4> StageRenderer::stageColour() const {
    return {static_cast<float>(m_theme.stage.r), static_cast<float>(m_theme.stage.g),
            static_cast<float>(m_theme.stage.b), 1.0f};
}

// ---------------------------------------------------------------------------------------------------
// View

StageRenderer::View::View() = default;
StageRenderer::View::~View() = default;
StageRenderer::View::View(View&&) noexcept = default;
StageRenderer::View& StageRenderer::View::operator=(View&&) noexcept = default;

void StageRenderer::View::setPreferredFramesPerSecond(int framesPerSecond) {
    m_framesPerSecond = framesPerSecond;
    if (paceChanged) paceChanged(framesPerSecond);
}

const gl::RenderTarget* StageRenderer::View::currentDrawable() {
    if (m_drawable && m_drawable->width() == width && m_drawable->height() == height) return m_drawable.get();
    if (width < 1 || height < 1) return nullptr;
    std::unique_ptr<gl::RenderTarget> made = gl::RenderTarget::make(width, height);
    if (!made) return nullptr;
    // A new texture's contents are undefined, and a frame that is skipped after this still gets shown.
    gl::PassEncoder::clear(made->framebuffer(), {0, 0, 0, 1});
    m_drawable = std::move(made);
    return m_drawable.get();
}

const gl::Texture* StageRenderer::View::texture() const {
    if (m_shownTarget) return &m_shownTarget->texture();
    return m_drawable ? &m_drawable->texture() : nullptr;
}

}  // namespace tessaron
