// The stage in the main window: one renderer in stage mode drawing what AppModel gives for each frame,
// into the drawable texture the window shows.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "app/app_model.h"
#include "app/stage_model.h"
#include "app/tessaron_app.h"
#include "export/stage_recorder.h"
#include "platform/core/clock.h"
#include "platform/gl/texture.h"
#include "stage/media_source.h"
#include "stage/stage_output.h"
#include "stage/stage_renderer.h"

namespace tessaron {

// Named rather than file-local: StageDisplay, which tessaron_app.h declares, holds one by value.
namespace app_stage_detail {

// What the renderer reads and writes of the model.
class StageModel final : public StageRenderer::Model {
public:
    // Keeps a reference, so the AppModel has to outlive this object and the renderer that reads
    // through it.
    explicit StageModel(AppModel& model) : m_model(model) {}

    // Copies the model's present values into one State, so a later change in the model does not
    // reach a State already handed out. The recording size stays none when there is neither a
    // recorder nor a drawSize, and a real recorder wins over drawSize.
    State state() const override {
        State s;
        s.quality = m_model.quality.get();
        s.blackout = m_model.blackout.get();
        s.frozen = m_model.frozen.get();
        s.outputOpen = m_model.output.get() != nullptr;
        // exportStage may hold nothing, so it is tested before its kind is read; an export stage
        // of another kind does not count as exporting.
        s.exporting = m_model.exportStage.get() &&
                      m_model.exportStage.get()->kind == AppModel::ExportStage::Kind::exporting;
        s.liveMode = m_model.liveMode.get();
        s.liveMaster = m_model.liveMaster.get();
        // While recording the stage draws at the recording's size.
        if (const std::shared_ptr<StageRecorder>& recorder = m_model.recorder)
            s.recording = StageRenderer::PixelSize{recorder->width(), recorder->height()};
        else if (drawSize)
            s.recording = drawSize;
        return s;
    }
    // The size the stage is drawn at as if it recorded, while nothing does (TessaronApp::drawStageAt).
    std::optional<StageRenderer::PixelSize> drawSize;
    std::shared_ptr<RecordingFeed> recorder() override { return m_model.recorder; }
    std::shared_ptr<StageOutput> output() override { return m_model.output.get(); }
    void setStagePixels(int width, int height) override { m_model.stagePixels = {width, height}; }
    void stepSceneArming(double now) override { m_model.stepSceneArming(now); }
    LiveEngine::Frame frame(double date) override { return m_model.frame(date); }
    void stepPictureAuto(double now, const LiveEngine::Frame& frame) override {
        m_model.stepPictureAuto(now, frame);
    }
    std::optional<double> glideSeconds() const override { return m_model.glideSeconds(); }
    EffectPasses::LiveIntensity liveIntensity() const override {
        return {m_model.liveMode.get(), m_model.liveIntensity.get()};
    }
    // The renderer owns the preview textures; the model keeps their names for the panel.
    void setCardPreview(const Uuid& card, unsigned textureName) override {
        // Adds the card, or replaces the name it had. Names of cards no longer wanted go through
        // keepCardPreviews.
        m_model.cardPreviews[card] = textureName;
    }

    // What the look reads: the stacks with the performance state applied, never the stored one.
    Stack stageStack() override { return m_model.stageStack(); }
    Stack stackToDraw() override { return m_model.stackToDraw(); }
    Stack isolatedStack(const Stack& stack) override { return m_model.isolatedStack(stack); }
    bool isolatedLayer() override { return m_model.isolatedLayer(); }
    SourceKind sourceKind() override { return m_model.sourceKind(); }
    std::optional<Media> media() override {
        // Without a source the answer is none, not a Media with empty members. The pointer handed
        // out does not keep the source alive; the model's own shared pointer does.
        const std::shared_ptr<MediaSource>& source = m_model.media.get();
        if (!source) return std::nullopt;
        return Media{source->texture(), source.get(), source->url().string()};
    }
    const gl::Texture* layerTexture(const SourceSettings& source) override {
        return m_model.overlayTexture(source);
    }
    std::optional<Stack> sceneSlot(int slot) override {
        const SceneSlots slots = m_model.book.get().scenes();
        // A slot outside the shelf and an empty slot both answer none. The bounds are tested first
        // because the last test indexes into the slots.
        if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size() ||
            !slots[static_cast<std::size_t>(slot)])
            return std::nullopt;
        return slots[static_cast<std::size_t>(slot)]->stack;
    }
    LayerRef shownLayer() override { return m_model.shownLayer.get(); }
    Stack stack() override { return m_model.stack.get(); }
    bool showsCardPreviews() override { return m_model.showsCardPreviews.get(); }
    std::set<Uuid> expandedLayers() override { return m_model.expandedLayers.get(); }
    std::set<Uuid> cardPreviewIds() override {
        std::set<Uuid> ids;
        for (const auto& entry : m_model.cardPreviews) ids.insert(entry.first);
        return ids;
    }
    void keepCardPreviews(const std::set<Uuid>& ids) override {
        // Forgets the texture names of cards that are not in ids. It removes map entries and
        // deletes no GL texture, as those belong to the renderer.
        std::erase_if(m_model.cardPreviews, [&](const auto& entry) { return !ids.count(entry.first); });
    }
    // The last frame is kept here and not in AppModel, so the stage and each scene preview, which
    // have a StageModel of their own, do not overwrite one another's.
    std::optional<LiveEngine::Frame> lastFrame() const override { return m_last; }
    void setLastFrame(const LiveEngine::Frame& frame) override { m_last = frame; }
    std::optional<double> takePendingDissolve() override {
        // Reading the dissolve also clears it in the model, so one request is handed out once; a
        // second call answers none until the model sets it again.
        return std::exchange(m_model.pendingDissolve, std::nullopt);
    }

private:
    AppModel& m_model;
    std::optional<LiveEngine::Frame> m_last;
};

}  // namespace app_stage_detail

