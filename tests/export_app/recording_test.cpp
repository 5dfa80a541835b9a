// The live recording on the central model with a fake song player and listener: its refusals, where the
// sound comes from and goes when recording starts and stops, a recording that got no frame, the queue
// waiting behind it, the record it prepares and where its batch goes. The frames, the sound and the file
// on the real sound server are tested in export_recording/.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "export/stage_recorder.h"
#include "export_app_fixture.h"

namespace tessaron {
namespace {

// Drives the model's recording operations with fakes in place of the song player and the listener.
// Every test takes its model from open(), changes the model's state by hand, starts or stops a
// recording, then checks the recorder, the player's tap and the listener's slot. Stopping clears
// the recording at once, but its outcome arrives later through the main queue, so tests that need
// it go through runUntil().
class RecordingTest : public ExportAppTest {
protected:
    AppModel& open() {
        // Set before begin(), so the hook is in place for the model begin() returns.
        adjust = [this](AppServices& s) {
            s.startExportJob = [this](AppModel& m) {
                // This guard covers only a running recording. After a stop the flag is already
                // false, so the further wait for the recorder's end rests on when the model calls
                // this hook.
                if (!m.recording.get()) startJob(m);
            };
        };
        AppModel& m = begin();
        // Without a device and a stage size above zero every start is refused, so tests that
        // record need both.
        m.hasStageDevice = true;
        m.stagePixels = {320, 180};
        return m;
    }
    // Listening to `listener` (a fake), as the listening operations leave the model.
    void listenTo(const std::shared_ptr<FakeActiveListener>& listener) {
        model->listenerBox.set(listener);
        model->listening.set(true);
    }
    // Runs the main queue until `done` holds (the recorder's end comes from its own queue).
    void runUntil(const std::function<bool()>& done) {
        // Gives up after 3000 rounds of 5 ms, about 15 s, without reporting it; a caller that
        // depends on the condition has to check it afterwards.
        for (int i = 0; i < 3000 && !done(); ++i) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(RecordingTest, RefusalsSayWhyAndRecordNothing) {
    AppModel& m = open();
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string message;
    };
    const std::vector<Case> cases{
        {"an export running",
         [&] { m.exportJob.set(std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 30, 1.0)); },
         "The export's still going: record once it's done."},
        {"the card in its setup", [&] { openCard(); }, "Put the export card away first."},
        {"the card exporting",
         [&] {
             // Set directly, with exportJob left null, so the refusal can only come from the card.
             m.exportStage.set(AppModel::ExportStage{AppModel::ExportStage::Kind::exporting, nullptr, {}});
         },
         "Put the export card away first."},
        {"the card done",
         [&] {
             m.exportStage.set(
                 AppModel::ExportStage{AppModel::ExportStage::Kind::done, nullptr, ExportBatch{}});
         },
         "Put the export card away first."},
        {"no GL device", [&] { m.hasStageDevice = false; }, "Couldn't start recording."},
        {"a stage of no size: no writer",
         [&] {
             // The device flag stays true here, so the zero size alone stops the start.
             m.stagePixels = {0, 0};
         },
         "Couldn't start recording."},
    };
    // All cases share one model, so each pass first undoes what the earlier ones set, leaving a
    // single obstacle in place.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m.exportJob.set(nullptr);
        m.exportStage.set(std::nullopt);
        m.hasStageDevice = true;
        m.stagePixels = {320, 180};
        // Several cases expect the same text, so a message left from the previous pass would hide
        // a missing one.
        m.message.set(std::nullopt);
        c.setUp();
        m.toggleRecording();
        EXPECT_EQ(m.message.get(), c.message);
        // A refusal comes before any side effect: no recorder is left behind, and the song is
        // neither started nor tapped.
        EXPECT_FALSE(m.recording.get());
        EXPECT_FALSE(m.recorder);
        EXPECT_FALSE(player->playing);
        EXPECT_FALSE(player->tap);
    }
}

TEST_F(RecordingTest, APausedSongStartsAndItsSoundIsTappedUntilTheStop) {
    AppModel& m = open();
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get()) << m.message.get().value_or("");
    ASSERT_TRUE(m.recorder);
    EXPECT_EQ(m.recorder->fps(), m.videoFPS.get());
    EXPECT_TRUE(player->playing) << "record on a paused song plays it";
    ASSERT_TRUE(player->tap);
    // 480 stereo frames, 10 ms at 48000 a second. The buffer below takes a bare pointer, so the
    // vector has to outlive the call.
    std::vector<float> silence(2 * 480);
    player->tap(PcmBuffer{silence.data(), 480, 2, 48000, true}, 1.0);  // before any frame: dropped

