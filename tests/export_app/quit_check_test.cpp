// The quit check: which alert unsaved videos and waiting or running exports bring, what each answer
// does to the videos and the exports, a save that leaves a video behind, a recording stopped and
// awaited before the check, and the shell ending the run on a later answer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tessaron_app.h"
#include "export/stage_exporter.h"
#include "export_app_fixture.h"
#include "testkit/fake_modal_alert.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// The tests build a pending state by writing to the model's ready list, queue and running export,
// call check(), answer the fake alert, and read the outcome from replies, from the videos folder
// and from the exporter's cancel flag.
class QuitCheckTest : public ExportAppTest {
protected:
    AppModel& open() {
        adjust = [this](AppServices& s) {
            s.alert = &alert;
            // The queue's start waits while a recording runs, as the real one does.
            s.startExportJob = [this](AppModel& m) {
                if (!m.recording.get()) startJob(m);
            };
        };
        AppModel& m = begin();
        m.setExportFolder(videos());
        // saved() walks this folder, and directory_iterator throws when the folder does not exist,
        // which would otherwise happen in a test that saves nothing.
        fs::create_directories(videos());
        return m;
    }
    fs::path videos() const { return xdg.home() / "Videos"; }
    fs::path work() const { return xdg.cache() / "tessaron" / "work"; }

    // A ready batch of `count` videos whose files wait in the working folder.
    ExportBatch ready(int count, const std::string& name) {
        ExportBatch batch;
        batch.record.title = name;
        for (int i = 0; i < count; ++i) {
            FinishedVideo v;
            v.url = work() / ("Tessaron-" + Uuid::random().text() + ".mp4");
            std::ofstream(v.url) << "movie";
            v.name = name + " " + std::to_string(i + 1);
            v.width = 1920;
            v.height = 1080;
            v.fps = 30;
            batch.videos.push_back(v);
        }
        model->exportsReady.modify([&](std::vector<ExportBatch>& r) { r.push_back(batch); });
        return batch;
    }
    static ExportRequest request(const std::string& title) {
        ExportRequest r;
        r.title = title;
        return r;
    }
    void queued(int count) {
        for (int i = 0; i < count; ++i)
            model->exportQueue.modify(
                [&](std::vector<ExportRequest>& q) { q.push_back(request("Queued " + std::to_string(i))); });
    }
    // An export running under an exporter that was never launched: its cancel flag shows a stop.
    void running(const std::string& title) {
        // The three belong together: the request gives the alert its title, the job marks an
        // export as under way, and the exporter carries the cancelled flag the tests read.
        model->exportRunning.set(request(title));
        model->exportJob.set(std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 30, 10.0));
        model->exporter = std::make_shared<StageExporter>();
    }
    // ready() and queued() append, so a test that sets up a second state empties the first one
    // here. The exporter goes too; a later running() then brings a new one with its flag unset.
    void clear() {
        model->exportsReady.set({});
        model->exportQueue.set({});
        model->exportJob.set(nullptr);
        model->exportRunning.set(std::nullopt);
        model->exporter.reset();
    }
    // The callback adds to replies only after an answer of later: a check that returns now adds
    // nothing, and neither does a second check made while the first still waits.
    TerminateReply check() {
        return model->quitCheck([this](bool quit) { replies.push_back(quit); });
    }
    // Runs the main queue until a reply or an alert comes (a recording's end arrives from its queue).
    void awaitAnswerOrAlert() {
        // The wait gives up after 3000 rounds of 5 ms, about 15 s, without failing by itself; the
        // expectations after the call then show what didn't come.
        for (int i = 0; i < 3000 && replies.empty() && !alert.waiting(); ++i) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<fs::path> saved() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(videos())) files.push_back(entry.path());
        return files;
    }

    testkit::FakeModalAlert alert;
    std::vector<bool> replies;
};

