// The stage renderer's outputs on surfaceless EGL, with a fake host clock, a fake application model and
// a fake recorder: the recording's pacing, veil and hand-over after the read-back; the output display's
// letterbox, veil and blackout; export frames cropped into each output; and StageOutput's veil.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/pass.h"
#include "platform/gl/record_frame.h"
#include "platform/gl/render_target.h"
#include "platform/gl/texture.h"
#include "stage/recording_feed.h"
#include "stage/stage_output.h"
#include "stage/stage_renderer.h"

namespace tessaron {
namespace {

using Rgb = std::array<int, 3>;
using Size = StageRenderer::PixelSize;

constexpr Rgb kPicture{200, 40, 40};
constexpr Rgb kStage{0, 0, 255};

Theme stageTheme() {
    Theme theme = Theme::dusk();
    theme.stage = RGB::bytes(kStage[0], kStage[1], kStage[2]);
    return theme;
}

// A picture of `width` × `height` in one colour, or with its top half `top` and its bottom half `bottom`.
std::unique_ptr<gl::Texture> rendererOutputsPicture(int width, int height, Rgb top, Rgb bottom) {
    auto texture = std::make_unique<gl::Texture>(width, height, gl::TextureFormat::rgba8);
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < height; ++y) {  // GL rows: bottom first
        const Rgb& c = y < height / 2 ? bottom : top;
        for (int x = 0; x < width; ++x)
            rows.insert(rows.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
    }
    texture->upload(rows.data());
    return texture;
}

// Pixel (x, y) of a read-back frame (BGRA, top row first) as r, g, b.
Rgb pixelOf(const gl::RecordFrame& frame, int x, int y) {
    const std::uint8_t* p = frame.bgra() + (static_cast<std::size_t>(y) * frame.width() + x) * 4;
    return {p[2], p[1], p[0]};
}
Rgb centreOf(const gl::RecordFrame& frame) { return pixelOf(frame, frame.width() / 2, frame.height() / 2); }

// Pixel (x, y from the top) of a texture, as r, g, b.
Rgb pixelOf(const gl::Texture& texture, int x, int y) {
    const gl::Framebuffer reader(texture);
    const gl::Image image = reader.read();
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

void expectNear(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[static_cast<std::size_t>(i)], expected[static_cast<std::size_t>(i)], tolerance)
            << "channel " << i;
}

// A recorder that keeps the centre colour and the stamp of every frame handed to it.
class FakeRecorder final : public RecordingFeed {
public:
    FakeRecorder(int width, int height, int fps, int capacity = 6)
        : m_pool(width, height, capacity), m_fps(fps) {}

    int fps() const override { return m_fps; }
    std::shared_ptr<gl::RecordFrame> nextFrame() override {
        ++asked;
        return lend ? m_pool.take() : nullptr;
    }
    void appendFrame(const std::shared_ptr<gl::RecordFrame>& frame, double hostSeconds) override {
        stamps.push_back(hostSeconds);
        centres.push_back(centreOf(*frame));
    }

    bool lend = true;
    int asked = 0;
    std::vector<double> stamps;
    std::vector<Rgb> centres;

private:
    gl::RecordFramePool m_pool;
    int m_fps;
};

// The model: a picture on stage, its switches, the recorder and the output.
class FakeModel final : public StageRenderer::Model {
public:
    State now;
    const gl::Texture* shown = nullptr;
    std::shared_ptr<RecordingFeed> recording;
    std::shared_ptr<StageOutput> display;

    State state() const override { return now; }
    SourceKind sourceKind() override { return SourceKind::picture; }
    std::optional<Media> media() override {
        if (!shown) return std::nullopt;
        return Media{shown, shown, "picture.png"};
    }
    std::shared_ptr<RecordingFeed> recorder() override { return recording; }
    std::shared_ptr<StageOutput> output() override { return display; }
};

class RendererOutputsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        if (!m_context) GTEST_FAIL() << error.message();
        setHostClockForTesting([this] { return m_now; });
        m_picture = rendererOutputsPicture(16, 16, kPicture, kPicture);
        m_model.shown = m_picture.get();
    }
    void TearDown() override { setHostClockForTesting({}); }