    m.toggleRecording();  // the record key again stops
    EXPECT_FALSE(m.recording.get());
    EXPECT_FALSE(m.recorder);
    EXPECT_FALSE(player->tap) << "stopping removes the tap";
    runUntil([&] { return m.message.get().has_value(); });
    // Sound alone makes no video: the tap delivered a buffer but no frame came, so neither a batch
    // nor a card appears.
    EXPECT_EQ(m.message.get(), "Nothing was recorded.");
    EXPECT_TRUE(m.exportsReady.get().empty());
    EXPECT_FALSE(m.exportStage.get());

    // An analysing song is not started.
    player->playing = false;
    // Analysis holds back only the playback; the recording itself still starts. The player was set
    // to not playing first because the earlier recording had started it.
    m.analyzing.set(true);
    m.toggleRecording();
    EXPECT_TRUE(m.recording.get());
    EXPECT_FALSE(player->playing);
    m.stopRecording();
    m.stopRecording();  // nothing records: nothing happens
    // A stopped recorder stays in this list until its end has run; waiting keeps that end from
    // outlasting the test.
    runUntil([&] { return m.recordersFinishing.empty(); });
}

TEST_F(RecordingTest, WhileListeningTheListenersSlotHoldsTheRecorderAndNothingStarts) {
    AppModel& m = open();
    auto listener = std::make_shared<FakeActiveListener>();
    listenTo(listener);
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get());
    EXPECT_FALSE(player->playing);
    // The slot holds the recorder itself through its PcmRecorder base, so the player needs no tap.
    EXPECT_EQ(listener->slot.get(), static_cast<PcmRecorder*>(m.recorder.get()));
    EXPECT_FALSE(player->tap);

    // Listening ends mid-recording: the sound comes from the song player from then on.
    m.listening.set(false);
    // The listener stays in its box throughout, so the listening flag alone decides. Each call
    // fills one of slot and tap and empties the other; with both filled, the recorder would get
    // sound from two sources.
    m.setRecordingTap();
    EXPECT_FALSE(listener->slot);
    EXPECT_TRUE(player->tap);
    m.listening.set(true);
    m.setRecordingTap();
    EXPECT_TRUE(listener->slot);
    EXPECT_FALSE(player->tap);

    m.stopRecording();
    EXPECT_FALSE(listener->slot) << "stopping empties the slot";
    EXPECT_FALSE(player->tap);
    runUntil([&] { return m.recordersFinishing.empty(); });
}

TEST_F(RecordingTest, ExportsQueuedWhileRecordingStartOnceItsEndHasRun) {
    AppModel& m = open();
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get());
    ExportRequest request;
    request.title = "Dawn";
    m.appendExport(request);
    EXPECT_FALSE(m.exportJob.get()) << "exports wait while recording";
    m.stopRecording();
    // Nothing has drained the main queue since the stop, so the recorder's end cannot have been
    // handled yet.
    EXPECT_FALSE(m.exportJob.get()) << "and until the recording's end has run";
    runUntil([&] { return m.exportJob.get() != nullptr; });
    EXPECT_TRUE(m.exportJob.get());
    EXPECT_EQ(m.exportRunning.get()->title, "Dawn");
}