// Makes an adapter separate from those inside StageDisplay: it has its own last frame and starts
// without a drawSize. The caller owns it and must let it go before the model.
std::unique_ptr<StageRenderer::Model> makeStageModel(AppModel& model) {
    return std::make_unique<app_stage_detail::StageModel>(model);
}

// Bundles what one picture needs: the adapter to the model, the renderer and the view it draws
// into. The stage has one, and so has each scene preview.
class StageDisplay {
public:
    // The renderer is built on m_stageModel, so that member must stay declared before m_renderer:
    // members are built in the order of declaration and destroyed in reverse.
    explicit StageDisplay(AppModel& model, StageRenderer::Mode mode = StageRenderer::Mode::stage())
        : m_model(model), m_stageModel(model), m_renderer(m_stageModel, mode) {}

    unsigned draw(int width, int height, std::function<void(int)> paceChanged,
                  TessaronApp::StageSight sight = {}) {
        m_view.width = width;
        m_view.height = height;
        m_view.hasWindow = sight.hasWindow;
        m_view.visible = sight.visible;
        m_view.paceChanged = std::move(paceChanged);
        const std::string theme = m_model.themeInUse();
        // The theme is compared by id before every draw, so a change in the model shows in the
        // next frame while an unchanged theme is not set again.
        if (theme != m_renderer.theme().id) m_renderer.setTheme(Theme::named(theme));
        m_renderer.draw(m_view);
        const gl::Texture* texture = m_view.texture();
        return texture ? texture->id() : 0;
    }
    bool hasDevice() const { return m_renderer.hasDevice(); }
    const StageRenderer& renderer() const { return m_renderer; }
    void setDrawSize(std::optional<StageRenderer::PixelSize> size) { m_stageModel.drawSize = size; }

private:
    AppModel& m_model;
    app_stage_detail::StageModel m_stageModel;
    StageRenderer m_renderer;
    StageRenderer::View m_view;
};

unsigned TessaronApp::drawStage(int width, int height, StageSight sight,
                                std::function<void(int framesPerSecond)> paceChanged) {
    TESSARON_ASSERT_MAIN();
    // The display is made here and not in the constructor because the GL context is current during
    // this call. hasStageDevice is written to the model at that moment and not on later frames.
    if (!m_stage) {
        m_stage = std::make_shared<StageDisplay>(*m_model);
        m_model->hasStageDevice = m_stage->hasDevice();
    }
    // A scene's preview renderer lives while its preview is drawn: one not drawn since the last stage
    // frame is let go.
    std::erase_if(m_scenes, [](const auto& entry) { return !entry.second.drawn; });
    // Must follow the erase above: cleared first, every preview would look undrawn and be dropped.
    // A slot drawn after this frame survives the next one; if it is not drawn again, the frame
    // after that drops it.
    for (auto& entry : m_scenes) entry.second.drawn = false;
    std::optional<StageRenderer::PixelSize> drawSize;
    if (m_stageDrawSize) drawSize = StageRenderer::PixelSize{m_stageDrawSize->first, m_stageDrawSize->second};
    // Passed on every frame, also when none, so taking the size back through drawStageAt works
    // from the next frame.
    m_stage->setDrawSize(drawSize);
    return m_stage->draw(width, height, std::move(paceChanged), sight);
}

const StageRenderer* TessaronApp::stageRenderer() const {
    TESSARON_ASSERT_MAIN();
    return m_stage ? &m_stage->renderer() : nullptr;
}

void TessaronApp::drawStageAt(std::optional<std::pair<int, int>> pixels) {
    TESSARON_ASSERT_MAIN();
    // Only notes the size; drawStage hands it to the display at its next frame.
    m_stageDrawSize = pixels;
}

unsigned TessaronApp::drawScene(int slot, int width, int height) {
    TESSARON_ASSERT_MAIN();
    // The previews' pace: a frame every 1/30 s, with a little room for the window's frames coming a
    // touch early.
    constexpr double kScenePreviewFrame = 1.0 / 30 - 0.004;
    ScenePreviewDisplay& scene = m_scenes[slot];
    // Set before the early return below, so a preview that is answered with its last picture still
    // counts as drawn and keeps its renderer.
    scene.drawn = true;
    if (!scene.display) {
        scene.display = std::make_shared<StageDisplay>(*m_model, StageRenderer::Mode::scene(slot));
        ++m_scenePreviewCounts.made;
    }
    const double now = hostSeconds();
    const std::pair<int, int> size{width, height};
    // The limit is about 29.3 ms. In a 60 Hz window a call 16.7 ms after the last drawing gets the
    // old texture, and one at 33.3 ms, or a little early at 32 ms, draws. A new size draws at
    // once, and drewAt below zero marks a slot that has not drawn yet.
    if (scene.drewAt >= 0 && size == scene.size && now - scene.drewAt < kScenePreviewFrame)
        return scene.texture;
    scene.drewAt = now;
    scene.size = size;
    // The window's pace is left to the stage, so the frame rates this renderer asks for go
    // nowhere. A result of 0 is kept like any texture and answered until the next drawing is due.
    scene.texture = scene.display->draw(width, height, [](int) {});
    ++m_scenePreviewCounts.drawn;
    return scene.texture;
}

}  // namespace tessaron
