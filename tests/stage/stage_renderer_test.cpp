// The stage renderer's frame loop on surfaceless EGL, with a fake host clock and a fake application
// model that counts every call: targets and their sizes, size settling, pacing, the time step, the
// outputs' darkening, the pending dissolve, freezing, mirrors and the device screen, and a renderer
// without a GL context.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "shaders/shader_library.h"
#include "stage/stage_renderer.h"

namespace tessaron {

// Reaches the fade fields that the frame's look sets, to see what remaking the targets does to them.
class StageRendererProbe {
public:
    static void holdBackdrop(StageRenderer& renderer, bool holding, double fade) {
        renderer.m_holdingBackdrop = holding;
        renderer.m_fade = fade;
        renderer.m_needsBackdropClear = false;
    }
    static double fade(const StageRenderer& renderer) { return renderer.m_fade; }
    static bool needsBackdropClear(const StageRenderer& renderer) { return renderer.m_needsBackdropClear; }
};

namespace {

using Rgba = std::array<int, 4>;
using Size = StageRenderer::PixelSize;

// The application model as the renderer sees it, with every call counted.
class StageRendererFakeModel : public StageRenderer::Model {
public:
    State now;
    std::optional<LiveEngine::Frame> last;
    std::optional<double> pendingDissolve;
    std::optional<double> glide;

    int sceneArmingSteps = 0;
    int framesMade = 0;
    int pictureSteps = 0;
    int dissolvesTaken = 0;  // calls that found a pending dissolve
    mutable int glideReads = 0;
    std::optional<Size> stagePixels;
    std::vector<double> framesAskedAt;

    State state() const override { return now; }
    void setStagePixels(int width, int height) override { stagePixels = Size{width, height}; }
    void stepSceneArming(double) override { ++sceneArmingSteps; }
    LiveEngine::Frame frame(double date) override {
        ++framesMade;
        framesAskedAt.push_back(date);
        LiveEngine::Frame made = LiveEngine::Frame::empty();
        made.clock = framesMade;
        return made;
    }
    std::optional<LiveEngine::Frame> lastFrame() const override { return last; }
    void setLastFrame(const LiveEngine::Frame& frame) override { last = frame; }
    void stepPictureAuto(double, const LiveEngine::Frame&) override { ++pictureSteps; }
    std::optional<double> glideSeconds() const override {
        ++glideReads;
        return glide;
    }
    std::optional<double> takePendingDissolve() override {
        if (!pendingDissolve) return std::nullopt;
        ++dissolvesTaken;
        return std::exchange(pendingDissolve, std::nullopt);
    }
};

Theme themeWithStage(int r, int g, int b) {
    Theme theme = Theme::dusk();
    theme.stage = RGB::bytes(r, g, b);
    return theme;
}

Rgba centre(const gl::Texture& texture) {
    const gl::Framebuffer reader(texture);
    const gl::Image image = reader.read();
    const std::uint8_t* p = image.pixel(image.width / 2, image.height / 2);
    return {p[0], p[1], p[2], p[3]};
}

class StageRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setHostClockForTesting([this] { return m_now; });
    }
    void TearDown() override { setHostClockForTesting({}); }

    // A library whose log lines the test keeps.
    PipelineCache::Library library() {
        PipelineCache::Library out = PipelineCache::Library::standard();
        out.log = [this](const std::string& line) { m_log.push_back(line); };
        return out;
    }

    // Draws `frames` frames, the clock moving by `step` seconds before each.
    void drawFrames(StageRenderer& renderer, StageRenderer::View& view, int frames, double step = 1.0 / 60) {
        for (int i = 0; i < frames; ++i) {
            m_now += step;
            renderer.draw(view);
        }
    }

