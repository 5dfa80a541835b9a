// The device's look: the readout stamp over faces, time modes, titles, clocks and the volume card, and
// the finish, play key and own key taken from the mini settings and what plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mini/device_look.h"
#include "mini_fixture.h"

namespace tessaron {
namespace {

// Puts songs into the fixture's model and fake player, so that each test sets the state it needs
// and then reads it back through deviceLook.
class DeviceLookTest : public testkit::MiniFixture {
protected:
    // A current song named `title`, loaded and paused at `time`.
    void loadTitled(const std::string& title, double time) {
        // The file holds no tags, only an "x", so the title the stamp shows comes from the file's
        // name: "Moon.mp3" reads as "Moon".
        const std::filesystem::path file = xdg.home() / (title + ".mp3");
        std::ofstream(file) << "x";
        model->playlist.set({file});
        model->index.set(0);
        fake->load(file);
        fake->time = time;
    }
};

TEST_F(DeviceLookTest, StampSumsUpTheReadoutsText) {
    struct Case {
        const char* name;
        MiniFace face;
        bool timeLeft;
        std::optional<std::string> title;  // none: no song
        double time;
        std::optional<double> volume;  // the volume card showing at this volume
        std::string stamp;
    };
    // Times are cut to whole seconds, 42.7 giving 42. With no song the title is empty but keeps
    // its separators, hence the two spaces in "clock true  0". A volume of 0.125 is 12.5 %, which
    // gives v13 where rounding half to even would give 12; a silent card still adds v0.
    const std::vector<Case> cases{
        {"meters, time played", MiniFace::meters, false, "Moon", 42.7, std::nullopt, "meters false Moon 42"},
        {"clock, time left, no title", MiniFace::clock, true, std::nullopt, 0, std::nullopt, "clock true  0"},
        {"volume rounds half away", MiniFace::meters, false, "Moon", 42.7, 0.805, "meters false Moon 42 v81"},
        {"volume an eighth", MiniFace::spectrum, false, "Moon", 42.7, 0.125, "spectrum false Moon 42 v13"},
        {"volume silent", MiniFace::tape, false, "Moon", 42.7, 0.0, "tape false Moon 42 v0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The model lives through the whole loop, so the last case's song has to go first, or the
        // case without a title would still show it.
        model->playlist.set({});
        model->index.set(-1);
        fake->unload();
        if (c.title) loadTitled(*c.title, c.time);
        // Set here too, since a case without a song never passes through loadTitled.
        fake->time = c.time;
        model->miniFace.set(c.face);
        model->miniTimeLeft.set(c.timeLeft);
        model->volumeShowing.set(c.volume.has_value());
        if (c.volume) fake->level = *c.volume;
        EXPECT_EQ(deviceLook(*model).readoutStamp, c.stamp);
    }
}

TEST_F(DeviceLookTest, ListeningTakesTheLiveClockOrNothing) {
    loadTitled("Moon", 42.7);
    FakeActiveListener& listener = listen(std::nullopt);
    // The live clock of 83.5 replaces the paused song's 42.7 and is cut, not rounded, to 83. The
    // space in the expected ending keeps a longer number such as 183 from passing.
    listener.grid = ActiveListener::BeatGrid{std::nullopt, std::nullopt, 0, 0, 83.5};
    const std::string withClock = deviceLook(*model).readoutStamp;
    EXPECT_TRUE(withClock.ends_with(" 83")) << withClock;
    // Still listening but with no grid, the stamp falls to 0 and not back to the song's 42.
    listener.grid.reset();
    const std::string without = deviceLook(*model).readoutStamp;
    EXPECT_TRUE(without.ends_with(" 0")) << without;
}

TEST_F(DeviceLookTest, FinishFollowsTheCatalogueElseTheTheme) {
    model->miniFinish.set("device.pool");
    EXPECT_EQ(deviceLook(*model).finish.name, "Dorian");
    // No finish chosen and an id the catalogue lacks both end at the finish that shares the
    // theme's id.
    for (const std::optional<std::string>& id :
         {std::optional<std::string>(), std::optional<std::string>("slate")}) {
        model->miniFinish.set(id);
        EXPECT_EQ(deviceLook(*model).finish.id, model->theme().id);
    }
}

TEST_F(DeviceLookTest, PlayingAndTheOwnKey) {
    loadTitled("Moon", 0);
    EXPECT_FALSE(deviceLook(*model).playing);
    fake->playing = true;  // the song plays, nothing is listened to
    EXPECT_TRUE(deviceLook(*model).playing);
    fake->playing = false;
    listen(std::nullopt);  // paused, while the listened music plays
    EXPECT_TRUE(deviceLook(*model).playing);

    struct Case {
        MiniKey key;
        bool frozen;
        bool lit;
    };
    // The key is lit only when it is the freeze key and the picture is frozen: the last case is
    // frozen too, but its key is next.
    for (const Case& c : {Case{MiniKey::freeze, true, true}, Case{MiniKey::freeze, false, false},
                          Case{MiniKey::next, true, false}}) {
        model->miniKey.set(c.key);
        model->frozen.set(c.frozen);
        const DeviceLook look = deviceLook(*model);
        EXPECT_EQ(look.key, c.key);
        EXPECT_EQ(look.keyLit, c.lit);
    }
}

}  // namespace
}  // namespace tessaron