TEST_F(QuitCheckTest, TheAlertFollowsWhatIsUnsavedAndWhatRuns) {
    AppModel& m = open();
    EXPECT_EQ(check(), TerminateReply::now) << "nothing unsaved and no export: quit at once";
    EXPECT_TRUE(alert.shown.empty());

    // answer() takes a button's index in these lists. With unsaved videos 0 saves, 1 cancels and 2
    // quits without saving; with only exports pending 0 cancels and 1 quits, so the same number
    // means different things.
    const std::vector<std::string> saveButtons{"Save and Quit", "Cancel", "Quit Without Saving"};
    const std::vector<std::string> saveAllButtons{"Save All and Quit", "Cancel", "Quit Without Saving"};
    const std::vector<std::string> stopButtons{"Cancel", "Quit"};
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string message;
        std::string informative;
        std::vector<std::string> buttons;
    };
    // Videos are counted across batches, 2 + 1 = 3, and a single one changes the wording. The
    // count of exports takes in the running one, 1 + 2 = 3. A lone running export lends its title
    // to the text, while a lone waiting one is only called "It".
    const std::vector<Case> cases{
        {"one video", [&] { ready(1, "Night Drive"); }, "Save the video you made?",
         "It hasn't been saved yet: quitting lets it go. Saving puts it in Videos.", saveButtons},
        {"two batches of three videos and a queued export",
         [&] {
             ready(2, "Night Drive");
             ready(1, "Dawn");
             queued(1);
         },
         "Save the 3 videos you made?",
         "They haven't been saved yet: quitting lets them go. Saving puts them in Videos. The export still "
         "going stops too.",
         saveAllButtons},
        {"one export running", [&] { running("Night Drive"); }, "Stop the export?",
         "Night Drive isn't finished: quitting stops it.", stopButtons},
        {"one export waiting, none running", [&] { queued(1); }, "Stop the export?",
         "It isn't finished: quitting stops it.", stopButtons},
        {"two waiting and one running",
         [&] {
             running("Night Drive");
             queued(2);
         },
         "Stop the exports?", "3 videos aren't made yet: quitting stops them.", stopButtons},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        c.setUp();
        alert.shown.clear();
        EXPECT_EQ(check(), TerminateReply::later);
        ASSERT_EQ(alert.shown.size(), 1u);
        EXPECT_EQ(alert.shown[0].message, c.message);
        EXPECT_EQ(alert.shown[0].informative, c.informative);
        EXPECT_EQ(alert.shown[0].buttons, c.buttons);
        EXPECT_EQ(check(), TerminateReply::later) << "a second request waits for the first answer";
        EXPECT_EQ(alert.shown.size(), 1u);
        alert.answer(std::nullopt);  // Escape: stay
    }
    EXPECT_EQ(replies, std::vector<bool>(cases.size(), false));
    // The last case's state is still in place, as clear() runs only at the start of a round: two
    // queued exports and a running exporter.
    EXPECT_EQ(m.exportQueue.get().size(), 2u) << "staying changes nothing";
    EXPECT_FALSE(m.exporter->cancelled.load());
}

TEST_F(QuitCheckTest, SaveAllAndQuitSavesEveryVideoQuietlyThenStopsTheExports) {
    AppModel& m = open();
    ready(2, "Night Drive");
    ready(1, "Dawn");
    queued(1);
    running("Sunset");
    // Held in a pointer of the test's own, so the flag can still be read if the model lets its
    // exporter go when the exports stop.
    const std::shared_ptr<StageExporter> exporter = m.exporter;
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(0);
    EXPECT_EQ(replies, std::vector<bool>{true});
    EXPECT_EQ(saved().size(), 3u);
    EXPECT_TRUE(m.exportsReady.get().empty());
    EXPECT_EQ(m.exportShelf.get().size(), 2u) << "one library record per batch";
    EXPECT_EQ(m.message.get(), std::nullopt) << "saving on the way out says nothing";
    EXPECT_TRUE(m.exportQueue.get().empty());
    EXPECT_TRUE(exporter->cancelled.load());
}

