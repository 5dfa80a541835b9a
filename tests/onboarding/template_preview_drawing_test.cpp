// The drawing of one preview: its clock and look as tables, then real frames on EGL: the readback, the
// stage picture, a failing frame, and whole batches on the worker beside a main thread that changes the
// model.
#include "onboarding/template_preview_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "audio/song_analysis.h"
#include "export/texture_files.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"
#include "platform/gl/offscreen_context.h"
#include "platform/gl/texture.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

// Counts the live threads of this process that carry the previews' name. Linux lists each thread
// as a folder under /proc/self/task, with its name in `comm`.
int previewThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        // If a thread ends between the listing and this read, `name` stays empty and the thread is
        // not counted.
        std::getline(comm, name);
        // Linux keeps at most 15 characters of a thread's name, so the full constant would not
        // match if it were longer.
        if (name == std::string(TemplatePreviews::kThreadName).substr(0, 15))
            ++count;  // as the system keeps it
    }
    return count;
}

// A template on the "paper" palette with only its source chosen. No path and an empty path are
// different values here, and PreviewLook tests both. The id is the same for all, so a batch has to
// give each its own.
Template withSource(SourceKind kind, std::optional<std::string> mediaPath = std::nullopt) {
    Template t;
    t.id = "t";
    t.palette = "paper";
    t.stack.source.kind = kind;
    t.stack.source.mediaPath = std::move(mediaPath);
    return t;
}

TEST(PreviewClock, StartsAtAFixedPointOfTheSongAndStepsAtThirtyFramesASecond) {
    struct Case {
        const char* name;
        std::optional<double> duration;  // none: no analysis
        std::optional<double> bpm;
        double start;
        double tempo;
        bool playing;
    };
    const Case cases[] = {
        {"a 100 s song starts at 30 s", 100, 128, 30, 128, true},
        {"a 200 s song starts at 40 s", 200, 90, 40, 90, true},
        {"no tempo runs at 120", 100, std::nullopt, 30, 120, true},
        {"no analysis: time 0, not playing", std::nullopt, std::nullopt, 0, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SongAnalysis song;
        if (c.duration) song.duration = *c.duration;
        song.bpm = c.bpm;
        // Without a duration the song is left out altogether, as a null pointer, and not passed as
        // a song of length 0.
        const std::vector<PreviewStep> steps = previewSteps(c.duration ? &song : nullptr);
        // One lead-in step and 90 frames, which is three seconds at thirty a second.
        ASSERT_EQ(steps.size(), 91u);
        EXPECT_NEAR(steps[0].date, 1000 - 1.0 / 30, 1e-9);
        // The lead-in lies one frame earlier on the clock but at the same song time as step 1, so
        // the song does not move between the two.
        EXPECT_EQ(steps[0].songTime, c.start);
        EXPECT_EQ(steps[1].date, 1000);
        EXPECT_EQ(steps[1].songTime, c.start);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_NEAR(steps[i].date - steps[i - 1].date, 1.0 / 30, 1e-9);
            // Song time moves only from step 2 on, as steps 0 and 1 share the start.
            if (i > 1) {
                EXPECT_NEAR(steps[i].songTime - steps[i - 1].songTime, 1.0 / 30, 1e-9);
            }
            EXPECT_EQ(steps[i].bpm, c.tempo);
            EXPECT_EQ(steps[i].playing, c.playing);
        }
        // The last index is 90, which is 89 frames after step 1: a start of 30 s ends at about
        // 32.97 s. Without an analysis the time still runs, from 0 to about 2.97 s, although
        // nothing plays.
        EXPECT_NEAR(steps.back().songTime, c.start + 89.0 / 30, 1e-9);
    }
}