    // A stage renderer past the first frame's rise from the stage colour, drawing a `width` × `height` view.
    std::unique_ptr<StageRenderer> warmStage(StageRenderer::View& view, int width, int height) {
        auto renderer = std::make_unique<StageRenderer>(m_model, StageRenderer::Mode::stage());
        renderer->setTheme(stageTheme());
        view.width = width;
        view.height = height;
        drawFrames(*renderer, view, 12, 0.1);
        return renderer;
    }

    void drawFrames(StageRenderer& renderer, StageRenderer::View& view, int frames, double step) {
        for (int i = 0; i < frames; ++i) {
            m_now += step;
            renderer.draw(view);
        }
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
    double m_now = 100.0;  // host seconds
    FakeModel m_model;
    std::unique_ptr<gl::Texture> m_picture;
};

// ---------------------------------------------------------------------------------------------------
// Recording

// At 30 frames a second, frames 16.7 ms apart record every second one (the first always), frames
// 29.4 ms apart every one (4 ms of slack). A frame reaches the recorder only once its read-back is
// done, at the next frame, stamped with the time it was drawn.
TEST_F(RendererOutputsTest, RecordingIsPacedByTimeAndHandedOverAfterTheReadBack) {
    struct Case {
        double step;
        int recorded;  // of 6 frames
    };
    for (const Case& c : {Case{0.0167, 3}, Case{0.0294, 6}}) {
        SCOPED_TRACE(c.step);
        StageRenderer::View view;
        auto renderer = warmStage(view, 16, 16);
        auto recorder = std::make_shared<FakeRecorder>(16, 16, 30);
        m_model.recording = recorder;
        m_model.now.recording = Size{16, 16};

        drawFrames(*renderer, view, 1, c.step);
        const double first = m_now;
        EXPECT_TRUE(recorder->stamps.empty());  // drawn, not yet read back
        EXPECT_EQ(renderer->pendingFrames(), 1u);
        drawFrames(*renderer, view, 5, c.step);
        renderer->finishFrames(5.0);
        EXPECT_EQ(renderer->pendingFrames(), 0u);
        ASSERT_EQ(recorder->stamps.size(), static_cast<std::size_t>(c.recorded));
        EXPECT_DOUBLE_EQ(recorder->stamps[0], first);
        expectNear(recorder->centres[0], kPicture);
        m_model.recording.reset();
    }
}

// The Live master 0.25 veils recorded frames 0.75 towards the stage colour; easing blackout darkens
// them frame by frame; a frozen stage records its held picture.
TEST_F(RendererOutputsTest, RecordedFramesAreVeiledAndAFrozenStageRecordsItsPicture) {
    StageRenderer::View view;
    auto renderer = warmStage(view, 16, 16);
    auto recorder = std::make_shared<FakeRecorder>(16, 16, 30);
    m_model.recording = recorder;
    m_model.now.recording = Size{16, 16};

    m_model.now.liveMode = true;
    m_model.now.liveMaster = 0.25;
    drawFrames(*renderer, view, 1, 1.0 / 30);
    renderer->finishFrames(5.0);
    ASSERT_EQ(recorder->centres.size(), 1u);
    expectNear(recorder->centres[0], {50, 10, 201});  // 0.25 × picture + 0.75 × stage colour

    m_model.now.liveMode = false;
    m_model.now.blackout = true;
    drawFrames(*renderer, view, 5, 1.0 / 30);
    renderer->finishFrames(5.0);
    ASSERT_EQ(recorder->centres.size(), 6u);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_LT(recorder->centres[i][0], recorder->centres[i - 1][0]) << i;  // darker towards the blue
        EXPECT_GT(recorder->centres[i][2], recorder->centres[i - 1][2]) << i;
    }
    EXPECT_GT(recorder->centres[1][0], 60);  // eased, not at once

    m_model.now.blackout = false;
    drawFrames(*renderer, view, 12, 0.1);  // the blackout eases out
    m_model.now.frozen = true;
    const auto green = rendererOutputsPicture(16, 16, {0, 200, 0}, {0, 200, 0});
    m_model.shown = green.get();
    drawFrames(*renderer, view, 3, 1.0 / 30);
    renderer->finishFrames(5.0);
    expectNear(recorder->centres.back(), kPicture);
    m_model.shown = m_picture.get();
}