    static StageRenderer::View viewOf(int width, int height) {
        StageRenderer::View view;
        view.width = width;
        view.height = height;
        return view;
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
    double m_now = 100.0;  // host seconds
    StageRendererFakeModel m_model;
    std::vector<std::string> m_log;
};

TEST_F(StageRendererTest, TargetsFollowTheDrawableQualityAndRecording) {
    struct Case {
        const char* name;
        StageRenderer::Mode mode;
        StageQuality quality;
        std::optional<Size> recording;
        Size drawable;
        Size targets;
    };
    const Case cases[] = {
        {"lighter", StageRenderer::Mode::stage(), StageQuality::lighter, {}, {1000, 600}, {750, 450}},
        {"lighter, one pixel", StageRenderer::Mode::stage(), StageQuality::lighter, {}, {1, 1}, {1, 1}},
        {"lighter, rounds half up", StageRenderer::Mode::stage(), StageQuality::lighter, {}, {3, 3}, {2, 2}},
        {"full", StageRenderer::Mode::stage(), StageQuality::full, {}, {1000, 600}, {1000, 600}},
        {"mirror ignores quality",
         StageRenderer::Mode::mirror(),
         StageQuality::lighter,
         {},
         {640, 360},
         {640, 360}},
        {"recording forces its size",
         StageRenderer::Mode::stage(),
         StageQuality::lighter,
         Size{1920, 1080},
         {640, 360},
         {1920, 1080}},
        {"mirror ignores the recording",
         StageRenderer::Mode::mirror(),
         StageQuality::full,
         Size{1920, 1080},
         {64, 36},
         {64, 36}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageRendererFakeModel model;
        model.now.quality = c.quality;
        model.now.recording = c.recording;
        StageRenderer renderer(model, c.mode, library());
        StageRenderer::View view = viewOf(c.drawable.width, c.drawable.height);
        renderer.draw(view);
        ASSERT_EQ(renderer.targets().size(), 3u);
        for (const auto& target : renderer.targets()) {
            EXPECT_EQ(target->width(), c.targets.width);
            EXPECT_EQ(target->height(), c.targets.height);
        }
        ASSERT_NE(renderer.snapshot(), nullptr);
        EXPECT_EQ(renderer.snapshot()->width(), c.targets.width);
        ASSERT_NE(view.texture(), nullptr);
        EXPECT_EQ(view.texture()->width(), c.drawable.width);  // the copy scales to the drawable
        EXPECT_EQ(view.texture()->height(), c.drawable.height);
    }
}

// Targets that cannot be had skip the frame: nothing is stepped and the view shows black, not whatever
// the new drawable's memory held.
TEST_F(StageRendererTest, TargetsThatCannotBeMadeSkipTheFrame) {
    m_model.now.recording = Size{1 << 20, 8};
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    renderer.setTheme(themeWithStage(255, 255, 255));
    StageRenderer::View view = viewOf(6, 4);
    drawFrames(renderer, view, 2);
    EXPECT_TRUE(renderer.targets().empty());
    EXPECT_EQ(m_model.sceneArmingSteps + m_model.framesMade, 0);
    EXPECT_EQ(renderer.lastDraw(), 0.0);
    ASSERT_NE(view.texture(), nullptr);
    EXPECT_EQ(centre(*view.texture()), (Rgba{0, 0, 0, 255}));
}

// Remaking the targets keeps a held first-frame backdrop fading (its new snapshot to be cleared) and ends
// an ordinary look-change fade; a size that cannot be had keeps the old targets.
TEST_F(StageRendererTest, RemakingTargetsKeepsOnlyTheHeldBackdropFade) {
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    ASSERT_TRUE(renderer.ensureTargets(8, 8));
    const gl::RenderTarget* first = renderer.targets()[0].get();

    StageRendererProbe::holdBackdrop(renderer, true, 0.6);
    ASSERT_TRUE(renderer.ensureTargets(16, 8));
    EXPECT_TRUE(StageRendererProbe::needsBackdropClear(renderer));
    EXPECT_DOUBLE_EQ(StageRendererProbe::fade(renderer), 0.6);
    EXPECT_NE(renderer.targets()[0].get(), first);

    StageRendererProbe::holdBackdrop(renderer, false, 0.6);
    ASSERT_TRUE(renderer.ensureTargets(8, 8));
    EXPECT_FALSE(StageRendererProbe::needsBackdropClear(renderer));
    EXPECT_EQ(StageRendererProbe::fade(renderer), 0.0);

    const gl::RenderTarget* kept = renderer.targets()[0].get();
    EXPECT_TRUE(renderer.ensureTargets(8, 8));  // same size: nothing remade
    EXPECT_EQ(renderer.targets()[0].get(), kept);
    EXPECT_FALSE(renderer.ensureTargets(0, 8));
    EXPECT_FALSE(renderer.ensureTargets(1 << 20, 8));
    EXPECT_EQ(renderer.targets()[0].get(), kept);
    EXPECT_EQ(renderer.targets()[0]->width(), 8);
}

// The first size is taken at once; later sizes only after 0.2 s without change.
TEST_F(StageRendererTest, SizeSettlesTwoTenthsOfASecondAfterTheLastChange) {
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    // Times are binary fractions, so that the differences are exact.
    EXPECT_EQ(renderer.settleSize(10.0, 800, 600), (Size{800, 600}));
    EXPECT_EQ(renderer.settleSize(10.125, 900, 600), (Size{800, 600}));
    EXPECT_EQ(renderer.settleSize(10.25, 900, 600), (Size{800, 600}));     // 0.125 s
    EXPECT_EQ(renderer.settleSize(10.25, 1000, 600), (Size{800, 600}));    // moved again
    EXPECT_EQ(renderer.settleSize(10.4375, 1000, 600), (Size{800, 600}));  // 0.1875 s
    EXPECT_EQ(renderer.settleSize(10.5, 1000, 600), (Size{1000, 600}));    // 0.25 s
    EXPECT_EQ(renderer.settleSize(10.5625, 800, 600), (Size{1000, 600}));
    EXPECT_EQ(renderer.settleSize(10.625, 1000, 600), (Size{1000, 600}));  // back before it settled

    // Through the frame loop: the targets keep the old size while the window is dragged.
    StageRenderer::View view = viewOf(200, 100);
    StageRenderer drawing(m_model, StageRenderer::Mode::stage(), library());
    drawFrames(drawing, view, 1);
    view.width = 300;
    drawFrames(drawing, view, 6);  // 0.083 s after the change (measured from the first frame that saw it)
    EXPECT_EQ(drawing.targets()[0]->width(), 200);
    EXPECT_EQ(view.texture()->width(), 300);  // the drawable follows the window at once
    drawFrames(drawing, view, 12);
    EXPECT_EQ(drawing.targets()[0]->width(), 300);
    EXPECT_EQ(m_model.stagePixels, (Size{300, 100}));
    // Settled, the view shows the target that holds the frame itself (made anew for the new size), not a
    // copy of it in its drawable; while the sizes differed it showed its drawable.
    const gl::Texture* shown = view.texture();
    bool aTarget = false;
    for (const auto& target : drawing.targets()) aTarget = aTarget || &target->texture() == shown;
    EXPECT_TRUE(aTarget);
}

TEST_F(StageRendererTest, PaceFollowsTheModelAndTheWindow) {
    struct Case {
        const char* name;
        StageRenderer::Mode mode;
        bool outputOpen, recording, hasWindow, visible, exporting, frozen;
        int rate;
    };
    const Case cases[] = {
        {"plain stage", StageRenderer::Mode::stage(), false, false, true, true, false, false, 60},
        {"hidden", StageRenderer::Mode::stage(), false, false, true, false, false, false, 10},
        {"no window", StageRenderer::Mode::stage(), false, false, false, true, false, false, 10},
        {"exporting", StageRenderer::Mode::stage(), false, false, true, true, true, false, 10},
        {"frozen", StageRenderer::Mode::stage(), false, false, true, true, false, true, 30},
        {"frozen and hidden", StageRenderer::Mode::stage(), false, false, true, false, false, true, 10},
        {"recording while hidden", StageRenderer::Mode::stage(), false, true, true, false, false, false, 60},
        {"output display, frozen", StageRenderer::Mode::stage(), true, false, true, true, false, true, 60},
        {"mirror", StageRenderer::Mode::mirror(), false, false, true, true, false, false, 30},
        {"mirror, recording", StageRenderer::Mode::mirror(), false, true, true, true, false, false, 30},
        {"scene thumbnail", StageRenderer::Mode::scene(2), false, false, true, true, false, false, 30},
        {"offline", StageRenderer::Mode::offline(), true, false, true, true, false, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageRendererFakeModel model;
        model.now.outputOpen = c.outputOpen;
        if (c.recording) model.now.recording = Size{32, 18};
        model.now.exporting = c.exporting;
        model.now.frozen = c.frozen;
        StageRenderer renderer(model, c.mode, library());
        StageRenderer::View view = viewOf(32, 18);
        view.hasWindow = c.hasWindow;
        view.visible = c.visible;
        renderer.paceFrames(view);
        EXPECT_EQ(view.preferredFramesPerSecond(), c.rate);
    }
}

// The window host is told a rate only when it changes.
TEST_F(StageRendererTest, RateIsSetOnlyWhenItChanges) {
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    StageRenderer::View view = viewOf(16, 16);
    std::vector<int> told;
    view.paceChanged = [&](int rate) { told.push_back(rate); };
    drawFrames(renderer, view, 3);  // 60, as the view already runs
    view.visible = false;
    drawFrames(renderer, view, 3);
    view.visible = true;
    m_model.now.frozen = true;
    drawFrames(renderer, view, 3);
    EXPECT_EQ(told, (std::vector<int>{10, 30}));
}

// dt is 1/60 on the first frame and at most 0.1 s; it shows in the outputs' darkening, which eases with
// a time constant of 0.05 s.
TEST_F(StageRendererTest, TimeStepAndOutputDarkening) {
    m_model.now.blackout = true;
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    StageRenderer::View view = viewOf(8, 8);
    EXPECT_EQ(renderer.outputDark(), 0.0);
    drawFrames(renderer, view, 1, 5.0);  // the first frame's step is 1/60 whatever the clock did
    const double afterOne = 1 - std::exp(-(1.0 / 60) / 0.05);
    EXPECT_NEAR(renderer.outputDark(), afterOne, 1e-12);
    EXPECT_NEAR(renderer.outputDark(), 0.28, 0.01);
    EXPECT_DOUBLE_EQ(renderer.lastDraw(), m_now);

    drawFrames(renderer, view, 9);
    EXPECT_NEAR(renderer.outputDark(), 0.96, 0.01);
    EXPECT_NEAR(renderer.outputDark(), 1 - std::exp(-10 * (1.0 / 60) / 0.05), 1e-9);

    // After a 2 s stall the step is 0.1 s, not 2 s.
    m_model.now.blackout = false;
    const double before = renderer.outputDark();
    drawFrames(renderer, view, 1, 2.0);
    EXPECT_NEAR(renderer.outputDark(), before * std::exp(-0.1 / 0.05), 1e-9);

    // Blackout never darkens the stage view itself.
    m_model.now.blackout = true;
    renderer.setTheme(themeWithStage(200, 100, 50));
    drawFrames(renderer, view, 10, 0.1);  // past the first frame's fade-in of 0.9 s
    EXPECT_EQ(centre(*view.texture()), (Rgba{200, 100, 50, 255}));
}

// The stage frame steps the model in order; the pending dissolve is used by exactly one frame.
TEST_F(StageRendererTest, StageFrameStepsTheModelAndConsumesTheDissolveOnce) {
    m_model.pendingDissolve = 2.0;
    m_model.glide = 1.5;
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    StageRenderer::View view = viewOf(8, 8);
    drawFrames(renderer, view, 1);
    EXPECT_FALSE(m_model.pendingDissolve);
    EXPECT_EQ(m_model.dissolvesTaken, 1);
    drawFrames(renderer, view, 3);
    EXPECT_EQ(m_model.dissolvesTaken, 1);
    EXPECT_EQ(m_model.sceneArmingSteps, 4);
    EXPECT_EQ(m_model.framesMade, 4);
    EXPECT_EQ(m_model.pictureSteps, 4);
    EXPECT_EQ(m_model.glideReads, 4);
    ASSERT_TRUE(m_model.last);
    EXPECT_EQ(m_model.last->clock, 4);  // the stage keeps its frame as the model's last frame
    EXPECT_EQ(m_model.stagePixels, (Size{8, 8}));
}

// Frozen: the same picture again every frame; the model's frame and the picture change stand still while
// scene arming still runs, and the dissolve waits. Freezing before any picture renders normally.
TEST_F(StageRendererTest, FreezeRepresentsTheLastPicture) {
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
    StageRenderer::View view = viewOf(12, 8);
    renderer.setTheme(themeWithStage(255, 0, 0));
    drawFrames(renderer, view, 2);
    EXPECT_EQ(centre(*view.texture()), (Rgba{255, 0, 0, 255}));

    m_model.now.frozen = true;
    m_model.pendingDissolve = 1.0;
    renderer.setTheme(themeWithStage(0, 255, 0));
    drawFrames(renderer, view, 3);
    EXPECT_EQ(centre(*view.texture()), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(m_model.sceneArmingSteps, 5);
    EXPECT_EQ(m_model.framesMade, 2);
    EXPECT_EQ(m_model.pictureSteps, 2);
    EXPECT_TRUE(m_model.pendingDissolve);
    EXPECT_EQ(view.preferredFramesPerSecond(), 30);

    m_model.now.frozen = false;
    drawFrames(renderer, view, 12, 0.1);  // past the waiting dissolve of 1 s
    EXPECT_EQ(centre(*view.texture()), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(m_model.framesMade, 14);

    StageRendererFakeModel frozenAtStart;
    frozenAtStart.now.frozen = true;
    StageRenderer fresh(frozenAtStart, StageRenderer::Mode::stage(), library());
    StageRenderer::View other = viewOf(4, 4);
    drawFrames(fresh, other, 1);
    EXPECT_EQ(frozenAtStart.framesMade, 1);
    EXPECT_EQ(fresh.lastOutput(), 1);  // the first frame fades in from the stage colour
}

// Mirrors and thumbnails reuse the stage's last frame and never step the model; with no stage frame yet
// they make one themselves.
TEST_F(StageRendererTest, MirrorsReuseTheStagesFrame) {
    for (StageRenderer::Mode mode : {StageRenderer::Mode::mirror(), StageRenderer::Mode::scene(3)}) {
        StageRendererFakeModel model;
        model.pendingDissolve = 2.0;
        StageRenderer renderer(model, mode, library());
        StageRenderer::View view = viewOf(8, 8);
        drawFrames(renderer, view, 1);
        EXPECT_EQ(model.framesMade, 1);
        model.last = LiveEngine::Frame::empty();
        drawFrames(renderer, view, 2);
        EXPECT_EQ(model.framesMade, 1);
        EXPECT_EQ(model.sceneArmingSteps, 0);
        EXPECT_EQ(model.pictureSteps, 0);
        EXPECT_EQ(model.dissolvesTaken, 0);
        EXPECT_FALSE(model.stagePixels);
        EXPECT_NE(view.texture(), nullptr);
    }
}

// The device screen: only a mirror renders into a texture; a stage renderer answers false and leaves the
// texture untouched.
TEST_F(StageRendererTest, RenderIntoATextureOnlyInMirrorMode) {
    auto screen = gl::RenderTarget::make(10, 6);
    ASSERT_TRUE(screen);
    gl::PassEncoder::clear(screen->framebuffer(), {1, 0, 1, 1});

    StageRenderer stage(m_model, StageRenderer::Mode::stage(), library());
    stage.setTheme(themeWithStage(0, 0, 255));
    EXPECT_FALSE(stage.render(screen->texture()));
    EXPECT_EQ(centre(screen->texture()), (Rgba{255, 0, 255, 255}));
    EXPECT_TRUE(stage.targets().empty());

    StageRenderer mirror(m_model, StageRenderer::Mode::mirror(), library());
    mirror.setTheme(themeWithStage(0, 0, 255));
    EXPECT_TRUE(mirror.render(screen->texture()));
    EXPECT_EQ(centre(screen->texture()), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(mirror.targets()[0]->width(), 10);
    EXPECT_EQ(m_model.framesMade, 1);  // no stage frame yet: it made one
}

// Without its copy shader the view shows the stage colour; a copy shader that does not build is logged
// once, not on every frame.
TEST_F(StageRendererTest, MissingOrBrokenCopyShowsTheStageColour) {
    PipelineCache::Library broken = library();
    broken.source = [](std::string_view name) -> std::string_view {
        if (name == "fx_copy") return "#version 330 core\nout vec4 fragColor;\nvoid main() { oops }\n";
        return shaders::source(name);
    };
    StageRenderer renderer(m_model, StageRenderer::Mode::stage(), broken);
    renderer.setTheme(themeWithStage(10, 20, 30));
    StageRenderer::View view = viewOf(6, 6);
    drawFrames(renderer, view, 5);
    EXPECT_EQ(centre(*view.texture()), (Rgba{10, 20, 30, 255}));
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].rfind("Tessaron: pipeline fx_copy failed: ", 0), 0u) << m_log[0];
}

// A renderer made from another draws with the programs the other built, and what it builds the other
// finds too; its own targets and pictures start anew.
TEST_F(StageRendererTest, ARendererMadeFromAnotherSharesItsProgramsOnly) {
    auto first = std::make_unique<StageRenderer>(m_model, StageRenderer::Mode::offline(), library());
    const gl::Program* copy = first->pipeline("fx_copy");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(first->ensureTargets(8, 8));
    StageRenderer second(m_model, StageRenderer::Mode::offline(), *first);
    EXPECT_TRUE(second.hasDevice());
    EXPECT_TRUE(second.targets().empty());
    EXPECT_EQ(second.pipeline("fx_copy"), copy);
    const gl::Program* crop = second.pipeline("fx_crop");
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(first->pipeline("fx_crop"), crop);
    // The programs outlive the renderer that built them.
    first.reset();
    EXPECT_EQ(second.pipeline("fx_copy"), copy);
    EXPECT_TRUE(m_log.empty());
}

// A renderer made where no GL context is current has no device: it paces, but draws, makes and asks
// nothing.
TEST_F(StageRendererTest, WithoutAContextNothingIsDrawn) {
    m_context->releaseCurrent();
    bool hadDevice = true;
    bool madeTargets = true;
    bool gotPipeline = true;
    int rate = 0;
    std::thread bare([&] {
        StageRenderer renderer(m_model, StageRenderer::Mode::stage(), library());
        StageRenderer::View view = viewOf(8, 8);
        view.visible = false;
        renderer.draw(view);
        hadDevice = renderer.hasDevice();
        madeTargets = renderer.ensureTargets(8, 8);
        gotPipeline = renderer.pipeline("fx_copy") != nullptr;
        rate = view.preferredFramesPerSecond();
    });
    bare.join();
    ASSERT_TRUE(m_context->makeCurrent());
    EXPECT_FALSE(hadDevice);
    EXPECT_FALSE(madeTargets);
    EXPECT_FALSE(gotPipeline);
    EXPECT_EQ(rate, 10);
    EXPECT_EQ(m_model.sceneArmingSteps + m_model.framesMade, 0);
    EXPECT_TRUE(m_log.empty());
}

TEST(StageRendererMode, EqualityComparesSlotsOfSceneModesOnly) {
    using Mode = StageRenderer::Mode;
    EXPECT_EQ(Mode::scene(2), Mode::scene(2));
    EXPECT_NE(Mode::scene(2), Mode::scene(3));
    EXPECT_NE(Mode::scene(0), Mode::stage());
    EXPECT_EQ(Mode::mirror(), Mode::mirror());
    EXPECT_NE(Mode::mirror(), Mode::offline());
}

}  // namespace
}  // namespace tessaron
