// The export card on the central model: opening it (its refusals, the song paused and given back),
// switching its stages and the test for export work behind a closed card.
#include <gtest/gtest.h>

#include "export_app_fixture.h"

namespace tessaron {
namespace {

using Kind = AppModel::ExportStage::Kind;

// Moves the model between no card, setup, exporting and done by calling it directly, with a fake
// player standing for the song. Each test calls begin() first, since both helpers use the model it
// makes. What carries over between the steps is the card's stage, the time and play state kept in
// exportResume, the shelf's open flag and the list of ready batches.
class ExportCardTest : public ExportAppTest {
protected:
    // Empty when no card shows, so a comparison with a Kind fails cleanly instead of reading a
    // missing card.
    std::optional<Kind> stage() const {
        const auto& card = model->exportStage.get();
        return card ? std::optional<Kind>(card->kind) : std::nullopt;
    }
    // Puts a batch straight into the waiting list without an export or a file, and returns a copy
    // whose id and contents the test can compare.
    ExportBatch ready() {
        ExportBatch batch;
        batch.videos.push_back(FinishedVideo{"/tmp/Tessaron-x.mp4", "Night Drive", VideoFormat::stage});
        model->exportsReady.modify([&](std::vector<ExportBatch>& list) { list.push_back(batch); });
        return batch;
    }
};

TEST_F(ExportCardTest, OpeningIsRefusedWithoutASongToExport) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> set;
        const char* message;
    };
    // The playlist holds one song, so index 1 points past it. A loaded song is still refused while
    // it is being analysed, with the same message as no song.
    const Case cases[] = {
        {"recording", [](AppModel& m) { m.recording.set(true); }, "Stop recording first."},
        {"listening with a song loaded", [](AppModel& m) { m.listening.set(true); },
         "Exporting needs a song, not this computer's sound."},
        {"no song", [](AppModel& m) { m.index.set(1); }, "Add a song to export a video of it."},
        {"analysing", [](AppModel& m) { m.analyzing.set(true); }, "Add a song to export a video of it."},
    };
    for (const Case& c : cases) {
        c.set(begin());
        // Set playing before the attempt, so a refusal that had already paused the song would
        // show.
        fake->playing = true;
        model->openExport();
        EXPECT_FALSE(model->exportStage.get()) << c.name;
        EXPECT_EQ(model->message.get(), c.message) << c.name;
        EXPECT_TRUE(fake->playing) << c.name;
        model.reset();
    }
}

TEST_F(ExportCardTest, TheCardPausesTheSongAndHidingTheExportGivesItBack) {
    begin();
    model->setExportFraming(VideoFormat::square, 0.2, 0.3);
    model->rememberExportSetup();
    // Changed after the remembering, so opening the card must bring back 0.2, 0.3 and drop 0.9,
    // 0.9.
    model->setExportFraming(VideoFormat::square, 0.9, 0.9);
    fake->playing = true;
    fake->time = 30;
    model->openExport();
    EXPECT_EQ(stage(), Kind::setup);
    EXPECT_FALSE(fake->playing);
    EXPECT_EQ(model->exportFramings.get().at(VideoFormat::square), (UnitPoint{0.2, 0.3}));

    // Opening again while a card shows changes nothing.
    fake->time = 50;
    model->openExport();
    // A second opening that recorded the song again would hold 50 and false, as the card has
    // already paused it.
    EXPECT_EQ(model->exportResume, (std::pair(30.0, true)));

    auto job = std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 30, 2.0);
    model->exportJob.set(job);
    model->showExporting(job);
    // The job is set, but the card shows it; it counts as activity only once the card is hidden.
    EXPECT_FALSE(model->hasExportActivity());
    model->putDoneCardAway();  // not in the done stage
    EXPECT_EQ(stage(), Kind::exporting);
    model->hideExportCard();
    EXPECT_FALSE(stage());
    // Back to the time kept at opening, not the 50 set since.
    EXPECT_EQ(fake->time, 30);
    EXPECT_TRUE(fake->playing);
    EXPECT_TRUE(model->hasExportActivity());

    // The queue list shows the running export again; a second time does nothing.
    model->exportsShelfOpen.set(true);
    model->showRunningExport();
    EXPECT_EQ(stage(), Kind::exporting);
    // Compares pointers: the card returns to the same job, not a new one.
    EXPECT_EQ(model->exportStage.get()->job, job);
    EXPECT_FALSE(model->exportsShelfOpen.get());
}

// The player is already paused here, so its own state would say not to resume. The shelf's
// libraryResume has to carry over for the song to play again at 12 when the card closes.
TEST_F(ExportCardTest, OpeningFromTheShelfThatPausedTheSongCountsItAsPlaying) {
    begin();
    fake->time = 12;
    model->exportsShelfOpen.set(true);
    model->libraryResume = true;  // the shelf paused the song
    model->openExport();
    EXPECT_EQ(stage(), Kind::setup);
    EXPECT_FALSE(model->exportsShelfOpen.get());
    EXPECT_FALSE(fake->playing);
    model->closeExportSetup();
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 12);
}

TEST_F(ExportCardTest, AReadyBatchShowsOnlyWhileItWaitsAndNoCardShows) {
    begin();
    const ExportBatch batch = ready();
    EXPECT_TRUE(model->hasExportActivity());
    model->showReadyBatch(Uuid::random());  // a batch already saved
    EXPECT_FALSE(stage());

    model->showExportSetup();
    // The setup card keeps its place; the batch goes on waiting and can be shown after the card
    // closes.
    model->showReadyBatch(batch.id);
    EXPECT_EQ(stage(), Kind::setup);
    EXPECT_FALSE(model->hasExportActivity());
    model->closeExportSetup();

    model->exportsShelfOpen.set(true);
    model->showReadyBatch(batch.id);
    EXPECT_EQ(stage(), Kind::done);
    EXPECT_EQ(model->exportStage.get()->batch, batch);
    EXPECT_FALSE(model->exportsShelfOpen.get());
    model->hideExportCard();  // not exporting
    EXPECT_EQ(stage(), Kind::done);
    model->putDoneCardAway();
    EXPECT_FALSE(stage());
    // Putting the card away does not take the batch off the waiting list.
    EXPECT_EQ(model->exportsReady.get().size(), 1u);
}

TEST_F(ExportCardTest, TheCardOpensOnceTheSongOfExportAgainIsAnalysed) {
    begin();
    model->exportAgainSong = song;
    model->exportAgainCheck(song, false);
    EXPECT_FALSE(stage());
    EXPECT_FALSE(model->exportAgainSong);
    // The failed check above cleared the wait, so it is set anew for the successful one.
    model->exportAgainSong = song;
    model->exportAgainCheck(song, true);
    EXPECT_EQ(stage(), Kind::setup);
}

}  // namespace
}  // namespace tessaron