// Nothing is recorded without a recorder frame or without the veil's shader, and nothing without a
// recorder at all.
TEST_F(RendererOutputsTest, NoRecorderFrameOrNoVeilRecordsNothing) {
    StageRenderer::View view;
    auto renderer = warmStage(view, 16, 16);
    auto recorder = std::make_shared<FakeRecorder>(16, 16, 30);
    m_model.recording = recorder;
    recorder->lend = false;
    drawFrames(*renderer, view, 3, 0.05);
    EXPECT_EQ(recorder->asked, 3);
    EXPECT_EQ(renderer->pendingFrames(), 0u);

    PipelineCache::Library noVeil = PipelineCache::Library::standard();
    noVeil.source = [](std::string_view name) {
        return name == "fx_veil" ? std::string_view() : PipelineCache::Library::standard().source(name);
    };
    StageRenderer plain(m_model, StageRenderer::Mode::stage(), noVeil);
    recorder->lend = true;
    drawFrames(plain, view, 3, 0.05);
    plain.finishFrames(5.0);
    EXPECT_EQ(recorder->asked, 3);  // no frame even asked for
    EXPECT_TRUE(recorder->stamps.empty());
    m_model.recording.reset();
}

// ---------------------------------------------------------------------------------------------------
// The output display

// A wide stage on a display of 16 : 10 gets bars of the stage colour above and below, a square stage
// bars at the sides; the Live master veils the output through its veil, over an unveiled picture; past
// half the eased blackout the output shows the stage colour alone.
TEST_F(RendererOutputsTest, OutputIsLetterboxedVeiledAndBlackedOut) {
    struct Case {
        int width, height;      // the stage
        std::array<int, 4> in;  // the picture's x, y, width, height on the 192 × 120 output
    };
    for (const Case& c : {Case{192, 108, {0, 6, 192, 108}}, Case{64, 64, {36, 0, 120, 120}}}) {
        SCOPED_TRACE(c.width);
        m_model.display = std::make_shared<StageOutput>("HDMI-1#0", 192, 120, stageTheme().stage);
        m_model.now.outputOpen = true;
        StageRenderer::View view;
        auto renderer = warmStage(view, c.width, c.height);
        const gl::Texture& drawn = m_model.display->drawable()->texture();
        const auto [x, y, w, h] = c.in;
        expectNear(pixelOf(drawn, x + w / 2, y + h / 2), kPicture);
        expectNear(pixelOf(drawn, x + 1, y + 1), kPicture);
        expectNear(pixelOf(drawn, x + w - 2, y + h - 2), kPicture);
        if (y > 0) {
            expectNear(pixelOf(drawn, 96, y - 1), kStage, 0);
            expectNear(pixelOf(drawn, 96, y + h), kStage, 0);
        } else {
            expectNear(pixelOf(drawn, x - 1, 60), kStage, 0);
            expectNear(pixelOf(drawn, x + w, 60), kStage, 0);
        }
    }

    m_model.now.liveMode = true;
    m_model.now.liveMaster = 0.25;
    StageRenderer::View view;
    auto renderer = warmStage(view, 192, 120);
    const gl::Texture& drawn = m_model.display->drawable()->texture();
    EXPECT_DOUBLE_EQ(m_model.display->veil(), 0.75);
    expectNear(pixelOf(drawn, 96, 60), kPicture);

    m_model.now.liveMode = false;
    m_model.now.blackout = true;
    drawFrames(*renderer, view, 1, 1.0 / 60);  // eased to about 0.28
    EXPECT_LT(renderer->outputDark(), 0.5);
    EXPECT_DOUBLE_EQ(m_model.display->veil(), 0);
    expectNear(pixelOf(drawn, 96, 60), kPicture);
    drawFrames(*renderer, view, 2, 1.0 / 60);
    EXPECT_GT(renderer->outputDark(), 0.5);
    expectNear(pixelOf(drawn, 96, 60), kStage, 0);
    m_model.display.reset();
}