TEST(PreviewLook, APictureSourceShowsTheStagePictureOnlyWhenItNamesNoFileOfItsOwn) {
    // A made-up address that is only compared. The look must hand the pointer on without reading
    // through it.
    const auto* stagePicture =
        reinterpret_cast<const gl::Texture*>(std::uintptr_t{0x1000});  // never drawn here
    struct Case {
        const char* name;
        Template look;
        const gl::Texture* picture;
        SourceKind kind;
        bool showsPicture;
    };
    const Case cases[] = {
        {"own file: aura", withSource(SourceKind::picture, "/pictures/own.png"), stagePicture,
         SourceKind::aura, false},
        {"no file: the stage's", withSource(SourceKind::picture), stagePicture, SourceKind::picture, true},
        {"an empty path names no file", withSource(SourceKind::picture, ""), stagePicture,
         SourceKind::picture, true},
        {"no file, none loaded: aura", withSource(SourceKind::picture), nullptr, SourceKind::aura, false},
        {"ground stays", withSource(SourceKind::ground), stagePicture, SourceKind::ground, false},
        {"aura stays", withSource(SourceKind::aura), stagePicture, SourceKind::aura, false},
        {"space stays", withSource(SourceKind::space), stagePicture, SourceKind::space, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StageRenderer::Look look = previewLook(c.look, c.picture);
        EXPECT_EQ(look.kind, c.kind);
        // Sources other than a picture get null even though the stage has a picture loaded.
        EXPECT_EQ(look.basePicture, c.showsPicture ? stagePicture : nullptr);
        EXPECT_EQ(look.stack, c.look.stack);
        // The template's own layers are the base cards too, so the preview starts from the
        // template and not from the stage's cards.
        EXPECT_EQ(look.baseCards, c.look.stack.layers);
        EXPECT_TRUE(look.layerTextures.empty());
    }
}

// Drawing on EGL, in a context of the test's thread.
class PreviewDrawingTest : public ::testing::Test {
protected:
    // The context comes first, as the texture files need one on this thread. A failed assertion
    // here keeps the test body from running.
    void SetUp() override {
        context = gl::OffscreenContext::create();
        ASSERT_NE(context, nullptr);
        files = glTextureFiles();
    }
    void TearDown() override {
        // Textures are deleted through GL, so their owner goes while the context is still there.
        files.reset();
        context.reset();
    }
    // A one-colour PNG of the test's own.
    std::filesystem::path colourPicture(const char* hex) {
        const std::filesystem::path path = dir.root() / (std::string(hex) + ".png");
        // One 64 by 40 frame has the shape of the 480 by 300 preview (both 1.6), so it fills it
        // without a crop. This is EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(testkit::runFfmpeg(std::string("-f lavfi -i color=c=0x") + hex + ":s=64x40 -frames:v 1 " +
                                       testkit::shellQuoted(path)));
        return path;
    }
    // Each colour channel may be off by 3, for rounding on the way through the encoder and the
    // shaders; alpha has to be exactly opaque.
    static void expectColour(const gl::Image& image, int x, int y, int r, int g, int b) {
        const std::uint8_t* p = image.pixel(x, y);
        EXPECT_NEAR(p[0], r, 3);
        EXPECT_NEAR(p[1], g, 3);
        EXPECT_NEAR(p[2], b, 3);
        EXPECT_EQ(p[3], 255);
    }

    testkit::TempXdg dir;
    std::unique_ptr<gl::OffscreenContext> context;
    std::unique_ptr<TextureFiles> files;
};

TEST_F(PreviewDrawingTest, AGroundWithoutCardsReadsBackInItsThemesStageColour) {
    const std::optional<gl::Image> image = drawPreview(withSource(SourceKind::ground), nullptr, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 480);
    EXPECT_EQ(image->height, 300);
    // 480 × 300 pixels at 4 bytes each.
    EXPECT_EQ(image->rgba.size(), 576000u);
    const RGB stage = Theme::named("paper").stage;
    // Stage colours run from 0 to 1 and are rounded, not cut off: 0.5 becomes 128, not 127.
    expectColour(*image, 240, 150, static_cast<int>(std::lround(stage.r * 255)),
                 static_cast<int>(std::lround(stage.g * 255)), static_cast<int>(std::lround(stage.b * 255)));
}

TEST_F(PreviewDrawingTest, APictureSourceWithoutAFileShowsTheStagePicture) {
    // `still` owns the texture and has to stay in scope while `picture`, a bare pointer into it,
    // is drawn.
    std::unique_ptr<TextureSource> still = files->loadStill(colourPicture("C82850"));
    ASSERT_NE(still, nullptr);
    const gl::Texture* picture = still->texture(0);
    ASSERT_NE(picture, nullptr);

    const std::optional<gl::Image> shown = drawPreview(withSource(SourceKind::picture), nullptr, picture);
    ASSERT_TRUE(shown);
    expectColour(*shown, 240, 150, 0xC8, 0x28, 0x50);
    // A second point near a corner, so a picture shown only in the middle would fail.
    expectColour(*shown, 20, 280, 0xC8, 0x28, 0x50);

    // Its own file: drawn as aura, which is not that colour.
    const std::optional<gl::Image> aura =
        drawPreview(withSource(SourceKind::picture, "/pictures/own.png"), nullptr, picture);
    ASSERT_TRUE(aura);
    const std::uint8_t* p = aura->pixel(240, 150);
    // expectColour allows 3 a channel, 9 in all; a sum above 30 is well clear of the stage
    // picture's colour.
    EXPECT_GT(std::abs(p[0] - 0xC8) + std::abs(p[1] - 0x28) + std::abs(p[2] - 0x50), 30);
}

