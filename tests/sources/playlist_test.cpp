// The playlist on the central model: opening and dropping files, opening songs, the end of a song,
// removing songs, saving and restoring the list, and the credit line.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/json.h"
#include "song_fakes.h"

namespace tessaron {
namespace {

using PlaylistPaths = std::vector<std::filesystem::path>;

class PlaylistTest : public SongModelTest {
protected:
    std::filesystem::path folder(const std::string& name, const std::vector<std::string>& files) {
        std::filesystem::path dir = xdg.home() / name;
        std::filesystem::create_directories(dir);
        for (const std::string& f : files) std::ofstream(dir / f) << "x";
        return dir;
    }
    // Opens through the files queue and waits for the main-thread half.
    void open(const PlaylistPaths& paths) {
        auto before = model->playlist.version() + model->message.version() + model->pictures.version();
        model->openFiles(paths);
        drainUntil([&] {
            return model->playlist.version() + model->message.version() + model->pictures.version() != before;
        });
    }
    void settle() {
        drainUntil([&] { return !model->analyzing.get(); });
    }
};

TEST_F(PlaylistTest, DroppedFolderAddsItsSongsInNameOrderAndOpensTheFirst) {
    startSongs();
    open({folder("drop", {"b.mp3", "a.MP3", "notes.txt"})});
    ASSERT_EQ(model->playlist.get().size(), 2u);
    EXPECT_EQ(model->playlist.get()[0].filename(), "a.MP3");
    EXPECT_EQ(model->playlist.get()[1].filename(), "b.mp3");
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_EQ(fake->loaded.filename(), "a.MP3");
    EXPECT_TRUE(model->analyzing.get());
    EXPECT_EQ(store().get(settings::playlist).size(), 2u);
}

// The start's word on stored data it could not read stays while the stored song opens and while a song
// handed over at launch opens after it; a later message replaces it.
TEST_F(PlaylistTest, TheStartsNoticeOutlastsTheSongsItOpens) {
    // Real sound, whose analyses end without a word of their own.
    const auto tone = [this](const std::string& name) {
        const std::filesystem::path file = xdg.home() / name;
        const std::string command =
            "sox -n -r 44100 -c 2 '" + file.string() + "' synth 2 sine 440 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return file.string();
    };
    store().set(settings::playlist, std::vector<std::string>{tone("stored.wav")});
    store().set(settings::stack, Json{{"layers", "not a list"}});
    startSongs();
    ASSERT_TRUE(model->message.get());
    const std::string notice = *model->message.get();
    EXPECT_NE(notice.find("Your saved look couldn't be read"), std::string::npos);
    EXPECT_EQ(fake->loaded.filename(), "stored.wav");
    open({tone("handed.wav")});
    EXPECT_EQ(fake->loaded.filename(), "handed.wav");
    settle();
    EXPECT_EQ(model->message.get(), notice);
    EXPECT_EQ(model->message.get(), notice);
    open({touch("notes.txt")});
    EXPECT_EQ(model->message.get(), "That isn't a song, an image or a video.");
}

TEST_F(PlaylistTest, WhatIsOpenedDecidesTheMessage) {
    startSongs();
    open({touch("notes.txt")});
    EXPECT_EQ(model->message.get(), "That isn't a song, an image or a video.");
    EXPECT_TRUE(model->playlist.get().empty());

    model->message.set(std::nullopt);
    open({touch("one.png")});  // one picture: no count (this one is no picture inside, so it does not show)
    EXPECT_EQ(model->message.get(), "Couldn't open one.png.");
    EXPECT_EQ(model->pictures.get().size(), 1u);

    open({touch("a.jpg"), touch("b.JPEG"), touch("c.mov")});
    EXPECT_EQ(model->message.get(), "3 pictures in the list.");
    EXPECT_EQ(model->pictures.get().size(), 4u);
    EXPECT_EQ(store().get(settings::pictures).size(), 4u);
}

TEST_F(PlaylistTest, SongsDroppedWhilePlayingOrAnalysingAreOnlyAppended) {
    startSongs();
    std::string a = touch("a.mp3");
    open({a});
    // Keep the run going whatever the real analysis of the dummy file does meanwhile.
    model->analysisToken = Uuid::random();
    model->analyzing.set(true);
    open({touch("b.mp3"), a});  // a song already listed is not listed again
    EXPECT_EQ(model->playlist.get().size(), 2u);
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_EQ(fake->loads.size(), 1u);

    model->analyzing.set(false);
    fake->playing = true;
    open({touch("c.wav"), xdg.home() / "." / "c.wav"});
    EXPECT_EQ(model->playlist.get().size(), 3u);
    EXPECT_EQ(fake->loads.size(), 1u);
}

// A song opened again, as a file manager hands it over on each double click, plays from the list
// rather than joining it twice.
TEST_F(PlaylistTest, ASongAlreadyListedOpensFromItsPlace) {
    startSongs();
    const std::string a = touch("a.mp3"), b = touch("b.mp3");
    open({a, b});
    ASSERT_EQ(model->playlist.get().size(), 2u);
    model->analysisToken = Uuid::random();
    model->analyzing.set(false);
    const auto loads = fake->loads.size();
    model->openFiles({b});
    drainUntil([&] { return fake->loads.size() > loads; });
    EXPECT_EQ(model->playlist.get().size(), 2u);
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->loaded.filename(), "b.mp3");
    EXPECT_EQ(store().get(settings::playlist).size(), 2u);
}

TEST_F(PlaylistTest, ASongOpenedWhileTheRestoredSongIsStillAnalysedOpensAndPlays) {
    // A song handed over at launch arrives while start-up's analysis of the song it restored, paused,
    // still runs: it is opened and played, not only appended behind the restored one.
    std::string a = touch("a.mp3");
    store().set(settings::playlist, std::vector<std::string>{a});
    startSongs();
    ASSERT_EQ(fake->loaded, a);
    settle();
    model->analyzing.set(true);  // that run still going, whatever the dummy file's real analysis did
    open({touch("b.mp3")});
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->loaded.filename(), "b.mp3");
    model->analysisFinished(model->analysisToken, analysisWith(120.0), model->playlist.get()[1], true);
    EXPECT_TRUE(fake->playing);