TEST(StageOutput, VeilIsClampedAndChangesOnlyWhenItMoves) {
    StageOutput output("DP-2#1", 64, 32, RGB{0, 0, 1});
    EXPECT_EQ(output.veil(), 0);
    struct Step {
        double level;
        bool changes;
        double veil;
    };
    const Step steps[] = {
        {0.5, true, 0.5},     {0.5, false, 0.5},
        {0.5005, false, 0.5},  // within a thousandth
        {1.7, true, 1.0},     {-2, true, 0.0},
        {0.3, true, 0.3},     {std::numeric_limits<double>::quiet_NaN(), true, 0.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.level);
        EXPECT_EQ(output.setVeil(step.level), step.changes);
        EXPECT_DOUBLE_EQ(output.veil(), step.veil);
    }
    EXPECT_EQ(output.drawable(), nullptr);  // no GL context here
}

// ---------------------------------------------------------------------------------------------------
// Export frames

class ExportFrameTest : public RendererOutputsTest {
protected:
    void SetUp() override {
        RendererOutputsTest::SetUp();
        m_split = rendererOutputsPicture(16, 16, {255, 0, 0}, {0, 255, 0});
        m_look.kind = SourceKind::picture;
        m_look.basePicture = m_split.get();
        m_look.basePictureIdentity = m_split.get();
    }

    // Renders one frame of `look` into `outputs`, counting completions.
    bool render(StageRenderer& renderer, const StageRenderer::Look& look,
                const std::vector<StageRenderer::ExportOutput>& outputs,
                const gl::RenderTarget* preview = nullptr) {
        return renderer.renderExportFrame(LiveEngine::Frame::empty(), look, std::nullopt, std::nullopt, 0.5,
                                          Size{16, 16}, Size{16, 16}, outputs, preview,
                                          [this](bool readBack) {
                                              ++m_completions;
                                              m_readBack = readBack;
                                          });
    }
    // A renderer of export frames past the first frame's rise.
    void warm(StageRenderer& renderer, gl::RecordFramePool& pool) {
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(render(renderer, m_look, {{pool.take(), {0, 0, 1, 1}}}));
        renderer.finishFrames(5.0);
        m_completions = 0;
    }

    std::unique_ptr<gl::Texture> m_split;  // red above green
    StageRenderer::Look m_look;
    int m_completions = 0;
    bool m_readBack = false;
};

