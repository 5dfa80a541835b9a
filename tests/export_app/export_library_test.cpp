// The library on the central model: tape numbers of new records, relinking, cover designs and erasing,
// each written to "Exports.json"; Export Again with its refusals, the choices it brings back and the way
// the card opens; and the shelf pausing the song it covers.
#include <gtest/gtest.h>

#include <limits>

#include "export_app_fixture.h"
#include "platform/core/folders.h"
#include "testkit/fake_modal_alert.h"

namespace tessaron {
namespace {

class ExportLibraryTest : public ExportAppTest {
protected:
    // The model of ExportAppTest with the card's openings counted.
    AppModel& open(double length = 200) {
        AppModel& m = begin(length);
        m.services().openExport = [this](AppModel& card) {
            ++cardOpens;
            card.openExport();
        };
        return m;
    }
    static ExportRecord numbered(std::optional<std::int64_t> number) {
        ExportRecord r;
        r.title = "Tape";
        r.number = number;
        return r;
    }
    // The record of an mp4 export of the current song in two shapes.
    ExportRecord madeOf(const std::string& songPath) {
        ExportRecord r;
        r.title = "Night Drive";
        r.song = songPath;
        r.part = StoredPair{0.2, 0.4};
        r.framings = {{"reel", {0.1, 0.9}}, {"square", {0.5, 0.5}}};
        r.quality = "uhd";
        r.kind = "hevc";
        r.sound = false;
        r.videos = {{"/v/a.mov", std::nullopt, "reel", 2160, 3840, 60},
                    {"/v/b.mov", std::nullopt, "original", 3840, 3840, 60},
                    {"/v/c.mov", std::nullopt, "square", 3840, 3840, 60}};
        return r;
    }
    static std::vector<ExportRecord> onDisk() { return ExportRecord::load(); }

