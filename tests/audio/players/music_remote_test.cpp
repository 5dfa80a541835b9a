/*
 * Checks how answers from MPRIS players become tracks, positions and covers, how cover and icon
 * pictures are loaded, and how commands travel to a player and back. The parsing tests call static
 * functions on hand-made dictionaries and need no bus. The others put fake players, or a real mpv,
 * on a private session bus and wait until the shared player table knows them before calling
 * MusicRemote. Work then runs on the remote queue and its completions are posted to the main
 * queue, so a test must wait or drain before it looks at results. The player table outlives a
 * single test, which is why the fixture waits for it to empty.
 */
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "audio/music_remote.h"
#include "audio/now_playing.h"
#include "audio/player_names.h"
#include "platform/core/serial_queue.h"
#include "platform/dbus/mpris_peers.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

// Stands in the namespace of LiveTrack and outside the unnamed one, so that googletest finds it by
// argument lookup and prints readable tracks when a comparison fails. A missing artist or duration
// prints as "-".
inline void PrintTo(const LiveTrack& t, std::ostream* os) {
    *os << '{' << t.title << " / " << t.artist.value_or("-") << " / " << t.app
        << (t.playing ? " / playing / " : " / paused / ") << (t.duration ? std::to_string(*t.duration) : "-")
        << '}';
}

namespace {

namespace fs = std::filesystem;
using testkit::FakePlayer;
using testkit::waitFor;
using Variant = sdbus::Variant;

// ---- Pure parts -------------------------------------------------------------------------------

DbusValue::Dict answerProps(const std::string& title, const std::string& status, DbusValue position,
                            const std::string& artUrl = {}) {
    // MPRIS counts time in microseconds, so this length is 3.5 s, and it gives artists as a list
    // even when there is one.
    DbusValue::Dict metadata{{"xesam:title", DbusValue{title}},
                             {"xesam:artist", DbusValue{DbusValue::List{DbusValue{std::string("Band")}}}},
                             {"mpris:length", DbusValue{std::int64_t{3500000}}}};
    // Without an address the key is left out altogether, as with a player that offers no cover.
    if (!artUrl.empty()) metadata.emplace_back("mpris:artUrl", DbusValue{artUrl});
    return {{"Metadata", DbusValue{metadata}},
            {"PlaybackStatus", DbusValue{status}},
            {"Position", std::move(position)}};
}

TEST(MusicRemoteParse, AnswerFollowsTheEdgeCases) {
    using Answer = MusicRemote::Answer;
    // 42.5 s in microseconds.
    const DbusValue at{std::int64_t{42500000}};
    struct Case {
        const char* what;
        DbusValue::Dict props;
        std::optional<LiveTrack> track;
        std::optional<double> position;
        std::optional<std::string> cover;
    };
    // The app name comes from the second argument of parseAnswer, not from the properties; the 3.5
    // is the 3500000 µs length set in answerProps.
    const LiveTrack song{"Song", "Band", "mpv", true, 3.5};
    // A stopped player or a blank title empties the whole answer, even with a position and a cover
    // present. A bad position or a cover address of another scheme costs just that one field and
    // the track stays. The position given as a double is still read as microseconds, so 2000000.0
    // becomes 2.0 s.
    const Case cases[] = {
        {"playing", answerProps("Song", "Playing", at), song, 42.5, std::nullopt},
        {"stopped", answerProps("Song", "Stopped", at), std::nullopt, std::nullopt, std::nullopt},
        {"empty name, other items there", answerProps("  ", "Playing", at, "file:///c.png"), std::nullopt,
         std::nullopt, std::nullopt},
        {"nothing at all", {}, std::nullopt, std::nullopt, std::nullopt},
        {"negative position", answerProps("Song", "Playing", DbusValue{std::int64_t{-1}}), song, std::nullopt,
         std::nullopt},
        {"position of another type", answerProps("Song", "Playing", DbusValue{2000000.0}), song, 2.0,
         std::nullopt},
        {"https cover", answerProps("Song", "Playing", at, "https://example.org/c.jpg"), song, 42.5,
         "https://example.org/c.jpg"},
        {"file cover", answerProps("Song", "Playing", at, "file:///tmp/c.png"), song, 42.5,
         "file:///tmp/c.png"},
        {"http cover is not followed", answerProps("Song", "Playing", at, "http://example.org/c.jpg"), song,
         42.5, std::nullopt},
        {"data cover is not followed", answerProps("Song", "Playing", at, "data:image/png;base64,AA"), song,
         42.5, std::nullopt},
    };
    for (const Case& c : cases) {
        Answer a = MusicRemote::parseAnswer(c.props, "mpv");
        EXPECT_EQ(a.track, c.track) << c.what;
        EXPECT_EQ(a.position, c.position) << c.what;
        EXPECT_EQ(a.coverURL, c.cover) << c.what;
        // Parsing passes on the address alone; the picture is fetched in a later step, so it is
        // absent here even in the cases that have a cover.
        EXPECT_FALSE(a.artwork) << c.what;
    }
    // Paused differs from Stopped: the track is kept and just its playing flag goes down.
    auto paused = MusicRemote::parseAnswer(answerProps("Song", "Paused", at), "mpv");
    EXPECT_FALSE(paused.track->playing);
}

TEST(MusicRemoteParse, AccessDeniedIsTheRefusalAndEveryOtherErrorIsOther) {
    using F = MusicRemote::Failure;
    EXPECT_EQ(MusicRemote::failureOf({"org.freedesktop.DBus.Error.AccessDenied", ""}), F::notAllowed);
    for (const char* name :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NoReply",
          "org.freedesktop.DBus.Error.Failed", "org.mpris.MediaPlayer2.Error", ""})
        EXPECT_EQ(MusicRemote::failureOf({name, "x"}), F::other) << name;
}