// One render cropped into three outputs: the whole frame at its size pixel for pixel, the top half, and
// the bottom-right quarter; the preview is drawn only when one is given.
TEST_F(ExportFrameTest, OneRenderIsCroppedIntoEveryOutput) {
    FakeModel inert;
    StageRenderer renderer(inert, StageRenderer::Mode::offline());
    gl::RecordFramePool whole(16, 16, 4), half(16, 8, 2), quarter(4, 4, 2);
    warm(renderer, whole);

    auto preview = gl::RenderTarget::make(8, 8);
    gl::PassEncoder::clear(preview->framebuffer(), {1, 0, 1, 1});
    std::vector<StageRenderer::ExportOutput> outputs{
        {whole.take(), {0, 0, 1, 1}}, {half.take(), {0, 0, 1, 0.5}}, {quarter.take(), {0.5, 0.5, 0.5, 0.5}}};
    ASSERT_TRUE(render(renderer, m_look, outputs));
    EXPECT_EQ(m_completions, 0);
    renderer.finishFrames(5.0);
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(m_readBack);
    expectNear(pixelOf(preview->texture(), 4, 4), {255, 0, 255}, 0);  // not asked for

    ASSERT_TRUE(renderer.lastOutput());
    const gl::Texture& drawn =
        renderer.targets()[static_cast<std::size_t>(*renderer.lastOutput())]->texture();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(pixelOf(*outputs[0].frame, x, y), pixelOf(drawn, x, y)) << x << "," << y;
    for (int y = 0; y < 8; y += 7)
        for (int x = 0; x < 16; x += 5) expectNear(pixelOf(*outputs[1].frame, x, y), {255, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) expectNear(pixelOf(*outputs[2].frame, x, y), {0, 255, 0});

    ASSERT_TRUE(render(renderer, m_look, {{whole.take(), {0, 0, 1, 1}}}, preview.get()));
    renderer.finishFrames(5.0);
    expectNear(pixelOf(preview->texture(), 4, 1), {255, 0, 0}, 2);
    expectNear(pixelOf(preview->texture(), 4, 6), {0, 255, 0}, 2);
}

// A stack that draws nothing shows the previous frame again; on a renderer's first frame that is a
// failure, without the completion.
TEST_F(ExportFrameTest, AStackThatDrawsNothingReusesTheLastFrame) {
    FakeModel inert;
    StageRenderer renderer(inert, StageRenderer::Mode::offline());
    gl::RecordFramePool pool(16, 16, 4);
    StageRenderer::Look nothing = m_look;
    nothing.basePicture = nullptr;  // a picture source with no picture cannot be drawn

    EXPECT_FALSE(render(renderer, nothing, {{pool.take(), {0, 0, 1, 1}}}));
    renderer.finishFrames(5.0);
    EXPECT_EQ(m_completions, 0);
    EXPECT_EQ(renderer.pendingFrames(), 0u);

    warm(renderer, pool);
    std::vector<StageRenderer::ExportOutput> outputs{{pool.take(), {0, 0, 1, 1}}};
    ASSERT_TRUE(render(renderer, nothing, outputs));
    renderer.finishFrames(5.0);
    EXPECT_EQ(m_completions, 1);
    expectNear(pixelOf(*outputs[0].frame, 8, 2), {255, 0, 0});
    expectNear(pixelOf(*outputs[0].frame, 8, 13), {0, 255, 0});
}

// Only a renderer in offline mode with both the crop and the copy shaders draws export frames.
TEST_F(ExportFrameTest, OtherModesOrMissingShadersGiveFalse) {
    auto without = [](std::string_view missing) {
        PipelineCache::Library library = PipelineCache::Library::standard();
        library.source = [missing](std::string_view name) {
            return name == missing ? std::string_view() : PipelineCache::Library::standard().source(name);
        };
        return library;
    };
    gl::RecordFramePool pool(16, 16, 2);
    FakeModel inert;
    StageRenderer stage(inert, StageRenderer::Mode::stage());
    StageRenderer mirror(inert, StageRenderer::Mode::mirror());
    StageRenderer noCrop(inert, StageRenderer::Mode::offline(), without("fx_crop"));
    StageRenderer noCopy(inert, StageRenderer::Mode::offline(), without("fx_copy"));
    for (StageRenderer* renderer : {&stage, &mirror, &noCrop, &noCopy}) {
        EXPECT_FALSE(render(*renderer, m_look, {{pool.take(), {0, 0, 1, 1}}}));
        renderer->finishFrames(5.0);
    }
    EXPECT_EQ(m_completions, 0);
}

// An exporter makes its renderer on the main thread, under the window's context, and draws with it under
// its own: nothing made under the first context is used under the second.
TEST_F(ExportFrameTest, ARendererMadeUnderOneContextDrawsUnderAnother) {
    FakeModel inert;
    auto renderer = std::make_unique<StageRenderer>(inert, StageRenderer::Mode::offline());
    {
        gl::ContextError error;
        auto exportContext = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(exportContext) << error.message();
        auto split = rendererOutputsPicture(16, 16, {255, 0, 0}, {0, 255, 0});
        StageRenderer::Look look = m_look;
        look.basePicture = split.get();
        look.basePictureIdentity = split.get();
        gl::RecordFramePool pool(16, 16, 4);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(render(*renderer, look, {{pool.take(), {0, 0, 1, 1}}}));
        std::vector<StageRenderer::ExportOutput> outputs{{pool.take(), {0, 0, 1, 1}}};
        ASSERT_TRUE(render(*renderer, look, outputs));
        renderer->finishFrames(5.0);
        EXPECT_TRUE(m_readBack);
        expectNear(pixelOf(*outputs[0].frame, 8, 2), {255, 0, 0});
        expectNear(pixelOf(*outputs[0].frame, 8, 13), {0, 255, 0});
        renderer.reset();  // its GL objects belong to this context
    }
    ASSERT_TRUE(m_context->makeCurrent());
}

}  // namespace
}  // namespace tessaron