    int cardOpens = 0;
};

TEST_F(ExportLibraryTest, NewRecordsComeFirstWithTheNextTapeNumber) {
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::vector<std::optional<std::int64_t>> shelf;
        std::int64_t want;
    };
    const Case cases[] = {
        {"empty library", {}, 1},
        {"numbered 3 and 7", {3, std::nullopt, 7}, 8},
        {"three unnumbered", {std::nullopt, std::nullopt, std::nullopt}, 4},
        {"a number at the limit", {limit, 2}, limit},
    };
    for (const Case& c : cases) {
        open();
        std::vector<ExportRecord> shelf;
        for (std::optional<std::int64_t> n : c.shelf) shelf.push_back(numbered(n));
        model->exportShelf.set(shelf);
        ExportRecord fresh = numbered(std::nullopt);
        fresh.title = "Fresh";
        model->recordExport(fresh);
        ASSERT_EQ(model->exportShelf.get().size(), c.shelf.size() + 1) << c.name;
        EXPECT_EQ(model->exportShelf.get().front().title, "Fresh") << c.name;
        EXPECT_EQ(model->exportShelf.get().front().number, c.want) << c.name;
        EXPECT_EQ(onDisk(), model->exportShelf.get()) << c.name;
        model.reset();
    }
}

// Locate… takes only a file of the tape's kind, and a file another tape names only when the user says so.
TEST_F(ExportLibraryTest, LocateRefusesAnotherKindAndAsksBeforeSharingAFile) {
    open();
    testkit::FakeModalAlert alert;
    model->services().alert = &alert;
    ExportRecord gif = numbered(1);
    gif.title = "Loop";
    gif.kind = "gif";
    gif.videos = {{(xdg.home() / "Loop.gif").string(), std::nullopt, "stage", 480, 354, 20}};
    ExportRecord movie = madeOf(song);
    const std::filesystem::path mp4 = xdg.home() / "Other.mp4", mov = xdg.home() / "Night.MOV",
                                gifFile = xdg.home() / "Found.gif";
    for (const auto& f : {mp4, mov, gifFile}) std::ofstream(f) << "x";
    movie.videos[0].path = mov.string();
    model->exportShelf.set({gif, movie});
    const std::vector<ExportRecord> before = model->exportShelf.get();

    // Another kind: refused, said, nothing changes.
    for (const std::filesystem::path& wrong : {mp4, mov, xdg.home()}) {
        model->message.set(std::nullopt);
        model->relinkExport(gif.id, gif.videos[0].path, wrong);
        EXPECT_EQ(model->message.get(),
                  std::optional<std::string>("That's another kind of file: choose this tape's GIF."))
            << wrong;
    }
    EXPECT_EQ(model->exportShelf.get(), before);
    EXPECT_TRUE(alert.shown.empty());

    // A file another tape names: asked first; Cancel keeps all, Use It relinks.
    ExportRecord second = madeOf(song);
    model->exportShelf.set({gif, movie, second});
    const std::vector<ExportRecord> three = model->exportShelf.get();
    model->relinkExport(second.id, second.videos[2].path, mov);
    ASSERT_EQ(alert.shown.size(), 1u);
    EXPECT_EQ(alert.shown[0].message, "\u201CNight Drive\u201D already names this file.");
    alert.answer(std::nullopt);
    EXPECT_EQ(model->exportShelf.get(), three);
    model->relinkExport(second.id, second.videos[2].path, mov);
    ASSERT_EQ(alert.shown.size(), 2u);
    alert.answer(0);
    EXPECT_EQ(model->exportShelf.get()[2].videos[2].path, mov.string());

    // Its own kind, named by no other tape: taken at once.
    model->relinkExport(gif.id, gif.videos[0].path, gifFile);
    EXPECT_EQ(alert.shown.size(), 2u);
    EXPECT_EQ(model->exportShelf.get()[0].videos[0].path, gifFile.string());
}

TEST_F(ExportLibraryTest, EditsFindTheirRecordAndAreWrittenAtOnce) {
    open();
    const std::filesystem::path moved = xdg.home() / "Moved.mov";
    std::ofstream(moved) << "video";
    ExportRecord a = madeOf(song);
    ExportRecord b = numbered(2);
    model->exportShelf.set({a, b});
    std::filesystem::remove(*ExportRecord::storeURL());

    // A path no video of the record has, or an unknown record: nothing changes, nothing is written.
    model->relinkExport(a.id, "/v/elsewhere.mov", moved);
    model->relinkExport(Uuid::random(), "/v/a.mov", moved);
    model->setTapeStyle(Uuid::random(), TapeStyle::dots);
    EXPECT_FALSE(std::filesystem::exists(*ExportRecord::storeURL()));
    EXPECT_EQ(model->exportShelf.get(), (std::vector{a, b}));

    model->relinkExport(a.id, "/v/b.mov", moved);
    const ExportRecord::Video& relinked = model->exportShelf.get()[0].videos[1];
    EXPECT_EQ(relinked.path, moved.string());
    ASSERT_TRUE(relinked.bookmark);
    std::filesystem::rename(moved, xdg.home() / "Renamed.mov");
    EXPECT_EQ(ExportRecord::resolveVideo(relinked), xdg.home() / "Renamed.mov");
    EXPECT_EQ(onDisk(), model->exportShelf.get());

    model->setTapeStyle(b.id, TapeStyle::rainbow);
    EXPECT_EQ(model->exportShelf.get()[1].tape, "rainbow");
    EXPECT_EQ(onDisk(), model->exportShelf.get());

    model->eraseExport(a.id);
    ASSERT_EQ(model->exportShelf.get().size(), 1u);
    EXPECT_EQ(model->exportShelf.get()[0].id, b.id);
    EXPECT_EQ(onDisk(), model->exportShelf.get());

    // A change that cannot be written (a folder in the file's place) says so.
    std::filesystem::remove(*ExportRecord::storeURL());
    std::filesystem::create_directories(*ExportRecord::storeURL() / "in the way");
    model->setTapeStyle(b.id, TapeStyle::dots);
    EXPECT_EQ(model->exportShelf.get()[0].tape, "dots");
    EXPECT_EQ(model->message.get(),
              "Couldn't save the library, so this change lasts only until Tessaron quits.");
}

TEST_F(ExportLibraryTest, ExportAgainRefusesWithoutTouchingTheChoices) {
    struct Case {
        const char* name;
        bool songless, moved, recording, listening;
        std::optional<std::string> message;
    };
    const Case cases[] = {
        {"a live recording", true, false, false, false, std::nullopt},
        {"a moved song", false, true, false, false, "Night Drive isn't where it was any more."},
        {"while recording", false, false, true, false, "Stop recording first."},
        {"while listening", false, false, false, true, "Exporting needs a song, not this computer's sound."},
    };
    for (const Case& c : cases) {
        open();
        ExportRecord r = madeOf(song);
        if (c.songless) r.song.reset();
        if (c.moved) r.song = (xdg.home() / "Gone.mp3").string();
        model->recording.set(c.recording);
        model->listening.set(c.listening);
        model->exportAgain(r);
        EXPECT_EQ(model->message.get(), c.message) << c.name;
        EXPECT_TRUE(model->exportSongSetups.empty()) << c.name;
        EXPECT_EQ(model->exportKind.get(), VideoKind::mp4) << c.name;
        EXPECT_EQ(cardOpens, 0) << c.name;
        EXPECT_FALSE(model->exportAgainSong) << c.name;
        model.reset();
    }
}

TEST_F(ExportLibraryTest, ExportAgainBringsTheRecordsChoicesBack) {
    open();
    model->analysis.set(analysisWith(120));
    model->setVideoFPS(30);
    model->exportAgain(madeOf(song));
    EXPECT_EQ(model->exportShapes.get(), (std::vector{VideoFormat::reel, VideoFormat::square}));
    EXPECT_EQ(model->videoQuality.get(), VideoQuality::uhd);
    EXPECT_EQ(model->videoFPS.get(), 60);
    EXPECT_EQ(model->exportKind.get(), VideoKind::hevc);
    EXPECT_FALSE(model->exportSound.get());
    const ExportSongSetup setup = model->exportSongSetups.at(song);
    EXPECT_EQ(setup.what, "part");
    EXPECT_EQ(setup.part, (StoredPair{0.2, 0.4}));
    EXPECT_EQ(setup.framings, madeOf(song).framings);

    restart();
    open();
    EXPECT_EQ(model->exportShapes.get(), (std::vector{VideoFormat::reel, VideoFormat::square}));
    EXPECT_EQ(model->exportKind.get(), VideoKind::hevc);
    EXPECT_EQ(model->exportSongSetups.at(song), setup);

    // A GIF's rate is the GIF's own: the chosen rate stays. A record without a part leaves the choice
    // of part to the card.
    model->setVideoFPS(30);
    ExportRecord gif = madeOf(song);
    gif.kind = "gif";
    gif.part.reset();
    gif.videos = {{"/v/a.gif", std::nullopt, "stage", 480, 270, 20}};
    model->exportAgain(gif);
    EXPECT_EQ(model->videoFPS.get(), 30);
    EXPECT_EQ(model->exportKind.get(), VideoKind::gif);
    EXPECT_EQ(model->exportShapes.get(), std::vector{VideoFormat::stage});
    EXPECT_EQ(model->exportSongSetups.at(song).what, std::nullopt);
}

TEST_F(ExportLibraryTest, TheCurrentSongOpensTheCardAndPlaysAgainWhenItCloses) {
    open();
    model->analysis.set(analysisWith(120));
    fake->playing = true;
    model->openExportsShelf();
    EXPECT_TRUE(model->exportsShelfOpen.get());
    EXPECT_FALSE(fake->playing);

    model->exportAgain(madeOf(song));
    EXPECT_EQ(cardOpens, 1);
    EXPECT_FALSE(model->exportsShelfOpen.get());
    EXPECT_FALSE(fake->playing);  // the card holds the song, paused
    ASSERT_TRUE(model->exportResume);
    EXPECT_TRUE(model->exportResume->second);
    EXPECT_FALSE(model->exportAgainSong);
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->kind, AppModel::ExportStage::Kind::setup);
    EXPECT_EQ(model->exportWhat.get(), ExportWhat::part);
    EXPECT_EQ(model->exportPart.get(), (AppModel::ClosedRange{0.2, 0.4}));
    EXPECT_EQ(model->exportFramings.get().at(VideoFormat::reel), (AppModel::Point{0.1, 0.9}));
    model->closeExportSetup();
    EXPECT_TRUE(fake->playing);  // the song the shelf paused plays again

