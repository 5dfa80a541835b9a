// The song chip: its songs (the position, the arrows, the playlist closing with the last song), its
// listen line over the source, the state and the sound, the live dot's retune, the track arrows sent to
// the player heard, and the listen menu's rows.
#include "window/listening/song_chip.h"

#include <gtest/gtest.h>

#include "listening_fixture.h"
#include "window/listening/playlist_view.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using State = AppModel::ListenState;

// Each test drives the chip in the same loop: change the model or the fake listener, run frames,
// then read what the last frame drew. A change shows in drawn() only after another frame has run.
class SongChipTest : public testkit::ListeningFixture {
protected:
    // The fixed cursor puts the chip at the same place in each frame, so a centre read from one
    // frame can still be clicked in the next. The closure holds this and must not outlive the
    // test.
    std::function<void()> chip() {
        return [this] {
            ImGui::SetCursorScreenPos({20, 20});
            SongChip::show(m());
        };
    }
    const SongChip::Drawn& drawn() { return SongChip::lastDrawn(); }
    // The listen menu as the dropdown would build it now.
    ActionsList menu() {
        // The menu is built inside a harness frame and copied out, so a list taken earlier doesn't
        // follow later changes and each step calls menu() again. The second argument is a callback
        // these tests don't need.
        ActionsList list;
        h.frame([&] { list = SongChip::listenMenu(m(), [] {}); });
        return list;
    }
    static std::vector<std::string> titles(const ActionSection& section) {
        std::vector<std::string> out;
        for (const CardAction& a : section.items) out.push_back(a.title);
        return out;
    }
};

// The first argument counts from zero and the second is a total, so (2, 12) reads "03 of 12". Both
// numbers are padded to two digits, and 100 simply grows to three.
TEST(SongChip, PositionTextKeepsTwoDigitsBelowTen) {
    EXPECT_EQ(SongChip::positionText(0, 1), "01 of 01");
    EXPECT_EQ(SongChip::positionText(2, 12), "03 of 12");
    EXPECT_EQ(SongChip::positionText(9, 12), "10 of 12");
    EXPECT_EQ(SongChip::positionText(99, 100), "100 of 100");
}

TEST_F(SongChipTest, OneSongDimsTheArrowsWhichStillSkip) {
    const auto files = numbered(1);
    frames(chip());
    EXPECT_EQ(drawn().position, "01 of 01");
    EXPECT_TRUE(drawn().arrowsDim);
    // Counted after the setup, so loads made by filling the playlist don't matter. With one song
    // the index is 0 before and after the skip, and only one more load shows that the arrow did
    // something.
    const std::size_t loads = fake->loads.size();
    click(drawn().next, chip());
    EXPECT_EQ(fake->loads.size(), loads + 1) << "the one song opens again";
    EXPECT_EQ(m().index.get(), 0);

    numbered(12, 9);
    frames(chip());
    EXPECT_EQ(drawn().position, "10 of 12");
    EXPECT_FALSE(drawn().arrowsDim);
}

TEST_F(SongChipTest, RemovingTheLastSongClosesTheOpenList) {
    numbered(1);
    frames(chip());
    click(drawn().positionCentre, chip());
    ASSERT_TRUE(drawn().showingList);
    frames(chip());
    ASSERT_TRUE(PlaylistView::lastDrawn());
    EXPECT_TRUE(Dropdown::shared().isOpen());

    // The song goes through the model, not through a click in the list, so it is the chip's next
    // frames that must notice the empty playlist and close the dropdown.
    m().removeSong(0);
    frames(chip());
    EXPECT_FALSE(drawn().showingList);
    EXPECT_FALSE(Dropdown::shared().isOpen());
    EXPECT_TRUE(drawn().addButton);
    EXPECT_FALSE(drawn().position);
}