TEST(MusicRemoteParse, RefusalTextNamesThePlayer) {
    // The whole sentence is compared, so a change of wording in refusalText has to be made here
    // too.
    EXPECT_EQ(refusalText(MusicApp::spotify),
              "Tessaron can't work Spotify. Check that the player allows remote control (MPRIS).");
}

// ---- Pictures ---------------------------------------------------------------------------------

class Pictures : public ::testing::Test {
protected:
    // A PNG of the given size made by ImageMagick.
    fs::path png(const std::string& name, int w, int h) {
        fs::path p = m_xdg.root() / name;
        // The quotes around the path matter, as one of the tests uses a file name with a space.
        const std::string cmd =
            "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red '" + p.string() + "'";
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a path.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return p;
    }
    // Writes an entry whose first Icon line belongs to an action group and has the wrong name; the
    // real one follows under the main group. A reader that takes the first Icon line without
    // minding its group finds no picture.
    void desktopEntry(const std::string& id, const std::string& icon) {
        fs::create_directories(m_xdg.data() / "applications");
        std::ofstream(m_xdg.data() / "applications" / (id + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=X\n[Desktop Action other]\nIcon=wrong\n";
        std::ofstream(m_xdg.data() / "applications" / (id + ".desktop"), std::ios::app)
            << "[Desktop Entry]\nIcon=" << icon << "\n";
    }
    // The size is both in the directory name and in the pixels, so a test can tell from the loaded
    // width which file was chosen.
    void themeIcon(const std::string& icon, int size) {
        fs::path dir =
            m_xdg.data() / "icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        fs::create_directories(dir);
        fs::rename(png("tmp.png", size, size), dir / (icon + ".png"));
    }
    testkit::TempXdg m_xdg;
};

TEST_F(Pictures, CoversLoadFromFilesWithinTheCaps) {
    fs::path cover = png("cover art.png", 5, 3);
    // The file name holds a real space and the address writes it as %20, so this loads only if the
    // path is percent-decoded.
    auto loaded = MusicRemote::loadCover("file://" + (m_xdg.root() / "cover%20art.png").string());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 5);
    EXPECT_EQ(loaded->height, 3);
    // Four bytes per pixel with no padding between rows: 5 × 3 × 4 = 60.
    ASSERT_EQ(loaded->rgba.size(), 5u * 3 * 4);
    EXPECT_EQ(loaded->rgba[0], 255);  // red
    EXPECT_EQ(loaded->rgba[1], 0);
    EXPECT_TRUE(MusicRemote::loadCover("file://localhost" + cover.string()));

    // A small file that decodes to more pixels than allowed.
    fs::path huge = png("huge.png", 5000, 5000);
    // Makes sure the file is under the byte cap, so that the refusal below comes from its 25
    // million pixels and not from its size on disk.
    EXPECT_LT(fs::file_size(huge), MusicRemote::coverByteLimit);
    EXPECT_FALSE(MusicRemote::loadCover("file://" + huge.string()));
    // A file over the byte cap is not read.
    fs::path big = m_xdg.root() / "big.png";
    fs::copy_file(cover, big);
    // Growing the copy leaves the valid picture data at its start, so one byte over the cap is
    // what sets it apart from the cover that loaded above.
    fs::resize_file(big, MusicRemote::coverByteLimit + 1);
    EXPECT_FALSE(MusicRemote::loadCover("file://" + big.string()));

    // Another host, a relative path, schemes that are not followed, an https address that is
    // expected not to answer, a directory, and a file that is no picture. Each must give an empty
    // result, not an exception.
    const std::vector<std::string> refused{"file://otherhost" + cover.string(),
                                           "file:relative.png",
                                           "http://127.0.0.1:9/c.png",
                                           "ftp://127.0.0.1/c.png",
                                           "https://127.0.0.1:9/c.png",
                                           "file://" + m_xdg.root().string(),
                                           "file://" + (m_xdg.root() / "notes.txt").string()};
    // The list above holds just paths, so writing the file now is early enough for the loop.
    std::ofstream(m_xdg.root() / "notes.txt") << "not a picture";
    for (const auto& bad : refused) EXPECT_FALSE(MusicRemote::loadCover(bad)) << bad;
}

TEST_F(Pictures, AppIconComesFromTheDesktopEntryAndTheIconTheme) {
    ASSERT_TRUE(testkit::usePrivateSessionBus());
    desktopEntry("spotify", "tessaron-test-spotify");
    // Two sizes of one icon, so that the width of 48 checked below proves the larger was taken.
    themeIcon("tessaron-test-spotify", 16);
    themeIcon("tessaron-test-spotify", 48);
    desktopEntry("tessaron-fake", "tessaron-test-fake");
    themeIcon("tessaron-test-fake", 32);

    // Spotify is not running: its desktop entry is still found, with the largest icon.
    auto spotify = MusicRemote::appIcon("Spotify");
    ASSERT_TRUE(spotify);
    EXPECT_EQ(spotify->width, 48);
    EXPECT_FALSE(MusicRemote::appIcon("Nobody Plays This"));

    ASSERT_TRUE(NowPlayingPlayers::shared().following());
    FakePlayer player("org.mpris.MediaPlayer2.tessaron_icon", "Icon Player", "tessaron-fake");
    // Joined to the applications directory, this name leads back to the spotify entry written
    // above, which does have an icon. An empty result therefore shows that the name itself was
    // turned down.
    FakePlayer sneaky("org.mpris.MediaPlayer2.tessaron_sneaky", "Sneaky", "../applications/spotify");
    // Both players must be in the table first; otherwise Sneaky would have no icon merely because
    // nobody knows it yet.
    ASSERT_TRUE(waitFor([] {
        auto a = PlayerNames::shared().byDisplayName("Icon Player");
        auto b = PlayerNames::shared().byDisplayName("Sneaky");
        return a && b;
    }));
    auto icon = MusicRemote::appIcon("Icon Player");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_FALSE(MusicRemote::appIcon("Sneaky"));  // a desktop entry that is no plain name is not followed
}

// ---- Calls to a player --------------------------------------------------------------------------

class Remote : public ::testing::Test {
protected:
    // If an ASSERT fails here, googletest skips the test body, so no test runs against a table
    // that still holds older players.
    void SetUp() override {
        ASSERT_TRUE(testkit::usePrivateSessionBus());
        ASSERT_TRUE(NowPlayingPlayers::shared().following());
        // Players of earlier tests have left the table.
        ASSERT_TRUE(waitFor([] { return PlayerNames::shared().players().empty(); }));
    }
    // A player can be listed before its process id is known, so this waits for both.
    static bool known(const std::string& bus) {
        return waitFor([&] {
            auto p = PlayerNames::shared().byBusName(bus);
            return p && p->pid != 0;
        });
    }
    // Runs everything already queued on the remote queue, then what it posted to the main queue.
    static void settle() {
        // The queue is serial, so when the empty job has run, all jobs queued before it have too.
        // Draining the main queue first would miss the completions those jobs post.
        MusicRemote::queue().sync([] {});
        MainQueue::shared().drain();
    }
};

TEST_F(Remote, SendsCommandsAndReportsRefusals) {
    FakePlayer spotify(PlayerNames::spotifyBusName, "Spotify");
    spotify.set(testkit::trackMetadata("Song", {"Band"}, 215000000), "Playing");
    ASSERT_TRUE(known(spotify.busName()));

    // An empty optional means that the command succeeded. Completions run on the thread that
    // drains the main queue, which is the test's own, so the vector needs no lock.
    std::vector<std::optional<MusicRemote::Failure>> results;
    auto record = [&](std::optional<MusicRemote::Failure> f) { results.push_back(f); };
    MusicRemote::send(MusicRemote::Command::playPause, MusicApp::spotify, record);
    MusicRemote::send(MusicRemote::Command::next, MusicApp::spotify, record);
    MusicRemote::send(MusicRemote::Command::previous, MusicApp::spotify, record);
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (std::vector<std::optional<MusicRemote::Failure>>(3, std::nullopt)));
    // The calls arrive in the order they were sent, because they share one serial queue.
    EXPECT_EQ(spotify.calls(), (std::vector<std::string>{"PlayPause", "Next", "Previous"}));

