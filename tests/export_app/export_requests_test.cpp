// Export requests on the central model: the outputs by shape and kind, the refusals, the frozen
// snapshot, the two ways into the queue with the song given back, and the default video name.
#include <gtest/gtest.h>

#include "export_app_fixture.h"

namespace tessaron {
namespace {

// Adds two shortcuts to the shared fixture: one takes a request that the test expects to get, the
// other puts the fake player into a playing state. The tests set up the model through begin(),
// change its state, and then compare the request or the player with fixed numbers.
class ExportRequestsTest : public ExportAppTest {
protected:
    ExportRequest request() {
        std::optional<ExportRequest> made = model->makeExportRequest();
        // EXPECT_TRUE does not leave the function, so value_or hands back a default request
        // instead of reading an empty optional; the test is already marked as failed by then.
        EXPECT_TRUE(made);
        return made.value_or(ExportRequest{});
    }
    void playAt(double seconds) {
        // Writes the fake player's fields directly, with no call on the model, so a resume point
        // seen later was taken by the model itself.
        fake->playing = true;
        fake->time = seconds;
    }
};

TEST_F(ExportRequestsTest, OutputsFollowTheShapesAndTheKind) {
    struct Case {
        const char* name;
        VideoKind kind;
        double at;  // the playhead, seconds
        double start, end;
        int fps;
        bool sound;
        std::optional<double> stillAt;
    };
    // A still is a one-frame picture at the end of a short run-up: it ends one frame after stillAt
    // and starts up to 2 s before it, cut at 0. At 0.5 s that gives 0 to 0.5 + 1/60. With the
    // playhead at 200, the end of the song, stillAt moves back to 200 - 1/60 so that its frame
    // still fits.
    const double frame = 1.0 / 60;
    const Case cases[] = {
        {"movie of the part", VideoKind::mp4, 0, 20, 80, 60, true, std::nullopt},
        {"GIF of a one-minute part", VideoKind::gif, 0, 20, 35, 20, false, std::nullopt},
        {"still at 0.5 s", VideoKind::still, 0.5, 0, 0.5 + frame, 60, false, 0.5},
        {"still at the end", VideoKind::still, 200, 198 - frame, 200, 60, false, 200 - frame},
    };
    for (const Case& c : cases) {
        begin();
        model->videoFormat.set(VideoFormat::post);
        // Parts are fractions of the 200 s song, so 0.1 to 0.4 is 20 s to 80 s. The GIF keeps only
        // the first 15 s of those 60, which is why it ends at 35.
        model->setExportPart(0.1, 0.4);
        model->setExportKind(c.kind);
        fake->time = c.at;
        const ExportRequest r = request();
        ASSERT_EQ(r.outputs.size(), 1u) << c.name;
        EXPECT_EQ(r.outputs[0].format, VideoFormat::post) << c.name;
        EXPECT_EQ(r.outputs[0].framing, (UnitPoint{0.5, 0.5})) << c.name;
        EXPECT_NEAR(r.outputs[0].start, c.start, 1e-9) << c.name;
        EXPECT_NEAR(r.outputs[0].end, c.end, 1e-9) << c.name;
        // Exact equality is right here: with a single output, the request's own stretch is the
        // same value, not one calculated again.
        EXPECT_EQ(r.start, r.outputs[0].start) << c.name;
        EXPECT_EQ(r.end, r.outputs[0].end) << c.name;
        EXPECT_EQ(r.fps, c.fps) << c.name;
        EXPECT_EQ(r.sound, c.sound) << c.name;
        EXPECT_EQ(r.stillAt.has_value(), c.stillAt.has_value()) << c.name;
        if (c.stillAt) {
            EXPECT_NEAR(*r.stillAt, *c.stillAt, 1e-9) << c.name;
        }
        // The request keeps the chosen part even where the kind exports less of it (GIF) or
        // ignores it (still).
        EXPECT_EQ(r.part, (ClosedRange{0.1, 0.4})) << c.name;
        model.reset();
    }

    begin();
    model->setExportKind(VideoKind::mp4);
    model->setExportWhat(ExportWhat::wholeSong);
    model->setExportShapes({VideoFormat::wide, VideoFormat::square});
    // Framing belongs to one shape: the square moves to (0.25, 0.75) while the wide output stays
    // centred.
    model->setExportFraming(VideoFormat::square, 0.25, 0.75);
    const ExportRequest r = request();
    ASSERT_EQ(r.outputs.size(), 2u);
    EXPECT_EQ(r.outputs[0].framing, (UnitPoint{0.5, 0.5}));
    EXPECT_EQ(r.outputs[1].framing, (UnitPoint{0.25, 0.75}));
    // The whole song runs from 0:00 to 200 s, which is 3:20.
    EXPECT_EQ(r.summary(), "Wide + Square  \u00b7  0:00\u20133:20");
}

// Each case spoils one condition on a fresh model. The loop case spans 0.002 of 200 s, which is
// 0.4 s and so below the 0.5 s minimum.
TEST_F(ExportRequestsTest, NoRequestWithoutASongOfLengthOrForAShortStretch) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> set;
    };
    const Case cases[] = {
        {"a loop stretch under 0.5 s",
         [](AppModel& m) {
             m.loopStart.set(0.5);
             m.loopEnd.set(0.502);
             m.setExportWhat(ExportWhat::loopStretch);
         }},
        {"no song", [](AppModel& m) { m.index.set(1); }},
        {"listening", [](AppModel& m) { m.listening.set(true); }},
        {"analysing", [](AppModel& m) { m.analyzing.set(true); }},
        {"a song of no length", [this](AppModel&) { player->length = 0; }},
    };
    for (const Case& c : cases) {
        c.set(begin());
        EXPECT_FALSE(model->makeExportRequest()) << c.name;
        model.reset();
    }
}

