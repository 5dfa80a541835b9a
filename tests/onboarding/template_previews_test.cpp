// The previews' batches with the drawing faked, so that they run without GL: which templates a render
// draws and when, the song key, one batch at a time, and results that outlive the object.
#include "onboarding/template_previews.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit_harness.h"
#include "platform/core/main_queue.h"
#include "platform/gl/offscreen_context.h"
#include "platform/store/defaults.h"
#include "stage/media_source.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

// Threads of this process named as the previews' worker.
int templatePreviewsPreviewThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == std::string(TemplatePreviews::kThreadName).substr(0, 15))
            ++count;  // as the system keeps it
    }
    return count;
}

Template named(const std::string& id) {
    Template t;
    t.id = id;
    t.name = id;
    return t;
}

std::vector<Template> templates(std::initializer_list<const char*> ids) {
    std::vector<Template> out;
    for (const char* id : ids) out.push_back(named(id));
    return out;
}

// What the fake drawing saw and does, shared with the worker under a lock.
struct Script {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> drawn;               // template ids, in the order drawn
    std::vector<TemplatePreviews::Against> seen;  // what each was drawn against
    std::vector<std::string> failing;             // ids whose drawing fails once
    bool held = false;                            // draw() waits until released or stopped
    int drawings = 0;                             // batches that made a drawing

    void release() {
        std::lock_guard<std::mutex> guard(lock);
        held = false;
        changed.notify_all();
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> guard(lock);
        return std::exchange(drawn, {});
    }
};

// A picture of one grey: the number of the drawing's call.
class FakeDrawing final : public TemplatePreviews::Drawing {
public:
    explicit FakeDrawing(Script& script) : m_script(script) {}
    std::optional<gl::Image> draw(const Template& look, const TemplatePreviews::Against& against,
                                  const std::atomic<bool>& stop) override {
        std::unique_lock<std::mutex> guard(m_script.lock);
        while (m_script.held && !stop.load()) m_script.changed.wait_for(guard, std::chrono::milliseconds(5));
        if (stop.load()) return std::nullopt;
        m_script.drawn.push_back(look.id);
        m_script.seen.push_back(against);
        const auto failing = std::find(m_script.failing.begin(), m_script.failing.end(), look.id);
        if (failing != m_script.failing.end()) {
            m_script.failing.erase(failing);
            return std::nullopt;
        }
        gl::Image image;
        image.width = TemplatePreviews::kWidth;
        image.height = TemplatePreviews::kHeight;
        image.rgba.assign(static_cast<std::size_t>(image.width * image.height) * 4,
                          static_cast<std::uint8_t>(m_script.drawn.size()));
        return image;
    }

private:
    Script& m_script;
};

class TemplatePreviewsTest : public ::testing::Test {
protected:
    TemplatePreviewsTest() {
        MainQueue::shared().drain();
        previews = std::make_unique<TemplatePreviews>([this]() -> std::unique_ptr<TemplatePreviews::Drawing> {
            std::lock_guard<std::mutex> guard(script.lock);
            ++script.drawings;
            return std::make_unique<FakeDrawing>(script);
        });
    }
    // Drains the main queue until the batch has ended.
    void finish() {
        ASSERT_TRUE(testkit::drainUntil([&] { return !previews->running(); }));
    }

    testkit::KitHarness h;  // the main thread and its queue
    Script script;
    std::unique_ptr<TemplatePreviews> previews;
};

using Ids = std::vector<std::string>;

TEST_F(TemplatePreviewsTest, DrawsTheMissingPicturesOfASongAndAllAgainForAnother) {
    previews->render(templates({"a", "b", "c"}), "Song#100", {});
    EXPECT_TRUE(previews->running());
    finish();
    EXPECT_EQ(script.take(), (Ids{"a", "b", "c"}));
    ASSERT_NE(previews->image("b"), nullptr);
    EXPECT_EQ(previews->image("b")->width, 480);
    EXPECT_EQ(previews->image("b")->rgba[0], 2);  // pictures arrive under their own ids
    EXPECT_EQ(previews->drawnFor(), std::optional<std::string>("Song#100"));

    // The same song: only a template new since then is drawn; the others keep their pictures.
    previews->render(templates({"a", "b", "d", "c"}), "Song#100", {});
    finish();
    EXPECT_EQ(script.take(), (Ids{"d"}));
    EXPECT_EQ(previews->image("b")->rgba[0], 2);

    // Another song (or none): every picture goes at once, and all are drawn again in order.
    for (const std::optional<std::string>& key :
         {std::optional<std::string>("Song#101"), std::optional<std::string>()}) {
        previews->render(templates({"c", "a"}), key, {});
        EXPECT_EQ(previews->image("a"), nullptr);
        EXPECT_EQ(previews->image("d"), nullptr);
        finish();
        EXPECT_EQ(script.take(), (Ids{"c", "a"}));
        EXPECT_EQ(previews->drawnFor(), key);
    }
}

TEST_F(TemplatePreviewsTest, AFailedPictureIsDrawnAgainAtTheNextRender) {
    script.failing = {"b"};
    previews->render(templates({"a", "b", "c"}), "Song#100", {});
    finish();
    EXPECT_EQ(script.take(), (Ids{"a", "b", "c"}));
    EXPECT_EQ(previews->image("b"), nullptr);
    EXPECT_NE(previews->image("c"), nullptr);

    previews->render(templates({"a", "b", "c"}), "Song#100", {});
    finish();
    EXPECT_EQ(script.take(), (Ids{"b"}));
    EXPECT_NE(previews->image("b"), nullptr);
}