    // While the song is still being analysed the card waits for the analysis.
    fake->playing = false;
    model->analyzing.set(true);
    model->exportAgain(madeOf(song));
    EXPECT_EQ(cardOpens, 1);
    EXPECT_EQ(model->exportAgainSong, std::filesystem::path(song));
    model->analysisFinished(model->analysisToken, analysisWith(120), song, false);
    EXPECT_EQ(cardOpens, 2);
    EXPECT_FALSE(model->exportAgainSong);
}

TEST_F(ExportLibraryTest, AnotherSongLoadsUnplayedAndTheCardWaitsForItsAnalysis) {
    // Not listed yet, it joins the playlist; listed, it opens where it is. A failed analysis drops the
    // wait without a card.
    for (bool listed : {false, true}) {
        open();
        const std::string other = touch("Other.mp3");
        if (listed) model->playlist.set({song, other, touch("Third.mp3")});
        model->exportAgain(madeOf(other));
        const std::vector<std::filesystem::path>& list = model->playlist.get();
        ASSERT_EQ(list.size(), listed ? 3u : 2u) << listed;
        EXPECT_EQ(list[1], other) << listed;
        EXPECT_EQ(model->index.get(), 1) << listed;
        EXPECT_EQ(fake->loaded, other) << listed;
        EXPECT_FALSE(fake->playing) << listed;
        EXPECT_EQ(cardOpens, 0) << listed;
        EXPECT_EQ(model->exportAgainSong, std::filesystem::path(other)) << listed;

        finishAnalysis(listed ? std::nullopt : std::optional(analysisWith(100)));
        EXPECT_EQ(cardOpens, listed ? 0 : 1) << listed;
        EXPECT_FALSE(model->exportAgainSong) << listed;
        model.reset();
        cardOpens = 0;
    }
}