TEST(SongChip, ListenLineFollowsTargetSoundAndState) {
    using Line = SongChip::ListenLine;
    struct Case {
        const char* what;
        bool target, sounding;
        State state;
        Line line;
    };
    // The line's flag is true only where a target is chosen and sounding. State text needs a
    // target too: State::quiet gives "· quiet" with one and nothing without.
    const Case cases[] = {
        {"the whole computer, nothing playing", false, false, State::hearing, {"Nothing playing", false, {}}},
        {"quiet but nothing chosen stays unmarked",
         false,
         false,
         State::quiet,
         {"Nothing playing", false, {}}},
        {"the whole computer playing", false, true, State::hearing, {"Spotify", false, {}}},
        {"a refused input", true, false, State::notAllowed, {"USB Mic", false, "\u00b7 not allowed"}},
        {"one app, quiet", true, false, State::quiet, {"Spotify", false, "\u00b7 quiet"}},
        {"one app heard", true, true, State::hearing, {"Spotify", true, {}}},
        {"an input unplugged", true, false, State::unplugged, {"USB Mic", false, "\u00b7 unplugged"}},
    };
    for (const Case& c : cases) {
        // Where "Nothing playing" is expected, a different name goes in, which proves that the
        // name is dropped; in the other cases the name passed must come back as the title.
        const std::string heard = c.line.title == "Nothing playing" ? "this computer" : c.line.title;
        EXPECT_EQ(SongChip::listenLine(c.target, c.sounding, c.state, heard), c.line) << c.what;
    }
    // The third case shows that a true first argument hides the dot even when the second is true.
    EXPECT_EQ(SongChip::dotOpacity(false, false), 0.35);
    EXPECT_EQ(SongChip::dotOpacity(false, true), 1);
    EXPECT_EQ(SongChip::dotOpacity(true, true), 0);
}

TEST_F(SongChipTest, ARefusedInputOffersTheSoundSettings) {
    microphone.state = MicrophonePermission::Status::denied;
    listen(InputChoice{"usb", {0}, "USB Mic", std::nullopt, true}).isSounding = false;
    frames(chip());
    ASSERT_TRUE(drawn().line);
    EXPECT_EQ(drawn().line->title, "USB Mic");
    EXPECT_EQ(drawn().line->state, "\u00b7 not allowed");
    EXPECT_TRUE(drawn().allowShown);
    EXPECT_EQ(drawn().allowHelp, SongChip::kAllowHelp);
    EXPECT_EQ(SongChip::iconKey(m()), "input:mic");

    // Only the permission changes here. The input still isn't sounding, so the dot is drawn at the
    // dim 0.35 instead of 1.
    microphone.state = MicrophonePermission::Status::granted;
    frames(chip());
    EXPECT_FALSE(drawn().allowShown);
    EXPECT_EQ(drawn().dotOpacity, 0.35);
}

TEST_F(SongChipTest, TwoQuickChangesOfSourceHideTheDotUntilAfterTheSecond) {
    FakeActiveListener& heard = listen();
    heard.onlyApp = "Amberol";
    frames(chip());
    EXPECT_FALSE(drawn().retuning);
    EXPECT_EQ(drawn().dotOpacity, 1);

    // From here single frames are stepped so that time can be counted, at 60 frames a second. The
    // second change comes 12 frames (0.2 s) after the first, and the dot must still be hidden 24
    // frames (0.4 s) after that, when the first change is about 0.6 s old. It is back by 27 frames
    // (0.45 s), so the second change starts the wait again.
    heard.onlyApp = "Spotify";
    h.frame(chip());
    EXPECT_TRUE(drawn().retuning);
    EXPECT_EQ(drawn().dotOpacity, 0);
    for (int i = 0; i < 12; ++i) h.frame(chip());  // 0.2 s later
    heard.onlyApp = "mpv";
    h.frame(chip());
    for (int i = 0; i < 24; ++i) h.frame(chip());  // 0.4 s after the second change, past the first's end
    EXPECT_TRUE(drawn().retuning);
    for (int i = 0; i < 3; ++i) h.frame(chip());  // 0.45 s after it
    EXPECT_FALSE(drawn().retuning);
    EXPECT_EQ(drawn().dotOpacity, 1);
}