    std::optional<std::variant<MusicRemote::Answer, MusicRemote::Failure>> answer;
    auto keep = [&](const std::variant<MusicRemote::Answer, MusicRemote::Failure>& r) { answer = r; };
    // The refusal holds for the calls that follow until it is replaced, so the command and the
    // question both meet it.
    spotify.refuseWith("org.freedesktop.DBus.Error.AccessDenied");
    MusicRemote::send(MusicRemote::Command::playPause, MusicApp::spotify, record);
    MusicRemote::nowPlaying(MusicApp::spotify, keep);
    ASSERT_TRUE(waitFor([&] { return results.size() == 4 && answer; }));
    EXPECT_EQ(results[3], MusicRemote::Failure::notAllowed);
    ASSERT_TRUE(std::holds_alternative<MusicRemote::Failure>(*answer));
    EXPECT_EQ(std::get<MusicRemote::Failure>(*answer), MusicRemote::Failure::notAllowed);

    spotify.refuseWith("org.freedesktop.DBus.Error.Failed");
    // Without the reset the old answer would satisfy the wait below, and the check would read the
    // earlier refusal.
    answer.reset();
    MusicRemote::send(MusicRemote::Command::next, MusicApp::spotify, record);
    MusicRemote::nowPlaying(MusicApp::spotify, keep);
    ASSERT_TRUE(waitFor([&] { return results.size() == 5 && answer; }));
    EXPECT_EQ(results[4], MusicRemote::Failure::other);
    EXPECT_EQ(std::get<MusicRemote::Failure>(*answer), MusicRemote::Failure::other);
}