    // Any other song's analysis holds a dropped song back, even one opened paused.
    fake->playing = false;
    model->loadSong(0, false);
    settle();
    model->analyzing.set(true);
    open({touch("c.mp3")});
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_EQ(fake->loaded, a);
}

TEST_F(PlaylistTest, AStaleAnalysisIsDroppedAndAFailedOneStillPlays) {
    startSongs();
    open({touch("a.mp3"), touch("b.mp3")});
    Uuid first = model->analysisToken;
    model->loadSong(1, false);
    ASSERT_FALSE(first == model->analysisToken);
    model->analysisFinished(first, analysisWith(128.0), model->playlist.get()[0], true);
    EXPECT_TRUE(model->analyzing.get());
    EXPECT_FALSE(model->analysis.get());
    EXPECT_FALSE(fake->playing);

    model->analysisFinished(model->analysisToken, std::nullopt, model->playlist.get()[1], true);
    EXPECT_FALSE(model->analyzing.get());
    EXPECT_EQ(model->message.get(), "Couldn't listen to b.mp3.");
    EXPECT_FALSE(model->analysis.get());
    EXPECT_TRUE(fake->playing);
}

TEST_F(PlaylistTest, ASongThatCannotBeOpenedSaysSoAndStaysCurrent) {
    startSongs();
    fake->refused = {"bad.mp3"};
    model->exportAgainSong = touch("bad.mp3");
    open({touch("bad.mp3")});
    EXPECT_EQ(model->message.get(), "Couldn't open bad.mp3: no audio.");
    EXPECT_FALSE(model->analyzing.get());
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_FALSE(model->exportAgainSong);
}

TEST_F(PlaylistTest, TheEndOfASongRepeatsMovesOnOrStays) {
    startSongs();
    open({touch("a.mp3"), touch("b.mp3")});
    settle();
    model->loop.set(true);
    fake->time = 100;
    fake->onFinished();
    EXPECT_EQ(fake->time, 0);
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(model->index.get(), 0);

    model->loop.set(false);
    fake->onFinished();
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->loaded.filename(), "b.mp3");

    settle();
    fake->playing = false;  // the player stops at the end
    fake->time = 100;
    fake->onFinished();
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->time, 0);
    EXPECT_FALSE(fake->playing);
}