TEST_F(ExportRequestsTest, TheSnapshotIsNotReachedByLaterEdits) {
    begin();
    analysed(128);
    // The book counts scenes from 0, so index 2 is the one named "Scene 3".
    model->book.modify([](SceneBook& b) { b.setCurrent(2); });
    const ExportRequest r = request();
    EXPECT_EQ(r.scene.bpm, 128);
    EXPECT_TRUE(r.scene.hasTempo);
    // A bar is four beats of 60 / 128 s, together 1.875 s.
    EXPECT_NEAR(r.scene.barSeconds, 240.0 / 128, 1e-12);
    ASSERT_TRUE(r.scene.analysis);
    EXPECT_EQ(r.sceneName, "Scene 3");
    EXPECT_EQ(r.title, "Night Drive");
    EXPECT_EQ(r.song, song);

    // The request's values are noted first, then everything they came from is changed on the
    // model; the request must still hold the noted ones.
    const Stack before = r.scene.stack;
    const std::string palette = model->theme().id;
    EXPECT_EQ(r.scene.theme.id, palette);
    Stack edited = model->stack.get();
    edited.layers.clear();
    model->stack.set(edited);
    // Picks whichever palette is not in use, so that the choice is a real change.
    model->choosePalette(palette == "paper" ? "night" : "paper");
    model->pictures.set({touch("a.png")});
    model->analysis.set(analysisWith(90, 0));
    EXPECT_EQ(r.scene.stack, before);
    EXPECT_EQ(r.scene.theme.id, palette);
    EXPECT_TRUE(r.scene.pictures.empty());
    EXPECT_EQ(r.scene.analysis->bpm, 128);
}

TEST_F(ExportRequestsTest, ExportStartsAtOnceOrWaitsInTheQueue) {
    begin();
    openCard();
    // The playhead reaches 42 s only after the card is open, so the resume point checked below was
    // not taken at the opening.
    playAt(42);
    model->setExportPart(0.1, 0.2);
    model->queueExport();
    EXPECT_FALSE(fake->playing);
    EXPECT_EQ(model->exportResume, (std::pair{42.0, true}));
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::exporting);
    EXPECT_EQ(model->exportStage.get()->job, model->exportJob.get());
    // The pair is exports done and exports in the round; the running one counts towards the total.
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{0, 1}));
    EXPECT_EQ(model->exportSongSetups.at(song).part, (StoredPair{0.1, 0.2}));

    // The card is put away while the export runs; the song plays on from 42 s.
    model->exportStage.set(std::nullopt);
    model->resumeAfterExport();
    EXPECT_TRUE(fake->playing);
    openCard();
    // The resume point is set by hand to 50 s and the player stopped, so the checks below can tell
    // that queueing a waiting export gives the song back itself.
    model->exportResume = std::pair(50.0, true);
    fake->playing = false;
    model->queueExport();  // busy: it waits
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_EQ(model->message.get(), "Night Drive is in the queue: 1 waiting");
    // The running export has left the queue, so the queue holds one request while the round's
    // total is 2.
    EXPECT_EQ(model->exportQueue.get().size(), 1u);
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{0, 2}));
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 50);
    EXPECT_FALSE(model->exportResume);
}

TEST_F(ExportRequestsTest, AFailedStartClosesTheCardAndGivesTheSongBack) {
    begin();
    // Makes the start of the job fail; the counter `starts` shows that it was still tried once.
    startable = false;
    openCard();
    playAt(42);
    openCard();
    model->togglePartPlay();
    model->queueExport();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_FALSE(model->playingPart.get());
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 0);  // where the part play had taken it
    EXPECT_FALSE(model->exportResume);
}

TEST_F(ExportRequestsTest, TheVideoNameSaysWhatPlays) {
    begin();
    model->songTags.modify([&](auto& tags) { tags[song] = SongTags{"AC/DC Live", std::nullopt}; });
    // rfind with position 0 matches only at the very start, so this is a prefix test and the rest
    // of the name is left open. The slash in the title becomes a dash.
    EXPECT_EQ(model->videoName().rfind("AC-DC Live ", 0), 0u) << model->videoName();
    model->index.set(1);
    EXPECT_EQ(model->videoName().rfind("Tessaron ", 0), 0u) << model->videoName();

    auto listener = std::make_shared<FakeActiveListener>();
    model->listenerBox.set(listener);
    model->listening.set(true);
    EXPECT_EQ(model->videoName().rfind("Tessaron Live ", 0), 0u) << model->videoName();
}

}  // namespace
}  // namespace tessaron