TEST_F(QuitCheckTest, OtherAnswersStayOrLetTheVideosGo) {
    AppModel& m = open();
    running("Night Drive");
    const std::shared_ptr<StageExporter> exporter = m.exporter;
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(0);  // Cancel
    EXPECT_EQ(replies, std::vector<bool>{false});
    EXPECT_TRUE(m.exportJob.get()) << "the export goes on";
    EXPECT_FALSE(exporter->cancelled.load());

    ready(1, "Dawn");
    queued(1);
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(1);  // Cancel
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(2);  // Quit Without Saving
    EXPECT_EQ(replies, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(saved().empty());
    EXPECT_TRUE(m.exportsReady.get().empty()) << "let go: nothing is kept for the next start";
    EXPECT_TRUE(m.exportShelf.get().empty());
    EXPECT_TRUE(m.exportQueue.get().empty());
    EXPECT_TRUE(exporter->cancelled.load());

    // The exporter from above is already cancelled, so a new one is needed for its flag to prove
    // anything about this answer.
    clear();
    queued(1);
    running("Sunset");
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(1);  // Quit
    EXPECT_EQ(replies.back(), true);
    EXPECT_TRUE(m.exportQueue.get().empty());
    EXPECT_TRUE(m.exporter->cancelled.load());
}

// A video that cannot be moved into the export folder must not be lost by quitting anyway.
TEST_F(QuitCheckTest, ASaveThatLeavesAVideoBehindStaysAndSaysSo) {
    AppModel& m = open();
    ready(1, "Night Drive");
    const ExportBatch lost = ready(1, "Dawn");
    fs::remove(lost.videos[0].url);
    queued(1);
    ASSERT_EQ(check(), TerminateReply::later);
    alert.answer(0);
    // One failed video turns "Save and Quit" into a stay: the reply is false, and unlike a save
    // that succeeds on the way out, this one shows a message.
    EXPECT_EQ(replies, std::vector<bool>{false});
    EXPECT_EQ(m.message.get(), "Couldn't save the video.");
    EXPECT_EQ(saved().size(), 1u) << "what could be saved is saved";
    ASSERT_EQ(m.exportsReady.get().size(), 1u);
    EXPECT_EQ(m.exportsReady.get()[0].id, lost.id);
    EXPECT_EQ(m.exportQueue.get().size(), 1u) << "nothing stops for a quit that did not happen";
}

// A running recording is a video too: quitting stops it and asks once its end is known.
TEST_F(QuitCheckTest, ARecordingIsStoppedAndItsEndAwaitedBeforeTheCheck) {
    AppModel& m = open();
    // toggleRecording() is given a stage device and a picture size to record. The test draws no
    // frame, which is why the end reports that nothing was recorded.
    m.hasStageDevice = true;
    m.stagePixels = {320, 180};
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get()) << m.message.get().value_or("");
    queued(1);  // waits behind the recording
    EXPECT_EQ(check(), TerminateReply::later);
    // The property is empty as soon as the stop is asked for, though the recording's end comes
    // later through the main queue. An empty recording is therefore no sign that the check can go
    // on.
    EXPECT_FALSE(m.recording.get());
    EXPECT_EQ(check(), TerminateReply::later) << "a second request waits for the same answer";
    EXPECT_TRUE(alert.shown.empty()) << "nothing is asked before the recording has ended";
    awaitAnswerOrAlert();
    EXPECT_EQ(m.message.get(), "Nothing was recorded.");
    ASSERT_EQ(alert.shown.size(), 1u) << "the export behind the recording started, and is asked about";
    EXPECT_EQ(alert.shown[0].message, "Stop the export?");
    // The title shows that the export has left the queue and runs: the start hook held it back
    // while recording was set, and a waiting export would be called "It".
    EXPECT_EQ(alert.shown[0].informative, "Queued 0 isn't finished: quitting stops it.");
    alert.answer(1);
    EXPECT_EQ(replies, std::vector<bool>{true});

    // Without anything left after it, the check answers quit by itself.
    clear();
    // awaitAnswerOrAlert() returns at once while replies holds anything, so the earlier answer has
    // to go before the next wait.
    replies.clear();
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get());
    EXPECT_EQ(check(), TerminateReply::later);
    awaitAnswerOrAlert();
    EXPECT_EQ(replies, std::vector<bool>{true});
    EXPECT_EQ(alert.shown.size(), 1u);
}

// A writer that only makes its file, as a running export's writers have theirs half written.
class HalfWrittenSink final : public ExportSink {
public:
    explicit HalfWrittenSink(std::filesystem::path file) : m_url(std::move(file)) {
        std::ofstream(m_url) << "hal";
    }
    const std::filesystem::path& url() const override { return m_url; }
    int width() const override { return 1920; }
    int height() const override { return 1080; }
    VideoFormat format() const override { return VideoFormat::stage; }
    VideoKind kind() const override { return VideoKind::mp4; }
    bool started() override { return true; }
    std::optional<std::string> failure() const override { return std::nullopt; }
    bool stopped() const override { return false; }
    SinkFrame nextFrame() override { return nullptr; }
    void write(const SinkFrame&, double) override {}
    bool appendSound(const SoundBlock&) override { return false; }
    void finishVideo() override {}
    void finishSound() override {}
    // Does nothing, so the file's removal expected below cannot come from this writer and has to
    // be done by the code that stops the export.
    void stop() override {}
    void finish(std::function<void(std::optional<std::filesystem::path>)>) override {}

private:
    std::filesystem::path m_url;
};