TEST_F(Remote, PositionQueryAndSetPosition) {
    FakePlayer spotify(PlayerNames::spotifyBusName, "Spotify");
    // Paused on purpose: a paused player still reports where it stands. The track id is given
    // because SetPosition has to name the track it is meant for.
    spotify.set(testkit::trackMetadata("Song", {"Band"}, 215000000, "/t/7"), "Paused", 42500000);
    ASSERT_TRUE(known(spotify.busName()));

    std::vector<std::pair<std::optional<double>, std::optional<double>>> got;
    auto keep = [&](std::optional<double> at, std::optional<double> length) { got.emplace_back(at, length); };
    MusicRemote::position(MusicApp::spotify, keep);
    ASSERT_TRUE(waitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], std::make_pair(std::optional<double>(42.5), std::optional<double>(215.0)));

    // A length of 0 becomes an absent length, while a position of 0 remains a real value, as the
    // check of got[1] shows.
    spotify.set(testkit::trackMetadata("Song", {"Band"}, 0, "/t/7"), "Playing", 0);  // unknown length
    MusicRemote::position(MusicApp::spotify, keep);
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    // The fake still holds a position and a length, yet a stopped player must give neither.
    spotify.set(testkit::trackMetadata("Song", {"Band"}, 215000000, "/t/7"), "Stopped", 42500000);
    MusicRemote::position(MusicApp::spotify, keep);
    ASSERT_TRUE(waitFor([&] { return got.size() == 3; }));
    EXPECT_EQ(got[1], std::make_pair(std::optional<double>(0.0), std::optional<double>()));
    EXPECT_EQ(got[2], std::make_pair(std::optional<double>(), std::optional<double>()));  // stopped

    spotify.set(testkit::trackMetadata("Song", {"Band"}, 215000000, "/t/7"), "Playing", 0);
    // A negative time is raised to 0, and 12.5 s is sent as 12500000 µs.
    MusicRemote::setPosition(MusicApp::spotify, -3);
    MusicRemote::setPosition(MusicApp::spotify, 12.5);
    // setPosition has no completion to wait for, so the queue is run empty before the calls are
    // compared.
    settle();
    EXPECT_EQ(spotify.calls(), (std::vector<std::string>{"SetPosition /t/7 0", "SetPosition /t/7 12500000"}));
}