TEST_F(TemplatePreviewsTest, ARenderDuringABatchChangesNothing) {
    script.held = true;
    previews->render(templates({"a", "b"}), "Song#100", {});
    previews->render(templates({"x", "y"}), "Other#5", {});
    EXPECT_EQ(previews->drawnFor(), std::optional<std::string>("Song#100"));
    EXPECT_TRUE(previews->running());
    script.release();
    finish();
    EXPECT_EQ(script.take(), (Ids{"a", "b"}));
    EXPECT_EQ(script.drawings, 1);
    EXPECT_EQ(previews->image("x"), nullptr);
}

TEST_F(TemplatePreviewsTest, NothingToDrawSetsOnlyTheSong) {
    previews->render({}, "Song#100", {});
    EXPECT_FALSE(previews->running());
    EXPECT_EQ(previews->drawnFor(), std::optional<std::string>("Song#100"));

    previews->render(templates({"a"}), "Song#100", {});
    finish();
    script.take();
    previews->render(templates({"a"}), "Song#100", {});  // every picture there already
    EXPECT_FALSE(previews->running());
    EXPECT_EQ(script.drawings, 1);
}

TEST_F(TemplatePreviewsTest, WithoutADrawingThereAreNoPicturesAndTheBatchEnds) {
    previews = std::make_unique<TemplatePreviews>([] { return nullptr; });
    previews->render(templates({"a", "b"}), "Song#100", {});
    finish();
    EXPECT_EQ(previews->image("a"), nullptr);
    EXPECT_EQ(previews->texture("a"), 0u);
}

TEST_F(TemplatePreviewsTest, GoingMidBatchStopsTheWorkerAndDropsWhatIsOnItsWay) {
    // Mid-drawing: the worker stops between frames and is gone with the object.
    script.held = true;
    previews->render(templates({"a", "b", "c"}), "Song#100", {});
    ASSERT_TRUE(testkit::eventually([] { return templatePreviewsPreviewThreads() == 1; }));
    previews.reset();
    EXPECT_EQ(templatePreviewsPreviewThreads(), 0);
    EXPECT_TRUE(script.take().empty());
    MainQueue::shared().drain();  // the ended batch's last word, which found nobody

    // Results already queued when the object goes reach nothing.
    previews = std::make_unique<TemplatePreviews>([this]() -> std::unique_ptr<TemplatePreviews::Drawing> {
        return std::make_unique<FakeDrawing>(script);
    });
    // The queue is the process's own, and other tests' timers may still wait on it: this batch's two
    // pictures and its end are counted on top of those. The worker posts its end and then returns, so
    // once both templates are drawn and its thread is gone, all three are on the queue.
    script.held = false;
    const std::size_t before = MainQueue::shared().pending();
    previews->render(templates({"a", "b"}), "Song#100", {});
    ASSERT_TRUE(testkit::eventually([&] {
        std::lock_guard<std::mutex> guard(script.lock);
        return script.drawn.size() == 2 && templatePreviewsPreviewThreads() == 0;
    }));
    EXPECT_EQ(MainQueue::shared().pending(), before + 3);
    previews.reset();
    EXPECT_EQ(MainQueue::shared().drain(), 3);
    EXPECT_EQ(MainQueue::shared().pending(), before);
}

TEST_F(TemplatePreviewsTest, TheTextureIsMadeOnceInTheContextCurrentAtTheAsk) {
    previews->render(templates({"a"}), "Song#100", {});
    finish();
    EXPECT_EQ(previews->texture("a"), 0u);  // no context current
    auto context = gl::OffscreenContext::create();
    ASSERT_NE(context, nullptr);
    const unsigned texture = previews->texture("a");
    EXPECT_NE(texture, 0u);
    EXPECT_EQ(previews->texture("a"), texture);
    EXPECT_EQ(previews->texture("b"), 0u);
    previews.reset();  // its textures go while the context is current
}

// The song key and what the batch takes from the model: a copy of the analysis and the stage
// picture's file.
TEST_F(TemplatePreviewsTest, TheModelGivesTheSongKeyAndThePicture) {
    testkit::TempXdg xdg;
    auto model = std::make_unique<AppModel>(Defaults::standard());
    EXPECT_EQ(TemplatePreviews::songKey(*model), std::nullopt);

    SongAnalysis song;
    song.duration = 100.25;
    model->analysis.set(song);
    EXPECT_EQ(TemplatePreviews::songKey(*model), std::optional<std::string>("#100.25"));
    model->playlist.set({"/music/Night Drive.mp3"});
    model->index.set(0);
    const std::optional<std::string> title = model->playingTitle();
    ASSERT_TRUE(title && !title->empty());
    EXPECT_EQ(TemplatePreviews::songKey(*model), std::optional<std::string>(*title + "#100.25"));

    const std::filesystem::path picture = xdg.root() / "stage.png";
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i color=c=0x336699:s=32x20 -frames:v 1 " +
                                   testkit::shellQuoted(picture)));
    model->media.set(MediaSource::make(picture));
    ASSERT_NE(model->media.get(), nullptr);

    previews->render(templates({"a"}), *model);
    finish();
    ASSERT_EQ(script.seen.size(), 1u);
    const TemplatePreviews::Against& against = script.seen[0];
    ASSERT_NE(against.analysis, nullptr);
    EXPECT_EQ(against.analysis->duration, 100.25);
    EXPECT_EQ(against.picture, std::optional<std::filesystem::path>(picture));
    EXPECT_FALSE(against.video);
    EXPECT_EQ(previews->drawnFor(), TemplatePreviews::songKey(*model));

    previews.reset();
    model.reset();
    Defaults::closeStandard();
}

}  // namespace
}  // namespace tessaron