TEST_F(PreviewDrawingTest, OnlyTheLastFrameFailingLosesThePicture) {
    // Frames count from 0 to 89. Losing frame 0 or 10 still leaves a picture, as only the last
    // frame is read back.
    for (int failing : {10, 0, 89}) {
        SCOPED_TRACE(failing);
        const std::optional<gl::Image> image =
            drawPreview(withSource(SourceKind::ground), nullptr, nullptr, nullptr,
                        [failing](int frame) { return frame == failing; });
        EXPECT_EQ(image.has_value(), failing != 89);
    }
    // The flag is raised before the drawing starts, so it gives up without a picture.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(drawPreview(withSource(SourceKind::ground), nullptr, nullptr, &stop));
}

// Whole batches on the worker's own context, against a model whose main thread keeps changing what the
// batch took a copy of.
TEST(TemplatePreviewsOnGL, BatchesRunBesideTheModelAndEndWithTheObject) {
    testkit::KitHarness h;
    testkit::TempXdg xdg;
    // Clears out work that earlier tests left on the shared queue, so it cannot run in the middle
    // of this one.
    MainQueue::shared().drain();
    // The EGL display and the driver's threads stay for the process and take the name of the thread that
    // first opens them: this one, so that only the worker carries the previews' name.
    ASSERT_NE(gl::OffscreenContext::create(), nullptr);
    auto model = std::make_unique<AppModel>(Defaults::standard());
    SongAnalysis song;
    song.duration = 100;
    song.bpm = 124;
    model->analysis.set(song);
    const std::filesystem::path picture = xdg.root() / "stage.png";
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i color=c=0x1E90C8:s=64x40 -frames:v 1 " +
                                   testkit::shellQuoted(picture)));
    model->media.set(MediaSource::make(picture));

    // One template needs the stage's picture, one needs nothing and one is a real built-in, so the
    // batch mixes the cases.
    std::vector<Template> list = {withSource(SourceKind::picture), withSource(SourceKind::ground)};
    list[0].id = "stage-picture";
    list[1].id = "ground";
    list.push_back(Template::builtIn().front());
    auto previews = std::make_unique<TemplatePreviews>();
    previews->render(list, *model);
    ASSERT_TRUE(previews->running());
    int edits = 0;
    // The condition is also the user: every check edits the model before it asks whether the batch
    // is done.
    ASSERT_TRUE(testkit::drainUntil(
        [&] {
            // The user goes on: the look changes and another song loads while the batch draws.
            Stack stack = model->stack.get();
            stack.source.hue = (edits % 10) / 10.0;
            stack.source.kind = edits % 2 ? SourceKind::ground : SourceKind::aura;
            model->stack.set(stack);
            SongAnalysis other;
            other.duration = 50 + edits++;
            model->analysis.set(other);
            // The stage lets go of its picture from the first check on, so the batch has to keep
            // what it took at the start.
            model->media.set(nullptr);
            return !previews->running();
        },
        120));
    for (const Template& t : list) EXPECT_NE(previews->image(t.id), nullptr) << t.id;
    const gl::Image* shown = previews->image("stage-picture");
    ASSERT_NE(shown, nullptr);
    // The colour is that of the picture loaded when the batch began, though the model has none by
    // now.
    const std::uint8_t* p = shown->pixel(240, 150);
    EXPECT_NEAR(p[0], 0x1E, 3);
    EXPECT_NEAR(p[1], 0x90, 3);
    EXPECT_NEAR(p[2], 0xC8, 3);
    // Matches the 100 s song set before the batch, not the ones that replaced it.
    EXPECT_EQ(previews->drawnFor(), std::optional<std::string>("#100"));

    // Another song: all are drawn again; the object going mid-batch takes its worker with it.
    previews->render(Template::builtIn(), *model);
    ASSERT_TRUE(previews->running());
    // The new thread takes a moment to appear under its name. Without this wait, the count of 0
    // below could pass before the worker had started.
    ASSERT_TRUE(testkit::eventually([] { return previewThreads() == 1; }));
    previews.reset();
    // Checked at once, with no waiting: the destructor must not return before its worker has
    // ended.
    EXPECT_EQ(previewThreads(), 0);
    // Runs anything the worker had queued before it went, now that the object is gone and while
    // the model still exists.
    MainQueue::shared().drain();

    model.reset();
    Defaults::closeStandard();
}

}  // namespace
}  // namespace tessaron