TEST_F(Remote, APlayerThatDoesNotRunGetsNoCallAndNoCompletion) {
    FakePlayer other("org.mpris.MediaPlayer2.tessaron_bystander", "Bystander");  // paused: not music
    other.set(testkit::trackMetadata("Song", {"Band"}, 1000000), "Paused");
    ASSERT_TRUE(known(other.busName()));
    int completions = 0;
    for (MusicApp app : allMusicApps) {
        MusicRemote::send(MusicRemote::Command::playPause, app, [&](auto) { ++completions; });
        MusicRemote::position(app, [&](auto, auto) { ++completions; });
        MusicRemote::setPosition(app, 3);
    }
    // Gives any wrong call or completion the chance to happen, without which a count of zero would
    // prove nothing.
    settle();
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(other.calls().empty());

    // The now-playing question of a player that is gone has an empty answer.
    std::optional<MusicRemote::Answer> answer;
    // Unlike send and position, this question completes even when the player does not run.
    MusicRemote::nowPlaying(MusicApp::spotify,
                            [&](const auto& r) { answer = std::get<MusicRemote::Answer>(r); });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->track);
}

TEST_F(Remote, CallsRunOnTheRemoteQueueAndCompletionsOnTheMainQueue) {
    FakePlayer spotify(PlayerNames::spotifyBusName, "Spotify");
    spotify.set(testkit::trackMetadata("Song", {"Band"}, 1000000), "Playing");
    ASSERT_TRUE(known(spotify.busName()));

    // Hold the remote queue: a command waits behind it and reaches the player only once it is free.
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    // This job uses the test's locals by reference, so it has to be released and finished before
    // the test returns.
    MusicRemote::queue().async([&] {
        std::unique_lock hold(lock);
        wake.wait(hold, [&] { return release; });
    });
    std::optional<std::thread::id> completedOn;
    MusicRemote::send(MusicRemote::Command::next, MusicApp::spotify,
                      [&](auto) { completedOn = std::this_thread::get_id(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // EXPECT and not ASSERT: returning here would destroy the lock and the condition while the
    // held job still waits on them.
    EXPECT_TRUE(spotify.calls().empty());
    {
        // The flag changes under the lock, so the waiting job cannot miss the wake-up between
        // testing the flag and going to sleep.
        std::lock_guard guard(lock);
        release = true;
    }
    wake.notify_all();
    // Queued behind the command, so the player has been called by the time this returns and no
    // waiting is needed.
    MusicRemote::queue().sync([] {});
    EXPECT_EQ(spotify.calls(), std::vector<std::string>{"Next"});
    EXPECT_FALSE(completedOn);  // not before the main queue is drained
    MainQueue::shared().drain();
    ASSERT_TRUE(completedOn);
    EXPECT_EQ(*completedOn, std::this_thread::get_id());

    // The remote queue's thread carries its name.
    std::string name;
    MusicRemote::queue().sync([&] {
        // Linux keeps at most 15 characters of a thread name plus the end mark, and
        // "tessaron.remote" is exactly 15.
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
    });
    EXPECT_EQ(name, "tessaron.remote");
}

TEST_F(Remote, NowPlayingAnswerLoadsAFileCover) {
    // The Remote fixture has no temporary directory of its own, so the test brings one for the
    // cover.
    testkit::TempXdg xdg;
    const fs::path cover = xdg.root() / "cover.png";
    ASSERT_EQ(std::system(("convert -size 4x2 xc:blue '" + cover.string() + "'").c_str()), 0);
    FakePlayer spotify(PlayerNames::spotifyBusName, "Spotify");
    auto metadata = testkit::trackMetadata("Covered", {"Band"}, 215000000);
    metadata["mpris:artUrl"] = Variant("file://" + cover.string());
    spotify.set(metadata, "Playing", 1000000);
    ASSERT_TRUE(known(spotify.busName()));

    std::optional<MusicRemote::Answer> answer;
    MusicRemote::nowPlaying(MusicApp::spotify,
                            [&](const auto& r) { answer = std::get<MusicRemote::Answer>(r); });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->track, (LiveTrack{"Covered", "Band", "Spotify", true, 215.0}));
    EXPECT_EQ(answer->position, 1.0);
    EXPECT_EQ(answer->coverURL, "file://" + cover.string());
    ASSERT_TRUE(answer->artwork);
    EXPECT_EQ(answer->artwork->width, 4);
    EXPECT_EQ(answer->artwork->rgba[2], 255);  // blue

    // A cover that cannot be fetched leaves the artwork absent; the answer still arrives.
    metadata["mpris:artUrl"] = Variant(std::string("https://127.0.0.1:9/cover.png"));
    spotify.set(metadata, "Playing", 1000000);
    answer.reset();
    MusicRemote::nowPlaying(MusicApp::spotify,
                            [&](const auto& r) { answer = std::get<MusicRemote::Answer>(r); });
    // The answer comes only after the attempt to fetch the cover has ended, hence the longer
    // limit.
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }, 15));
    EXPECT_TRUE(answer->track);
    EXPECT_FALSE(answer->artwork);
}