TEST_F(PlaylistTest, RemovingSongs) {
    startSongs();
    open({touch("a.mp3"), touch("b.mp3"), touch("c.mp3")});
    model->loadSong(2, false);
    settle();
    model->removeSong(0);  // before the current one
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->loads.size(), 2u);
    EXPECT_EQ(store().get(settings::playlistIndex), 1);

    fake->playing = true;
    model->removeSong(1);  // the current last one: the new last opens, to play when analysed
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_EQ(fake->loaded.filename(), "b.mp3");
    finishAnalysis(analysisWith(120.0), true);  // as the run would, with the remembered play flag
    EXPECT_TRUE(fake->playing);

    model->removeSong(5);  // outside: nothing
    EXPECT_EQ(model->playlist.get().size(), 1u);

    Uuid running = model->analysisToken;
    model->removeSong(0);
    EXPECT_TRUE(model->playlist.get().empty());
    EXPECT_FALSE(running == model->analysisToken);
    EXPECT_EQ(model->index.get(), 0);
    EXPECT_TRUE(fake->loaded.empty());
    EXPECT_FALSE(model->analysis.get());
    EXPECT_FALSE(model->currentSong());
}

TEST_F(PlaylistTest, AMissingSongStaysInTheSavedListAfterARestart) {
    std::string a = touch("a.mp3"), b = touch("b.mp3"), c = touch("c.mp3");
    store().set(settings::playlist, std::vector<std::string>{a, b, c});
    store().set(settings::playlistIndex, std::int64_t{1});
    std::filesystem::remove(b);
    startSongs();
    EXPECT_EQ(model->playlist.get(), (PlaylistPaths{a, c}));
    EXPECT_EQ(model->songsAway, (std::vector<std::string>{b}));
    EXPECT_EQ(model->index.get(), 1);
    EXPECT_EQ(fake->loaded, c);
    EXPECT_EQ(store().get(settings::playlist), (std::vector<std::string>{a, c, b}));
}

TEST_F(PlaylistTest, ASongListedTwiceIsRestoredAtItsOwnPlace) {
    // The stored index names one entry of a song listed twice, after a song that has gone: the next
    // song after a restart is the one that followed that entry, not the first copy's neighbour.
    std::string a = touch("a.mp3"), b = touch("b.mp3"), c = touch("c.mp3"), gone = touch("gone.mp3");
    store().set(settings::playlist, std::vector<std::string>{a, gone, b, a, c});
    store().set(settings::playlistIndex, std::int64_t{3});
    std::filesystem::remove(gone);
    startSongs();
    EXPECT_EQ(model->playlist.get(), (PlaylistPaths{a, b, a, c}));
    EXPECT_EQ(model->index.get(), 2);
    EXPECT_EQ(fake->loaded, a);
}

TEST_F(PlaylistTest, PickingSongsGoesThroughThePanel) {
    startSongs();
    std::string a = touch("a.flac");
    int shown = 0;
    model->songPanel = [&](std::function<void(std::vector<std::filesystem::path>)> done) {
        ++shown;
        done(shown == 1 ? PlaylistPaths{} : PlaylistPaths{a});
    };
    model->pickSongs();  // cancelled
    EXPECT_TRUE(model->playlist.get().empty());
    model->pickSongs();
    drainUntil([&] { return !model->playlist.get().empty(); });
    EXPECT_EQ(model->playlist.get(), (PlaylistPaths{a}));
}

TEST_F(PlaylistTest, TheCreditLine) {
    startSongs();
    open({touch("a.mp3")});
    model->songTags.modify([&](auto& tags) {
        tags[model->playlist.get()[0]] = SongTags{"Song", std::nullopt};
    });
    EXPECT_EQ(model->songCredit(), std::nullopt);
    model->songTags.modify([&](auto& tags) { tags[model->playlist.get()[0]].artist = "Ana"; });
    EXPECT_EQ(model->songCredit(), "Ana");

    auto listener = std::make_shared<FakeActiveListener>();
    model->listenerBox.set(listener);
    model->listening.set(true);
    EXPECT_EQ(model->songCredit(), std::nullopt);
    listener->announced = LiveTrack{"Tune", std::nullopt, "Spotify", true, std::nullopt};
    EXPECT_EQ(model->songCredit(), "on Spotify");
    listener->announced = LiveTrack{"Tune", "Bo", "Music", true, std::nullopt};
    EXPECT_EQ(model->songCredit(), "Bo, on Music");  // another player here, by its own name
}

}  // namespace
}  // namespace tessaron