TEST_F(ExportLibraryTest, TheShelfOpensOnlyWithoutTheCard) {
    open();
    fake->playing = true;
    model->exportStage.set(AppModel::ExportStage{});
    model->openExportsShelf();
    EXPECT_FALSE(model->exportsShelfOpen.get());
    EXPECT_TRUE(fake->playing);

    model->exportStage.set(std::nullopt);
    model->settingsOpen.set(true);
    model->templatesOpen.set(true);
    model->openExportsShelf();
    EXPECT_TRUE(model->exportsShelfOpen.get());
    EXPECT_FALSE(model->settingsOpen.get());
    EXPECT_FALSE(model->templatesOpen.get());
    EXPECT_FALSE(fake->playing);
    model->closeExportsShelf();
    EXPECT_TRUE(fake->playing);

    // A paused song stays paused when the shelf closes.
    fake->playing = false;
    model->openExportsShelf();
    model->closeExportsShelf();
    EXPECT_FALSE(fake->playing);
}

// The header's library key, the footer's record menu and File › Library… open the shelf, or close it.
TEST_F(ExportLibraryTest, TheLibraryKeyOpensAndClosesTheShelf) {
    open();
    fake->playing = true;
    model->services().toggleExportsShelf(*model);
    EXPECT_TRUE(model->exportsShelfOpen.get());
    EXPECT_FALSE(fake->playing);
    model->services().toggleExportsShelf(*model);
    EXPECT_FALSE(model->exportsShelfOpen.get());
    EXPECT_TRUE(fake->playing);
}

}  // namespace
}  // namespace tessaron
