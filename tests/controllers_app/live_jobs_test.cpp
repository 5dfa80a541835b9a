// Performing controller jobs on the model: scenes saved, recalled on the beat or put on the crossfade,
// pictures, cards and layers by number, the holds, tempo taps and nudges, the song's keys, the masters
// and the glide length with its words; numbers outside what they count, down to the smallest 64-bit
// number a shared pad set may carry, do nothing.
#include <gtest/gtest.h>

#include <limits>

#include "controllers_app/live_fixture.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using LiveJobsKind = ControllerJob::Kind;

constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

class LiveJobsTest : public LiveTest {
protected:
    AppModel& ready() {
        AppModel& m = begin([this](AppServices& s) {
            s.showPicture = [this](AppModel&, const std::filesystem::path& file) { shown.push_back(file); };
        });
        song = touch("song.mp3");
        m.playlist.set({song});
        m.index.set(0);
        fake->loaded = song;
        look(3, 2);
        return m;
    }
    // The song plays at `seconds` with a tempo of 120 (a beat every 0.5 s from 0).
    void play(double seconds) {
        fake->playing = true;
        fake->time = seconds;
        model->analysis.set(analysisWith(120, 0));
    }
    void press(const Job& job) { model->performControllerJob(job, true, false, 1); }
    void release(const Job& job) { model->performControllerJob(job, false, false, 0); }
    void turn(const Job& job, double value) { model->performControllerJob(job, true, true, value); }
    std::optional<std::string> message() const { return model->message.get(); }

    std::string song;
    std::vector<std::filesystem::path> shown;
};

TEST_F(LiveJobsTest, ScenePadsSaveRecallAndSaveOverWithShift) {
    AppModel& m = ready();
    plug({kLpd8}, kLpd8.id);  // a controller without a crossfade
    play(10.2);
    press(Job::scene(3));
    EXPECT_TRUE(m.book.get().scenes()[2]);
    EXPECT_EQ(labels(), std::vector<std::string>{"Save Scene 3"});
    press(Job::scene(1));
    ASSERT_EQ(m.book.get().current(), 0);

    press(Job::scene(3));  // saved: recalled on the next beat
    EXPECT_EQ(m.armedScene.get(), 2);
    EXPECT_EQ(m.armedUntil.get(), 21.0);
    EXPECT_EQ(labels().back(), "Switch to Scene 3");

    m.stack.modify([](Stack& s) { s.layers[0].pointX = 0.9; });
    shift = true;
    press(Job::scene(3));
    EXPECT_EQ(m.book.get().scenes()[2]->stack.layers[0].pointX, 0.9);
    EXPECT_EQ(labels().back(), "Save Over Scene 3");
    EXPECT_FALSE(m.armedScene.get());
    shift = false;

    // A knob on a scene job acts at every move; a release does nothing.
    const std::size_t steps = labels().size();
    release(Job::scene(1));
    EXPECT_EQ(labels().size(), steps);
    turn(Job::scene(1), 0.3);
    EXPECT_EQ(m.armedScene.get(), 0);

    // Numbers outside the shelf's eight slots do nothing, whatever their size.
    m.armedScene.set(std::nullopt);
    for (std::int64_t n : {std::int64_t{9}, std::int64_t{0}, std::int64_t{-1}, kLeast, kMost})
        press(Job::scene(n));
    EXPECT_EQ(labels().size(), steps + 1);
    EXPECT_FALSE(m.armedScene.get());
}

TEST_F(LiveJobsTest, WithACrossfadeOnTheControllerSavedScenesGoOnASide) {
    AppModel& m = ready();  // nothing plugged in: the own controller, which has a crossfade dial
    saveSlots({1});
    m.book.modify([](SceneBook& b) { b.shelves["base"].current = 0; });
    press(Job::scene(2));
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"base", 0, 1, 0}));
    EXPECT_EQ(message(), "Scene 2 on B: turn right to bring it in");
    EXPECT_FALSE(m.armedScene.get());
    EXPECT_EQ(m.book.get().current(), 0);

    press(Job::scene(4));  // empty: still saved into
    EXPECT_TRUE(m.book.get().scenes()[3]);
    shift = true;
    m.stack.modify([](Stack& s) { s.layers[0].pointX = 0.7; });
    press(Job::scene(2));  // Shift still saves
    EXPECT_EQ(m.book.get().scenes()[1]->stack.layers[0].pointX, 0.7);
    EXPECT_EQ(m.crossfade.get()->b, 1);
}