TEST_F(RecordingTest, TheRecordNamesWhatPlayedAndTheScene) {
    AppModel& m = open();
    // The index counts from zero, so 2 is the third scene.
    m.book.modify([](SceneBook& book) { book.shelves["base"].current = 2; });
    ExportRecord played = m.recordingRecord();
    EXPECT_EQ(played.title, "Night Drive");
    EXPECT_EQ(played.song, song);
    EXPECT_EQ(played.scene, "Scene 3");
    EXPECT_TRUE(played.sound);
    EXPECT_TRUE(played.framings.empty());
    EXPECT_TRUE(played.videos.empty());
    EXPECT_EQ(played.kind, std::nullopt);
    EXPECT_EQ(played.start, std::nullopt);
    EXPECT_EQ(played.quality, std::nullopt);

    auto listener = std::make_shared<FakeActiveListener>();
    listenTo(listener);
    // With no shelf there is no current scene to look up, and the record leaves the scene out.
    m.book.modify([](SceneBook& book) { book.shelves.clear(); });
    ExportRecord live = m.recordingRecord();
    EXPECT_EQ(live.title, "Tessaron Live");
    EXPECT_EQ(live.artist, std::nullopt);
    EXPECT_EQ(live.song, std::nullopt);
    EXPECT_EQ(live.scene, std::nullopt);
    // Until a track is announced the title falls back to the general one; from here the track's
    // own title and artist are used.
    listener->announced = LiveTrack{"Blue Hour", std::string("Mira"), "mpv", true, 200.0};
    ExportRecord track = m.recordingRecord();
    EXPECT_EQ(track.title, "Blue Hour");
    EXPECT_EQ(track.artist, "Mira");
}

TEST_F(RecordingTest, AFinishedRecordingShowsOnTheCardOnlyWhenNoneShows) {
    AppModel& m = open();
    StageRecorder::Options options;
    options.folder = xdg.cache();
    options.stageWidth = 320;
    options.stageHeight = 180;
    options.format = VideoFormat::square;
    options.fps = 30;
    options.realtime = true;
    // Gets no frames: it only supplies the format, size and rate for the finished video, whose
    // file is a stub written separately.
    const std::shared_ptr<StageRecorder> recorder = StageRecorder::make(options);
    ASSERT_TRUE(recorder);
    const std::filesystem::path file = xdg.cache() / "Tessaron-take.mp4";
    std::ofstream(file) << "movie";
    ExportRecord record;
    record.title = "Night Drive";

    m.recordingFinished(file, recorder, "Night Drive 2026-12-15 03.00", record);
    ASSERT_EQ(m.exportsReady.get().size(), 1u);
    const ExportBatch& batch = m.exportsReady.get()[0];
    ASSERT_EQ(batch.videos.size(), 1u);
    // The size follows the format, not the stage: a square video is 1920 by 1920 although the
    // stage is 320 by 180.
    EXPECT_EQ(batch.videos[0], (FinishedVideo{file, "Night Drive 2026-12-15 03.00", VideoFormat::square, 1920,
                                              1920, 30, VideoKind::mp4}));
    EXPECT_EQ(batch.record, record);
    ASSERT_TRUE(m.exportStage.get());
    EXPECT_EQ(m.exportStage.get()->kind, AppModel::ExportStage::Kind::done);
    EXPECT_EQ(m.exportStage.get()->batch, batch);

    // Puts the card back into setup, which a second finished recording must not replace.
    openCard();
    m.recordingFinished(file, recorder, "Second", record);
    EXPECT_EQ(m.exportsReady.get().size(), 2u) << "it waits among the ready batches";
    EXPECT_EQ(m.exportStage.get()->kind, AppModel::ExportStage::Kind::setup);
}

}  // namespace
}  // namespace tessaron