// A logout ends the run without the check (SIGTERM, SIGHUP): the export stops and its partial file goes,
// while the finished videos stay kept for the next start, which offers them again.
TEST_F(QuitCheckTest, EndingTheRunWithoutAskingStopsTheExportsAndKeepsTheVideos) {
    AppModel& m = open();
    ExportRequest done = request("Night Drive");
    done.name = "Night Drive";
    FinishedVideo video;
    video.url = work() / "Tessaron-1.mp4";
    std::ofstream(video.url) << "movie";
    m.exportFinished(done, nullptr, std::vector<FinishedVideo>{video});
    running("Dawn");
    m.exporter->recorders.push_back(std::make_shared<HalfWrittenSink>(work() / "Tessaron-2.mp4"));
    queued(1);

    m.appWillTerminate();
    EXPECT_TRUE(m.exporter->cancelled.load());
    EXPECT_TRUE(m.exportQueue.get().empty());
    EXPECT_FALSE(fs::exists(work() / "Tessaron-2.mp4")) << "the stopped export's partial file is removed";
    EXPECT_TRUE(alert.shown.empty()) << "nothing can be asked at a logout";

    // The model's lists are emptied after appWillTerminate(), and the next run still finds the
    // video: what it offers comes from what was stored, not from this model's memory.
    clear();
    restart();
    AppModel& again = open();
    ASSERT_EQ(again.exportsReady.get().size(), 1u);
    EXPECT_EQ(again.exportsReady.get()[0].record.title, "Night Drive");
    std::ifstream kept(again.exportsReady.get()[0].videos[0].url);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "movie");
}

// Goes through TessaronApp and its hooks, where an answer that comes later has to end the run; the
// tests above call the model's check directly.
class QuitShellTest : public AppModelTest {
protected:
    testkit::FakeModalAlert alert;
};

TEST_F(QuitShellTest, ALaterAnswerToQuitEndsTheRunAndClosesTheWindow) {
    // AppDelegate holds state that outlives a single app object, so it is reset here and again at
    // the end, and what one test installs doesn't reach another.
    AppDelegate::reset();
    int flushes = 0;
    AppServices s = services();
    s.alert = &alert;
    // Marks the end of a run: the count goes up once for each run that ends and stays the same
    // when the quit is cancelled.
    s.darkenControllerLights = [&](AppModel&) { ++flushes; };
    auto app = std::make_unique<TessaronApp>(store(), std::move(s), TessaronApp::Shell{});
    app->installHooks();
    EXPECT_TRUE(app->quitRequested()) << "the model's own check: nothing pending, quit at once";
    EXPECT_EQ(flushes, 1);

    // The first app has ended its run and its services were moved into it, so the second half
    // takes a new app and a new set of services.
    app.reset();
    AppServices again = services();
    again.alert = &alert;
    again.darkenControllerLights = [&](AppModel&) { ++flushes; };
    app = std::make_unique<TessaronApp>(store(), std::move(again), TessaronApp::Shell{});
    app->installHooks();
    app->model().exportQueue.modify([](std::vector<ExportRequest>& q) { q.emplace_back(); });
    EXPECT_FALSE(app->quitRequested());
    ASSERT_TRUE(alert.waiting());
    alert.answer(0);  // Cancel
    // quitRequested() has already returned false when the answer arrives, so the outcome is read
    // from closeRequested(), which stays false after Cancel and becomes true after Quit.
    EXPECT_FALSE(app->closeRequested());
    EXPECT_EQ(flushes, 1);
    EXPECT_FALSE(app->quitRequested());
    alert.answer(1);  // Quit
    EXPECT_TRUE(app->closeRequested());
    EXPECT_EQ(flushes, 2) << "the run ended: the pending save was made";
    // The app goes while flushes and the alert, which its services refer to, still exist, and
    // before the delegate is reset.
    app.reset();
    AppDelegate::reset();
}

}  // namespace
}  // namespace tessaron