TEST_F(SongChipTest, TrackArrowsGoToThePlayerHeardAndOnlyToOne) {
    numbered(3, 1);
    FakeActiveListener& heard = listen();
    heard.steered = MusicApp::spotify;
    frames(chip());
    ASSERT_TRUE(drawn().remoteArrows);
    click(drawn().next, chip());
    click(drawn().previous, chip());
    using C = MusicRemote::Command;
    const std::vector<std::pair<C, MusicApp>> sent{{C::next, MusicApp::spotify},
                                                   {C::previous, MusicApp::spotify}};
    EXPECT_EQ(heard.sent, sent);
    EXPECT_EQ(m().index.get(), 1) << "the playlist stays where it was";

    // With no player to steer, the same skips add nothing to sent, which keeps its two earlier
    // commands. One step forward and one back leave the index at 1.
    heard.steered.reset();
    frames(chip());
    EXPECT_FALSE(drawn().remoteArrows);
    m().skipSong(1);
    m().skipSong(-1);
    EXPECT_EQ(heard.sent.size(), 2u);
    EXPECT_EQ(m().index.get(), 1);
}

TEST_F(SongChipTest, ListenMenuRowsFollowWhatIsHeardAndChosen) {
    // This refers to the listener the model uses, so setting its fields below changes what the
    // next menu() builds.
    FakeActiveListener& heard = listen();
    // Nothing playing: one row, checked; no inputs, no "Inputs".
    ActionsList list = menu();
    ASSERT_EQ(list.sections.size(), 1u);
    EXPECT_EQ(list.sections[0].title, "Listen to");
    ASSERT_EQ(list.sections[0].items.size(), 1u);
    EXPECT_EQ(list.sections[0].items[0].title, "Everything on this computer");
    EXPECT_TRUE(list.sections[0].items[0].checked);
    EXPECT_EQ(list.width, SongChip::kMenuWidth);
    EXPECT_FALSE(list.searchable);

    // A silent chosen app keeps its checked row; names sort capitals first, one row a name.
    heard.heardApps = {"mpv", "Spotify", "Amberol"};
    // Zed isn't among the heard apps, so its row comes from the choice alone. Capitals sort before
    // small letters, which puts "Only Zed" at index 3, ahead of "Only mpv".
    heard.onlyApp = "Zed";
    list = menu();
    const std::vector<std::string> rows{"Everything on this computer", "Only Amberol", "Only Spotify",
                                        "Only Zed", "Only mpv"};
    EXPECT_EQ(titles(list.sections[0]), rows);
    EXPECT_FALSE(list.sections[0].items[0].checked);
    EXPECT_TRUE(list.sections[0].items[3].checked);
    EXPECT_EQ(list.sections[0].items[3].detail, "Quiet now: the whole computer until it plays.");
    EXPECT_EQ(list.sections[0].items[2].detail, "Playing now.");
    heard.onlyApp = "Spotify";
    // The whole-computer row and three heard apps make four; Spotify, both heard and chosen, adds
    // no fifth.
    EXPECT_EQ(menu().sections[0].items.size(), 4u) << "playing and chosen: one row";

    // Choosing a row listens to that app alone.
    list = menu();
    // Index 0 is the whole computer, so index 1 is the first app by name, Amberol.
    list.choose(list.sections[0].items[1]);
    EXPECT_EQ(heard.onlyApp, "Amberol");

    // An input heard checks only its row.
    const InputChoice mic{"usb", {0}, "USB Mic", std::nullopt, true};
    const InputChoice line{"line", {0, 1}, "Line In", std::nullopt, false};
    // Both inputs are offered but only Line In is heard, so the "Inputs" section appears with its
    // second row checked, and even the whole-computer row loses its check although no app is
    // chosen.
    m().inputChoices.set({mic, line});
    heard.onlyApp.reset();
    heard.heardInput = line;
    list = menu();
    ASSERT_EQ(list.sections.size(), 2u);
    EXPECT_EQ(list.sections[1].title, "Inputs");
    for (const CardAction& row : list.sections[0].items) EXPECT_FALSE(row.checked) << row.title;
    EXPECT_FALSE(list.sections[1].items[0].checked);
    EXPECT_TRUE(list.sections[1].items[1].checked);
}

}  // namespace
}  // namespace tessaron