TEST_F(LiveJobsTest, WithNoShelfForTheLayerYetTheFirstPadSavesIntoSlotOne) {
    AppModel& m = ready();
    m.shownLayer.set(LayerRef::all());
    ASSERT_EQ(m.book.get().scope, "mix");
    ASSERT_FALSE(m.book.get().shelves.contains("mix"));
    press(Job::scene(1));
    EXPECT_TRUE(m.book.get().shelves.at("mix").scenes[0]);
}

TEST_F(LiveJobsTest, PicturesByNumberAndInTurn) {
    AppModel& m = ready();
    const std::string a = touch("a.png"), b = touch("b.png"), c = touch("c.png");
    m.pictures.set({a, b, c});
    press(Job::picture(2));
    release(Job::picture(3));
    turn(Job::picture(3), 0.5);
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{4}, kLeast, kMost}) press(Job::picture(n));
    press(LiveJobsKind::nextPicture);
    press(LiveJobsKind::previousPicture);
    release(LiveJobsKind::nextPicture);
    EXPECT_EQ(shown, (std::vector<std::filesystem::path>{b, c, a, c}));
}

TEST_F(LiveJobsTest, CardsAndLayersByTheirNumbers) {
    AppModel& m = ready();
    const Stack before = m.stack.get();
    press(Job::card(2));
    EXPECT_FALSE(m.stack.get().layers[1].enabled);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Grain"});
    turn(Job::card(2), 0.3);
    EXPECT_EQ(m.stack.get().layers[1].mix, 0.3);
    release(Job::card(2));
    EXPECT_FALSE(m.stack.get().layers[1].enabled);

    press(Job::solo(3));
    EXPECT_EQ(m.soloLayer.get(), before.layers[2].id);
    press(Job::solo(3));
    EXPECT_FALSE(m.soloLayer.get());

    press(Job::layer(2));  // the first picture layer
    EXPECT_FALSE(m.stack.get().upper[0].enabled);
    EXPECT_EQ(labels().back(), "Change Layer");
    m.performControllerJob(Job::layerMix(3), false, false, 0.4);  // a mix follows every event
    EXPECT_EQ(m.stack.get().upper[1].mix, 0.4);

    // The panel's layer decides which cards the numbers mean.
    const Uuid layer = before.upper[0].id;
    m.stack.modify([&](Stack& s) {
        s.upper[0].cards = {EffectLayer(EffectKind::grain), EffectLayer(EffectKind::grain)};
    });
    m.shownLayer.set(LayerRef::upper(layer));
    press(Job::card(2));
    EXPECT_FALSE(m.stack.get().upper[0].cards[1].enabled);

    // Numbers that name nothing change nothing.
    const Stack after = m.stack.get();
    const std::size_t steps = labels().size();
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{3}, std::int64_t{-5}, kLeast, kMost}) {
        press(Job::card(n));
        press(Job::solo(n));
    }
    for (std::int64_t n : {std::int64_t{1}, std::int64_t{4}, kLeast, kMost}) {
        press(Job::layer(n));
        turn(Job::layerMix(n), 0.1);
    }
    EXPECT_EQ(m.stack.get(), after);
    EXPECT_EQ(labels().size(), steps);
    EXPECT_FALSE(m.soloLayer.get());
}

TEST_F(LiveJobsTest, HoldsFollowThePad) {
    AppModel& m = ready();
    struct Case {
        LiveJobsKind job;
        Observable<bool>& field;
    };
    for (const Case& c : {Case{LiveJobsKind::freeze, m.frozen}, Case{LiveJobsKind::blackout, m.blackout},
                          Case{LiveJobsKind::bypass, m.bypass}}) {
        const auto version = c.field.version();
        press(c.job);
        press(c.job);  // a second press while held changes nothing
        EXPECT_TRUE(c.field.get());
        EXPECT_EQ(c.field.version(), version + 1);
        release(c.job);
        EXPECT_FALSE(c.field.get());
        turn(c.job, 0);
        EXPECT_TRUE(c.field.get());
        release(c.job);
    }
}

