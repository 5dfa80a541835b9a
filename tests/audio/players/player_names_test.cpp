/*
 * Checks the table that links a player's bus name, Identity and process id to the app it stands
 * for and to the sound stream it plays. Most tests fill a table of their own by hand and need no
 * bus. The last one uses the shared table with a real mpv on a private bus and compares it with
 * what the sound server lists, so it needs sox, mpv and pactl. An entry has to appear before its
 * details and playing state are set.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "audio/music_app.h"
#include "audio/now_playing_players.h"
#include "audio/player_names.h"
#include "platform/dbus/mpris_peers.h"

namespace tessaron {
namespace {

using Rows = std::initializer_list<std::tuple<std::string, std::string, std::uint32_t, bool>>;

// Adds the rows in the given order, which matters because the first playing player can stand for
// music. Each row gets its own connection name, :1.1, :1.2 and so on.
void fill(PlayerNames& t, Rows rows) {
    int n = 0;
    for (const auto& [bus, identity, pid, playing] : rows) {
        // Has to come first: an appearing name starts a fresh entry, so details set earlier would
        // be lost.
        t.playerAppeared(bus, ":1." + std::to_string(++n));
        t.setDetails(bus, identity, identity == "Spotify" ? "spotify" : "", pid);
        t.setPlaying(bus, playing);
    }
}

TEST(PlayerNames, MusicIsTheOtherPlayerAnnouncedLastElseTheFirstPlaying) {
    PlayerNames t;
    fill(t, {{"org.mpris.MediaPlayer2.spotify", "Spotify", 10, true},
             {"org.mpris.MediaPlayer2.vlc", "VLC media player", 11, false},
             {"org.mpris.MediaPlayer2.mpv", "mpv", 12, true},
             {"org.mpris.MediaPlayer2.rhythmbox", "Rhythmbox", 13, true}});
    // Nothing announced: the first other player that plays (Spotify never stands for music).
    EXPECT_EQ(t.playerFor(MusicApp::music)->identity, "mpv");
    EXPECT_EQ(t.playerFor(MusicApp::spotify)->identity, "Spotify");
    EXPECT_EQ(t.displayName(MusicApp::music), "mpv");

    t.noteAnnounced("org.mpris.MediaPlayer2.vlc");  // paused, but announced last
    EXPECT_EQ(t.displayName(MusicApp::music), "VLC media player");
    t.noteAnnounced("org.mpris.MediaPlayer2.spotify");  // Spotify's announcement leaves music as it was
    EXPECT_EQ(t.displayName(MusicApp::music), "VLC media player");
    // Only one player stands for music at a time, so mpv maps to no app here even though it is
    // playing.
    EXPECT_EQ(t.appFor("org.mpris.MediaPlayer2.vlc"), MusicApp::music);
    EXPECT_EQ(t.appFor("org.mpris.MediaPlayer2.mpv"), std::nullopt);
    EXPECT_EQ(t.appFor("org.mpris.MediaPlayer2.spotify"), MusicApp::spotify);

    // When the player announced last leaves, the choice goes back to the first one playing: mpv,
    // ahead of rhythmbox.
    t.playerVanished("org.mpris.MediaPlayer2.vlc");
    EXPECT_EQ(t.displayName(MusicApp::music), "mpv");
    t.setPlaying("org.mpris.MediaPlayer2.mpv", false);
    t.setPlaying("org.mpris.MediaPlayer2.rhythmbox", false);
    // Two other players are still listed, but neither plays nor was announced, so none is chosen
    // and the display name falls back to a fixed label.
    EXPECT_EQ(t.playerFor(MusicApp::music), std::nullopt);
    EXPECT_EQ(t.displayName(MusicApp::music), "Music");
    t.playerVanished("org.mpris.MediaPlayer2.spotify");
    EXPECT_EQ(t.playerFor(MusicApp::spotify), std::nullopt);
    EXPECT_EQ(t.displayName(MusicApp::spotify), "Spotify");
}

TEST(PlayerNames, AppFromANameMatchesExactly) {
    PlayerNames t;
    fill(t, {{"org.mpris.MediaPlayer2.mpv", "mpv", 12, true}});
    struct Case {
        const char* name;
        std::optional<MusicApp> app;
    };
    // "mpv" matches only because that player stands for music at this moment, while "Spotify"
    // matches with no such player in the table. The fallback label "Music" is not accepted as a
    // name, nor is a different case or a trailing blank.
    for (const Case& c : {Case{"Spotify", MusicApp::spotify}, Case{"mpv", MusicApp::music},
                          Case{"MPV", std::nullopt}, Case{"mpv ", std::nullopt}, Case{"music", std::nullopt},
                          Case{"Music", std::nullopt}, Case{"spotify", std::nullopt}, Case{"", std::nullopt}})
        EXPECT_EQ(t.appNamed(c.name), c.app) << '"' << c.name << '"';
    // Raw names are a separate, lower-case spelling and also match exactly, so "music" works here
    // but not in appNamed.
    EXPECT_EQ(musicAppFromRawName("music"), MusicApp::music);
    EXPECT_EQ(musicAppFromRawName("Music"), std::nullopt);
    EXPECT_EQ(rawName(MusicApp::spotify), "spotify");
}

TEST(PlayerNames, DisplayNameFallsBackToTheBusNamesOwnPart) {
    PlayerNames t;
    t.playerAppeared("org.mpris.MediaPlayer2.vlc.instance4242", ":1.9");
    // Without an Identity the name comes from the bus name: the common MPRIS prefix and the
    // instance suffix are dropped, which leaves "vlc".
    EXPECT_EQ(t.players().at(0).displayName(), "vlc");
    t.setDetails("org.mpris.MediaPlayer2.vlc.instance4242", "VLC media player", "vlc", 7);
    EXPECT_EQ(t.players().at(0).displayName(), "VLC media player");
    // A new owner of the same name starts from nothing.
    t.playerAppeared("org.mpris.MediaPlayer2.vlc.instance4242", ":1.10");
    // The entry is replaced rather than doubled: the pid is 0 again and the earlier Identity no
    // longer shows.
    EXPECT_EQ(t.players().at(0).pid, 0u);
    EXPECT_EQ(t.players().at(0).displayName(), "vlc");
}

TEST(PlayerNames, SoundStreamsMatchByProcessThenByName) {
    const auto self = static_cast<std::uint32_t>(getpid());
    const auto parent = static_cast<std::uint32_t>(getppid());
    PlayerNames t;
    // The parent's row stands first on purpose, so a search that took the first ancestor found in
    // table order would pick "Shell". Spotify's pid is above the highest one Linux hands out, so
    // that row can match by name only.
    fill(t, {{"org.mpris.MediaPlayer2.shell", "Shell", parent, false},
             {"org.mpris.MediaPlayer2.self", "Test Player", self, false},
             {"org.mpris.MediaPlayer2.spotify", "Spotify", 999999999u, true}});
    // Our own process matches us, not our parent (the nearest process wins).
    EXPECT_EQ(t.noteSound("whatever", self)->busName, "org.mpris.MediaPlayer2.self");
    // noteSound also stores the stream's name on the player it matched.
    EXPECT_EQ(t.byBusName("org.mpris.MediaPlayer2.self")->soundName, "whatever");
    // A process below a player's process (a helper that plays its sound) matches the player.
    testkit::ChildProcess child({"sleep", "30"});
    ASSERT_GT(child.pid(), 0);
    EXPECT_EQ(t.displayNameForSound("helper", child.pid()), "Test Player");
    // No process match: the name, in any case, against the Identity or the desktop entry.
    EXPECT_EQ(t.displayNameForSound("SPOTIFY", std::nullopt), "Spotify");
    EXPECT_EQ(t.displayNameForSound("Firefox", std::int64_t{1}), "Firefox");
    // With no match noteSound gives no player, whereas displayNameForSound above hands back the
    // stream's own name.
    EXPECT_EQ(t.noteSound("Firefox", std::nullopt), std::nullopt);
}

// The real tie: mpv's MPRIS name, its Identity and its process id meet the sound server's stream.
TEST(PlayerNames, MpvOnTheBusMatchesItsStreamOnTheSoundServer) {
    ASSERT_TRUE(testkit::usePrivateSessionBus());
    // The process id in the name keeps test runs at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("tessaron-names-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string tone = (dir / "tone.ogg").string();
    // Generates a quiet 20 second tone, long enough for mpv to still be playing while the checks
    // below look for its stream. The assertion needs sox to exit with 0.
    ASSERT_EQ(
        std::system(
            ("sox -n -r 48000 -c 2 --comment 'TITLE=Tied' " + tone + " synth 20 sine 440 vol 0.2").c_str()),
        0);
    ASSERT_TRUE(NowPlayingPlayers::shared().following());
    auto mpv = testkit::startMpv({tone});
    const std::string bus = "org.mpris.MediaPlayer2.mpv";
    // The name can be on the bus before the follower has read the details, so this waits for the
    // pid as well.
    ASSERT_TRUE(testkit::waitFor([&] {
        auto p = PlayerNames::shared().byBusName(bus);
        return p && p->pid != 0;
    }));
    auto player = *PlayerNames::shared().byBusName(bus);
    EXPECT_EQ(player.identity, "mpv");
    EXPECT_EQ(player.desktopEntry, "mpv");
    EXPECT_EQ(player.pid, static_cast<std::uint32_t>(mpv->pid()));

    // Read the stream's application.name and application.process.id as the capture does.
    std::string appName;
    std::int64_t streamPid = 0;
    // The stream shows up some time after mpv starts, so the listing is read again until it holds
    // mpv's pid. A failed popen counts as not there yet.
    ASSERT_TRUE(testkit::waitFor([&] {
        FILE* out = popen("pactl list sink-inputs 2>/dev/null", "r");
        if (!out) return false;
        std::string text;
        char buf[512];
        while (std::fgets(buf, sizeof buf, out)) text += buf;
        pclose(out);
        std::smatch m;
        const std::regex pidLine("application\\.process\\.id = \"(\\d+)\"");
        const std::regex nameLine("application\\.name = \"([^\"]*)\"");
        // The match is tested first, since m[1] holds digits for stoll only after a successful
        // search.
        if (!std::regex_search(text, m, pidLine) || std::stoll(m[1]) != mpv->pid()) return false;
        streamPid = std::stoll(m[1]);
        if (std::regex_search(text, m, nameLine)) appName = m[1];
        return true;
    }));
    // Joins the two sides: the name and pid read from the sound server must lead to the entry the
    // follower built from the bus.
    auto tied = PlayerNames::shared().noteSound(appName, streamPid);
    ASSERT_TRUE(tied);
    EXPECT_EQ(tied->busName, bus);
    EXPECT_EQ(PlayerNames::shared().displayNameForSound(appName, streamPid), "mpv");
    mpv->stop();
    // The follower hears of the name's release only after mpv has gone, so the entry's removal has
    // to be waited for.
    EXPECT_TRUE(testkit::waitFor([&] { return !PlayerNames::shared().byBusName(bus); }));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessaron
