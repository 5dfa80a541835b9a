/*
 * Checks how raw MPRIS metadata and status turn into a track, and how a watch hears of changes to
 * players on the session bus. The parse tests are plain calls with no bus. The fixture tests put a
 * fake player on a private bus, wait until the shared follower has read its details, create a
 * watch and only then announce changes. Callbacks come through the main queue, so a test has to
 * wait for them before it looks at what was heard.
 */
#include <gtest/gtest.h>

#include "audio/now_playing.h"
#include "audio/player_names.h"
#include "platform/dbus/mpris_peers.h"

namespace tessaron {

// googletest finds this through argument-dependent lookup, which does not look inside the unnamed
// namespace below, so it has to stay out here. A missing artist or duration prints as "-".
inline void PrintTo(const LiveTrack& t, std::ostream* os) {
    *os << '{' << t.title << " / " << t.artist.value_or("-") << " / " << t.app
        << (t.playing ? " / playing / " : " / paused / ") << (t.duration ? std::to_string(*t.duration) : "-")
        << '}';
}

namespace {

using testkit::FakePlayer;

DbusValue text(std::string s) { return DbusValue{std::move(s)}; }
// Takes the list by value so that each string can be moved out of it.
DbusValue texts(std::vector<std::string> list) {
    DbusValue::List out;
    for (auto& s : list) out.push_back(text(std::move(s)));
    return DbusValue{std::move(out)};
}

TEST(NowPlayingParse, FollowsTheEdgeCases) {
    // The base metadata for the table: a title with blanks and a newline around it, and an artist
    // list whose first two entries are blank, so parse has to skip to the third and strip its
    // no-break space to get "Band". That literal is split because a hex escape takes every hex
    // digit that follows, and the B of "Band" is one. The length is in microseconds: 215000000
    // becomes 215.0 seconds.
    const DbusValue::Dict song{{"xesam:title", text("  Song \n")},
                               {"xesam:artist", texts({"", " \t",
                                                       "\xC2\xA0"
                                                       "Band "})},
                               {"mpris:length", DbusValue{std::int64_t{215000000}}}};
    struct Case {
        const char* what;
        MprisState state;
        std::optional<LiveTrack> track;
    };
    const LiveTrack paused{"Song", "Band", "mpv", false, 215.0};
    LiveTrack playing = paused;
    playing.playing = true;
    // Changes a copy, so one row of the table cannot affect another.
    auto with = [&](std::string key, DbusValue v) {
        DbusValue::Dict m = song;
        setIn(m, std::move(key), std::move(v));
        return m;
    };
    auto without = [&](const std::string& key) {
        DbusValue::Dict m;
        for (const auto& e : song)
            if (e.first != key) m.push_back(e);
        return m;
    };
    // Builds the expected track from a length value: 1500000 gives 1.5 seconds, and a value that
    // holds no number gives no duration. The rows for zero and negative lengths pass an empty
    // value here instead of their own number, because for them parse must report no duration
    // rather than 0 or less.
    auto lengthOf = [&](DbusValue v) {
        LiveTrack t = paused;
        t.duration = v.number() ? std::optional<double>(*v.number() / 1e6) : std::nullopt;
        return t;
    };
    // A stopped player or an unusable title gives no track at all, while an unusable artist or
    // length only leaves that field empty. A missing status counts as paused. In the "lines made
    // one" row, the pair \r\n, the U+2028 separator and the tab each end up as one space.
    const Case cases[] = {
        {"nothing known", {}, std::nullopt},
        {"stopped", {song, "Stopped"}, std::nullopt},
        {"playing", {song, "Playing"}, playing},
        {"paused", {song, "Paused"}, paused},
        {"no status", {song, std::nullopt}, paused},
        {"status only", {{}, "Playing"}, std::nullopt},
        {"blank title", {with("xesam:title", text(" \n ")), "Playing"}, std::nullopt},
        {"title not text", {with("xesam:title", DbusValue{std::int64_t{3}}), "Playing"}, std::nullopt},
        {"no artist",
         {without("xesam:artist"), "Paused"},
         LiveTrack{"Song", std::nullopt, "mpv", false, 215.0}},
        {"blank artists",
         {with("xesam:artist", texts({" ", ""})), "Paused"},
         LiveTrack{"Song", std::nullopt, "mpv", false, 215.0}},
        {"artist as text",
         {with("xesam:artist", text("Solo")), "Paused"},
         LiveTrack{"Song", "Solo", "mpv", false, 215.0}},
        {"lines made one",
         {with("xesam:title", text("First\r\nSecond\u2028Third\tend")), "Paused"},
         LiveTrack{"First Second Third end", "Band", "mpv", false, 215.0}},
        {"length uint64",
         {with("mpris:length", DbusValue{std::uint64_t{1500000}}), "Paused"},
         lengthOf(DbusValue{std::uint64_t{1500000}})},
        {"length double",
         {with("mpris:length", DbusValue{2500000.0}), "Paused"},
         lengthOf(DbusValue{2500000.0})},
        {"zero length", {with("mpris:length", DbusValue{std::int64_t{0}}), "Paused"}, lengthOf(DbusValue{})},
        {"negative length",
         {with("mpris:length", DbusValue{std::int64_t{-5}}), "Paused"},
         lengthOf(DbusValue{})},
        {"length as text", {with("mpris:length", text("215")), "Paused"}, lengthOf(DbusValue{})},
        {"no length", {without("mpris:length"), "Paused"}, lengthOf(DbusValue{})},
    };
    // The row's name is added to the message, since a failure would otherwise not tell which case
    // broke.
    for (const Case& c : cases) EXPECT_EQ(NowPlaying::parse(c.state, "mpv"), c.track) << c.what;
}

// Microseconds become seconds here too, so 42500000 gives 42.5. Unlike a length, a position of
// zero is valid: it is the start of the track. A negative value, or a change without the key,
// gives no position.
TEST(NowPlayingParse, PositionOnlyFromAChangeThatCarriesIt) {
    EXPECT_EQ(NowPlaying::position({{"Position", DbusValue{std::int64_t{42500000}}}}), 42.5);
    EXPECT_EQ(NowPlaying::position({{"Position", DbusValue{std::uint64_t{0}}}}), 0.0);
    EXPECT_EQ(NowPlaying::position({{"Position", DbusValue{std::int64_t{-1}}}}), std::nullopt);
    EXPECT_EQ(NowPlaying::position({{"PlaybackStatus", text("Playing")}}), std::nullopt);
}

// googletest builds a new fixture object for each test, so m_heard starts empty every time, while
// the bus follower and the player list are shared by the whole process. That is why each test uses
// a bus name of its own.
class NowPlayingWatch : public ::testing::Test {
protected:
    struct Heard {
        std::optional<LiveTrack> track;
        std::string app;
        std::optional<double> position;
    };
    // The private bus is set up before the follower is asked for, so that the follower has that
    // bus to work with. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(testkit::usePrivateSessionBus());
        ASSERT_TRUE(NowPlayingPlayers::shared().following());
    }
    // Waits until the follower has read the player's details.
    static bool known(const std::string& bus) {
        return testkit::waitFor([&] {
            // An entry can exist before its details arrive, and its pid is 0 until then, so
            // finding the name is not enough.
            auto p = PlayerNames::shared().byBusName(bus);
            return p && p->pid != 0;
        });
    }
    // Gives false if the announcements don't come in time. Callers wrap it in ASSERT_TRUE because
    // they index m_heard right after it, which would read past the end otherwise.
    bool heardAtLeast(std::size_t n) {
        return testkit::waitFor([&] { return m_heard.size() >= n; });
    }
    // Filled by the watches' callbacks through a captured reference. As a fixture member it
    // outlives the watch that each test body declares.
    std::vector<Heard> m_heard;
};

TEST_F(NowPlayingWatch, MergesWhatEachSignalCarries) {
    FakePlayer player("org.mpris.MediaPlayer2.tessaron_merge", "Merge Player");
    player.set(testkit::trackMetadata("Opening", {"", "First Artist"}, 215000000), "Playing");
    ASSERT_TRUE(known(player.busName()));
    NowPlaying watch(
        [&](const std::optional<LiveTrack>& t, const std::string& app, std::optional<double> at) {
            m_heard.push_back({t, app, at});
        });

    // A status change alone keeps the title and artist read when the player appeared.
    player.announce({{"PlaybackStatus", sdbus::Variant(std::string("Paused"))}});
    // The change carried only a status, so the title, the length and the first artist that is not
    // blank must come from the metadata set earlier.
    ASSERT_TRUE(heardAtLeast(1));
    EXPECT_EQ(m_heard[0].track, (LiveTrack{"Opening", "First Artist", "Merge Player", false, 215.0}));
    EXPECT_EQ(m_heard[0].app, "Merge Player");
    EXPECT_EQ(m_heard[0].position, std::nullopt);

    // New metadata with a length of another numeric type keeps the status; a position rides along.
    auto next = testkit::trackMetadata("Second", {"Band"}, 0);
    // Replaces the int64 length the helper was given; 90000000 microseconds fit in 32 bits and
    // give 90.0 seconds.
    next["mpris:length"] = sdbus::Variant(std::uint32_t{90000000});
    player.announce(
        {{"Metadata", sdbus::Variant(next)}, {"Position", sdbus::Variant(std::int64_t{1500000})}});
    ASSERT_TRUE(heardAtLeast(2));
    EXPECT_EQ(m_heard[1].track, (LiveTrack{"Second", "Band", "Merge Player", false, 90.0}));
    EXPECT_EQ(m_heard[1].position, 1.5);

    // Metadata with a blank title gives no track; so does Stopped.
    player.announce({{"Metadata", sdbus::Variant(testkit::trackMetadata("   ", {"Band"}, 1000000))}});
    // The status is kept even while the blank title prevents a track, which is why "Third" below
    // comes out as playing.
    player.announce({{"PlaybackStatus", sdbus::Variant(std::string("Playing"))}});
    player.announce({{"Metadata", sdbus::Variant(testkit::trackMetadata("Third", {}, 0))}});
    player.announce({{"PlaybackStatus", sdbus::Variant(std::string("Stopped"))}});
    // Each of the six changes is announced once, even when it yields no track, so the entries of
    // m_heard line up with the announce calls in order.
    ASSERT_TRUE(heardAtLeast(6));
    EXPECT_EQ(m_heard[2].track, std::nullopt);
    EXPECT_EQ(m_heard[3].track, std::nullopt);
    // An empty artist list and a length of 0 leave both fields without a value.
    EXPECT_EQ(m_heard[4].track, (LiveTrack{"Third", std::nullopt, "Merge Player", true, std::nullopt}));
    EXPECT_EQ(m_heard[5].track, std::nullopt);
    // The player that announced last now stands for music, under its own name.
    EXPECT_EQ(musicAppNamed("Merge Player"), MusicApp::music);
    EXPECT_EQ(displayName(MusicApp::music), "Merge Player");
}

TEST_F(NowPlayingWatch, SignalsFromOtherInterfacesOrWithoutTrackStateAreNotAnnounced) {
    FakePlayer player("org.mpris.MediaPlayer2.tessaron_quiet", "Quiet");
    player.set(testkit::trackMetadata("Quiet Song", {"A"}, 1000000), "Playing");
    ASSERT_TRUE(known(player.busName()));
    NowPlaying watch(
        [&](const std::optional<LiveTrack>& t, const std::string& app, std::optional<double> at) {
            m_heard.push_back({t, app, at});
        });
    // Must not be heard. D-Bus keeps the order of messages from one sender, so once the marker
    // sent next has arrived, an announcement for this one would already be in m_heard.
    player.announce({{"Volume", sdbus::Variant(0.5)}});
    player.announce({{"PlaybackStatus", sdbus::Variant(std::string("Paused"))}});  // the marker
    ASSERT_TRUE(heardAtLeast(1));
    ASSERT_EQ(m_heard.size(), 1u);
    EXPECT_EQ(m_heard[0].track->title, "Quiet Song");
}

TEST_F(NowPlayingWatch, StopDropsAnnouncementsAlreadyQueued) {
    FakePlayer player("org.mpris.MediaPlayer2.tessaron_stop", "Stopper");
    player.set(testkit::trackMetadata("Song", {"A"}, 1000000), "Playing");
    ASSERT_TRUE(known(player.busName()));
    // Declared outside the inner block, so a late callback would still count into a live variable
    // after the watch is gone.
    int calls = 0;
    // What the other watch is told may be no track yet, while the players' list still reads the new
    // player's metadata: that it is told at all is what counts.
    int otherCalls = 0;
    // The control: it shows that the signal did arrive, so zero calls on the stopped watch cannot
    // simply mean that nothing was sent.
    NowPlaying other(
        [&](const std::optional<LiveTrack>&, const std::string&, std::optional<double>) { ++otherCalls; });
    {
        NowPlaying watch(
            [&](const std::optional<LiveTrack>&, const std::string&, std::optional<double>) { ++calls; });
        MainQueue::shared().drain();  // start from an empty main queue
        ASSERT_EQ(MainQueue::shared().pending(), 0u);
        player.announce({{"PlaybackStatus", sdbus::Variant(std::string("Paused"))}});
        // Wait (without draining) until both watches' announcements sit in the main queue, then stop.
        for (int i = 0; i < 250 && MainQueue::shared().pending() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The loop gives up after 250 waits of 20 ms, about five seconds. With fewer than two
        // entries queued, stop might have nothing to drop and the test would prove nothing.
        ASSERT_GE(MainQueue::shared().pending(), 2u);
        watch.stop();
    }
    // Runs the queue after the stop, which is when a dropped announcement would have shown up in
    // calls.
    ASSERT_TRUE(testkit::waitFor([&] { return otherCalls > 0; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(NowPlayingWatch, APlayerLeavingAnnouncesNoTrack) {
    // Held by pointer so that the player can go away while the watch is still listening.
    auto player = std::make_unique<FakePlayer>("org.mpris.MediaPlayer2.tessaron_leave", "Leaver");
    player->set(testkit::trackMetadata("Song", {"A"}, 1000000), "Playing");
    ASSERT_TRUE(known(player->busName()));
    NowPlaying watch(
        [&](const std::optional<LiveTrack>& t, const std::string& app, std::optional<double> at) {
            m_heard.push_back({t, app, at});
        });
    player.reset();
    ASSERT_TRUE(heardAtLeast(1));
    EXPECT_EQ(m_heard[0].track, std::nullopt);
    // The announcement still carries the player's name, although its entry is gone from the list.
    EXPECT_EQ(m_heard[0].app, "Leaver");
    EXPECT_FALSE(PlayerNames::shared().byBusName("org.mpris.MediaPlayer2.tessaron_leave"));
}

}  // namespace
}  // namespace tessaron