// ---- mpv as the real player ---------------------------------------------------------------------

TEST_F(Remote, MpvObeysTheRemoteAndItsTracksAreFollowed) {
    testkit::TempXdg xdg;
    std::vector<std::string> files;
    // The titles, artists and lengths all differ, so a report shows clearly which of the two files
    // it is about.
    for (auto [name, title, artist, seconds] : {std::tuple{"one.ogg", "First Tone", "Test Artist", 30},
                                                std::tuple{"two.ogg", "Second Tone", "Other", 20}}) {
        files.push_back((xdg.root() / name).string());
        const std::string cmd = "sox -n -r 48000 -c 2 --comment 'TITLE=" + std::string(title) +
                                "' --add-comment 'ARTIST=" + artist + "' '" + files.back() + "' synth " +
                                std::to_string(seconds) + " sine 440 vol 0.2";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::vector<std::optional<LiveTrack>> heard;
    // Declared after the vector it fills, so the watcher is destroyed first and cannot report into
    // a dead vector.
    NowPlaying watch([&](const std::optional<LiveTrack>& t, const std::string&, std::optional<double>) {
        heard.push_back(t);
    });
    auto mpv = testkit::startMpv(files);
    ASSERT_TRUE(known("org.mpris.MediaPlayer2.mpv"));
    // Playing and the only other player: it stands for music, under its own name.
    ASSERT_TRUE(waitFor([] { return displayName(MusicApp::music) == "mpv"; }));
    EXPECT_EQ(musicAppNamed("mpv"), MusicApp::music);
    EXPECT_EQ(musicAppNamed("Music"), std::nullopt);

    // Until mpv has read the file's tags it names the track after the file: ask until the tags show.
    std::optional<MusicRemote::Answer> answer;
    // Each try clears the answer and waits for its own completion before judging it, so an answer
    // from before the tags were read is never taken for the final one.
    ASSERT_TRUE(waitFor([&] {
        answer.reset();
        MusicRemote::nowPlaying(MusicApp::music,
                                [&](const auto& r) { answer = std::get<MusicRemote::Answer>(r); });
        return waitFor([&] { return answer.has_value(); }) && answer->track && answer->track->duration;
    }));
    EXPECT_EQ(answer->track, (LiveTrack{"First Tone", "Test Artist", "mpv", true, 30.0}));
    EXPECT_TRUE(answer->position);

    // Looks at the latest report alone, since a single command may cause several reports on the
    // way to the expected state.
    auto lastHeard = [&](auto pred) {
        return waitFor([&] { return !heard.empty() && heard.back() && pred(*heard.back()); });
    };
    std::vector<std::optional<MusicRemote::Failure>> results;
    auto record = [&](std::optional<MusicRemote::Failure> f) { results.push_back(f); };
    MusicRemote::send(MusicRemote::Command::playPause, MusicApp::music, record);
    // Waiting for the report before the next command makes sure that mpv has carried out the
    // previous one.
    EXPECT_TRUE(lastHeard([](const LiveTrack& t) { return t.title == "First Tone" && !t.playing; }));
    MusicRemote::send(MusicRemote::Command::next, MusicApp::music, record);
    EXPECT_TRUE(
        lastHeard([](const LiveTrack& t) { return t.title == "Second Tone" && t.artist == "Other"; }));
    MusicRemote::send(MusicRemote::Command::previous, MusicApp::music, record);
    EXPECT_TRUE(lastHeard([](const LiveTrack& t) { return t.title == "First Tone" && t.duration == 30.0; }));
    EXPECT_EQ(results, (std::vector<std::optional<MusicRemote::Failure>>(3, std::nullopt)));

    // Paused, so the position stays where it is set.
    MusicRemote::setPosition(MusicApp::music, 12);
    std::optional<double> at, length;
    ASSERT_TRUE(waitFor([&] {
        // A separate flag marks the completion, because the position itself may rightly be absent.
        bool done = false;
        MusicRemote::position(MusicApp::music, [&](auto p, auto d) {
            at = p;
            length = d;
            done = true;
        });
        // The range allows for a seek that does not land exactly on 12 s, and asking again allows
        // for one that has not happened yet.
        return waitFor([&] { return done; }) && at && *at > 11 && *at < 13;
    }));
    EXPECT_EQ(length, 30.0);

    mpv->stop();
    // An empty report tells the listener that no track is left once the player is gone.
    EXPECT_TRUE(waitFor([&] { return !heard.empty() && !heard.back(); }));
    int late = 0;
    MusicRemote::send(MusicRemote::Command::playPause, MusicApp::music, [&](auto) { ++late; });
    // Runs whatever the command queued, so that the zero below means no completion was posted and
    // not that it was still on its way.
    settle();
    EXPECT_EQ(late, 0);
}

}  // namespace
}  // namespace tessaron