TEST_F(LiveJobsTest, TempoSongAndMasters) {
    AppModel& m = ready();
    m.heard = analysisWith(120, 0.25);
    m.applyTempoFix();

    // Taps and nudges: a press, and every move of a knob; never a release.
    press(LiveJobsKind::tap);
    release(LiveJobsKind::tap);
    turn(LiveJobsKind::tap, 0.2);
    turn(LiveJobsKind::tap, 0.3);
    EXPECT_EQ(m.tempoTouches.get(), 3);
    press(LiveJobsKind::nudgeOn);
    EXPECT_NEAR(m.tempoFixes.at(song).at(1), 0.26, 1e-9);  // the beat 0.01 s later
    press(LiveJobsKind::nudgeBack);
    EXPECT_NEAR(m.tempoFixes.at(song).at(1), 0.25, 1e-9);  // and back again
    release(LiveJobsKind::nudgeBack);
    release(LiveJobsKind::nudgeOn);
    EXPECT_EQ(m.tempoTouches.get(), 5);

    press(LiveJobsKind::play);
    EXPECT_TRUE(fake->playing);
    release(LiveJobsKind::play);
    press(LiveJobsKind::play);
    EXPECT_FALSE(fake->playing);

    m.loopStart.set(0.2);
    m.loopEnd.set(0.6);
    press(LiveJobsKind::loop);
    EXPECT_TRUE(m.loop.get());
    EXPECT_EQ(m.loopStart.get(), 0.2);
    press(LiveJobsKind::loop);
    EXPECT_FALSE(m.loop.get());
    EXPECT_EQ(m.loopStart.get(), 0.0);
    EXPECT_EQ(m.loopEnd.get(), 1.0);

    press(LiveJobsKind::record);
    release(LiveJobsKind::record);
    m.recording.set(true);
    press(LiveJobsKind::record);
    EXPECT_EQ(recordStarts, 1);
    EXPECT_EQ(recordStops, 1);

    // Masters follow only dials.
    press(LiveJobsKind::intensity);
    press(LiveJobsKind::master);
    EXPECT_EQ(m.liveIntensity.get(), 1.0);
    EXPECT_EQ(m.liveMaster.get(), 1.0);
    turn(LiveJobsKind::intensity, 0.25);
    turn(LiveJobsKind::master, 0.5);
    EXPECT_EQ(m.liveIntensity.get(), 0.25);
    EXPECT_EQ(m.liveMaster.get(), 0.5);
}

TEST_F(LiveJobsTest, TheGlideKnobStepsThroughItsLengths) {
    AppModel& m = ready();
    ASSERT_EQ(m.glideBeats.get(), 4.0);
    struct Case {
        double value;
        double beats;
        const char* said;
    };
    const std::vector<Case> cases = {
        {0, 0, "Scenes cut in"},
        {0.1, 1, "Scenes glide in over a beat"},  // 0.5 rounds away from zero
        {0.5, 4, "Scenes glide in over a bar"},
        {1, 16, "Scenes glide in over 4 bars"},
    };
    for (const Case& c : cases) {
        turn(LiveJobsKind::glideLength, c.value);
        EXPECT_EQ(m.glideBeats.get(), c.beats) << c.value;
        EXPECT_EQ(message(), c.said);
    }
    EXPECT_EQ(store().get(settings::glideBeats), 16.0);
    m.message.set(std::nullopt);
    turn(LiveJobsKind::glideLength, 0.95);  // within the same step: nothing, not even the words
    press(LiveJobsKind::glideLength);       // a pad: nothing
    EXPECT_FALSE(message());

    const std::vector<std::pair<double, std::string>> words = {
        {1, "a beat"}, {2, "two beats"}, {4, "a bar"}, {8, "two bars"}, {16, "4 bars"}, {14, "3 bars"}};
    for (const auto& [beats, text] : words) EXPECT_EQ(AppModel::glideLengthText(beats), text);
}

TEST_F(LiveJobsTest, PinningTheCurrentSceneSaysWhere) {
    AppModel& m = ready();
    press(LiveJobsKind::pin);
    EXPECT_EQ(message(), "Play a song to pin a scene in it");
    play(65.4);
    press(LiveJobsKind::pin);
    EXPECT_EQ(message(), "Pick a scene to pin it");
    saveSlots({1});
    m.book.modify([](SceneBook& b) { b.shelves["base"].current = 1; });
    release(LiveJobsKind::pin);
    EXPECT_TRUE(m.book.get().markers.empty());
    press(LiveJobsKind::pin);
    EXPECT_EQ(message(), "Scene 2 pinned at 1:05");
    ASSERT_EQ(m.book.get().markers.at(song).size(), 1u);
    EXPECT_EQ(m.book.get().markers.at(song)[0].scene, 1);
}

}  // namespace
}  // namespace tessaron
