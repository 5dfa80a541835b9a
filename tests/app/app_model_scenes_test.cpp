// Scenes on the central model with a fake song player, the fake host clock and the settings store:
// saving, switching on the beat, recalls with glides, dissolves and cuts, clearing, blends, the frame
// step, markers, the loop region, the export part, snapping and the export range.
#include <gtest/gtest.h>

#include "platform/core/json.h"
#include "sources/song_fakes.h"
#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

using Pattern = Haptics::Pattern;

// A fake player whose song length a test can set. The default of 100 s makes fractions easy to
// read as seconds: a loop start of 0.25 is 25 s. Tests that need other sums change `length` after
// begin().
class TimelinePlayer : public FakeSongPlayer {
public:
    // Zero until `loaded` holds a path, so begin() has to fill that field before anything that
    // turns a fraction of the song into seconds can work.
    double duration() const override { return loaded.empty() ? 0 : length; }
    double length = 100;
};

// Drives the model by hand. begin() builds it with one song, fill() puts looks into the scene
// book, play() places the song, and frame() runs one frame step. The song's place (`fake->time`)
// and the host clock (`now`) are separate: beats, markers and loops follow the first, glides and
// delayed saves the second. A test therefore moves the one its rule depends on and then calls
// frame() for the model to notice.
class ScenesTest : public SongModelTest {
protected:
    AppModel& begin() {
        AppServices s = songServices();
        // The raw pointers are taken before ownership moves to the model. They are good for as
        // long as the model keeps this player, and the next begin() points them at the new one.
        s.makePlayer = [this] {
            auto p = std::make_unique<TimelinePlayer>();
            fake = timeline = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        s.haptics = &haptics;
        s.reduceMotion = [this] { return reduceMotion; };
        AppModel& m = start(std::move(s));
        song = touch("song.mp3");
        // The playlist goes in before the index, which points into it.
        m.playlist.set({song});
        m.index.set(0);
        // Set directly on the fake instead of by opening the song through the model, and enough
        // for duration() to give `length`.
        fake->loaded = song;
        return m;
    }
    // The song plays at `seconds` with a tempo (beat offset 0), or none.
    void play(double seconds, std::optional<double> bpm = 120) {
        // Also serves as a seek for a song that already plays, since it overwrites the time. At
        // the default 120 BPM a beat lasts half a second, so 10 s is beat 20.
        fake->playing = true;
        fake->time = seconds;
        model->analysis.set(analysisWith(bpm, 0));
    }
    // A look that differs from the starter in its first base card, saved into `slot` of `shelf`.
    Stack fill(std::int64_t slot, double amount, const std::string& shelf = "base") {
        // Works on a copy: the look on stage stays as it is, and only the book receives the
        // changed one.
        Stack look = model->stack.get();
        look.layers[0].amount = amount;
        // The starter look has no finish cards. A test that adds one gets it changed too, so that
        // a scene on the mix shelf differs from the stage.
        if (!look.finish.empty()) look.finish[0].amount = amount;
        // Goes round saveScene(): no undo step, tap or notice comes from it, and the shelf's
        // current slot stays put. A shelf that does not exist yet is created by the lookup.
        model->book.modify([&](SceneBook& b) { b.shelves[shelf].scenes[slot] = SavedScene{look}; });
        return look;
    }
    // The value fill() varies, so it tells which of the filled looks the stack holds.
    double amount() const { return model->stack.get().layers[0].amount; }
    // The labels in the order of the undo list, the newest last.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const AppModel::Snapshot& step : model->undoSteps.get()) out.push_back(step.label);
        return out;
    }
    // One call covers waiting switches, running glides, passed markers and the export part, all
    // measured at the clock's present value.
    void frame() { model->stepSceneArming(now); }

    // Belongs to the fixture and not to the model, so the recorded taps outlive a restart(). A
    // test that loops over cases has to empty the list itself.
    testkit::RecordingHaptics haptics;
    // Read through a callback, so a test can turn it on after the model has been built.
    bool reduceMotion = false;
    TimelinePlayer* timeline = nullptr;
    std::string song;
};

// ---------------------------------------------------------------------------------------------------
// Saving and clearing

TEST_F(ScenesTest, SavingNamesTheStepAndTellsOfAnOverwrite) {
    begin();
    // Slots count from 0 and the names shown from 1: slot 2 is "Scene 3".
    model->saveScene(2);
    EXPECT_EQ(labels(), std::vector<std::string>{"Save Scene 3"});
    EXPECT_EQ(model->book.get().current(), 2);
    EXPECT_FALSE(model->notice.get());
    EXPECT_TRUE(SceneBook::load(store()).value->shelves.at("base").scenes[2]);  // written at once

    // Slot 4 is filled but not current, which is what makes the next save an overwrite worth a
    // notice.
    fill(4, 0.9);
    model->saveScene(4);
    EXPECT_EQ(labels().back(), "Save Over Scene 5");
    EXPECT_EQ(model->notice.get(), "Saved over scene 5");
    EXPECT_EQ(model->book.get().scenes()[4]->stack, model->stack.get());

    // Emptied by hand, so that the check below would catch a new notice rather than see the old
    // one.
    model->notice.set(std::nullopt);
    model->stack.modify([](Stack& s) { s.layers[0].amount = 0.1; });
    model->saveScene(4);  // the current slot: saved and flashed, but no step and no notice
    EXPECT_EQ(labels().size(), 2u);
    EXPECT_FALSE(model->notice.get());
    EXPECT_EQ(model->book.get().scenes()[4]->stack.layers[0].amount, 0.1);
    EXPECT_EQ(model->flashScene.get(), 4);

    // Slots outside the shelf are ignored as a whole: no step is recorded, and the tap count below
    // does not grow either.
    for (std::int64_t outside : {8, -1}) model->saveScene(outside);
    EXPECT_EQ(labels().size(), 2u);
    // One tap for each save that went through (slot 2, slot 4, and slot 4 again). Saving over the
    // current slot still taps, though it records no step.
    EXPECT_EQ(haptics.performed, std::vector<Pattern>(3, Pattern::generic));
}

TEST_F(ScenesTest, ALaterFlashOutlastsTheEarlierOnesTimer) {
    begin();
    model->saveScene(2);
    wait(0.1);
    model->saveScene(4);
    // The clock is now 0.23 s after the first flash and 0.13 s after the second. The first timer
    // must find that another slot is flashing and leave it alone.
    wait(0.13);  // the first flash's time is up
    EXPECT_EQ(model->flashScene.get(), 4);
    // Now 0.23 s after the second flash, so its own timer has run and cleared it.
    wait(0.1);
    EXPECT_FALSE(model->flashScene.get());
}

TEST_F(ScenesTest, ClearingASlotIsUndoableAndDropsItsSwitch) {
    begin();
    // With a song playing to a beat the switch waits instead of happening at once, which gives
    // clearScene() something to drop.
    play(10);
    fill(2, 0.9);
    model->switchToScene(2);
    ASSERT_EQ(model->armedScene.get(), 2);
    model->clearScene(2);
    EXPECT_EQ(labels().back(), "Clear Scene 3");
    EXPECT_EQ(model->notice.get(), "Cleared scene 3");
    EXPECT_FALSE(model->armedScene.get());
    EXPECT_FALSE(model->book.get().scenes()[2]);
    // The single tap is the clearing. Arming a switch gives none; its tap comes when it fires.
    EXPECT_EQ(haptics.performed, std::vector<Pattern>{Pattern::generic});
    model->clearScene(2);  // empty now: nothing at all
    EXPECT_EQ(haptics.performed.size(), 1u);
    model->undo();
    EXPECT_TRUE(model->book.get().scenes()[2]);
}

// ---------------------------------------------------------------------------------------------------
// Switching on the beat

TEST_F(ScenesTest, ASwitchFiresOnTheNextWholeBeatAtLeastAFewHundredthsAway) {
    // Pairs of the beat at which the switch is asked for and the beat it fires on. At 120 BPM beat
    // 7.9 is 0.05 s before beat 8, which is too near, so 9 is taken; beat 7.8 is 0.1 s before it,
    // which is enough.
    const std::pair<double, double> cases[] = {{7.9, 9}, {7.8, 8}, {0.9, 2}, {0.5, 1}};
    for (const auto& [beat, fires] : cases) {
        SCOPED_TRACE(beat);
        begin();
        const Stack look = fill(1, 0.9);
        play(beat * 0.5);  // 120 BPM: half a second a beat
        model->switchToScene(1);
        // Both ends of the wait are kept in beats, not in seconds.
        EXPECT_EQ(model->armedUntil.get(), fires);
        EXPECT_EQ(model->armedFrom.get(), beat);
        // A hundredth of a beat early nothing may happen yet; exactly on the beat the switch has
        // to fire.
        fake->time = (fires - 0.01) * 0.5;
        frame();
        EXPECT_EQ(model->armedScene.get(), 1);
        fake->time = fires * 0.5;
        frame();
        EXPECT_FALSE(model->armedScene.get());
        EXPECT_TRUE(model->glide);
        // The stack holds the new look as soon as the switch fires, although the glide towards it
        // has just begun.
        EXPECT_EQ(model->stack.get(), look);
        EXPECT_EQ(haptics.performed, std::vector<Pattern>{Pattern::alignment});
        // The recorder is not rebuilt by restart(), so without this the next case would count this
        // tap as well.
        haptics.performed.clear();
        restart();
    }
}

// A seek back (or the loop's wrap) while a switch waits: it comes on the next beat from the new place.
TEST_F(ScenesTest, ASwitchArmedBeforeASeekBackComesOnTheNextBeatAfterIt) {
    begin();
    const Stack look = fill(1, 0.9);
    // Beat 46.2, so the switch is first due on beat 47.
    play(46.2 * 0.5);
    model->switchToScene(1);
    EXPECT_EQ(model->armedUntil.get(), 47);
    // Back at beat 0.3. The frame step has to work out the target again, giving beat 1, which is
    // 0.35 s away; otherwise the switch would wait until the song reached beat 47 once more.
    fake->time = 0.3 * 0.5;
    frame();
    EXPECT_EQ(model->armedScene.get(), 1);
    EXPECT_EQ(model->armedUntil.get(), 1);
    fake->time = 1.0 * 0.5;
    frame();
    EXPECT_FALSE(model->armedScene.get());
    EXPECT_EQ(model->stack.get(), look);
}

TEST_F(ScenesTest, WithoutABeatTheSwitchCutsAtOnce) {
    begin();
    const Stack look = fill(1, 0.9);
    // Beat 6 at 120 BPM, so the switch waits for a later beat until the pause takes the beat away.
    play(3.0);
    model->switchToScene(1);
    fake->playing = false;  // paused while armed: the next frame applies it, no glide, no tap
    frame();
    EXPECT_FALSE(model->armedScene.get());
    EXPECT_FALSE(model->glide);
    EXPECT_EQ(model->stack.get(), look);
    EXPECT_TRUE(haptics.performed.empty());

    fill(2, 0.3);
    model->switchToScene(2);  // nothing plays: at once
    EXPECT_EQ(amount(), 0.3);
    EXPECT_FALSE(model->glide);
    EXPECT_FALSE(model->armedScene.get());
}

TEST_F(ScenesTest, SwitchStepsFoldAndTheCurrentSlotArmsWithoutAStep) {
    begin();
    fill(1, 0.9);
    fill(2, 0.3);
    model->switchToScene(5);  // empty: nothing, not even a step
    EXPECT_TRUE(labels().empty());
    model->switchToScene(1);
    wait(0.5);
    model->switchToScene(2);
    // Half a second apart the two switches share one step. It keeps the first label: slot 1 is
    // "Scene 2", although slot 2 is the one that ends up current.
    EXPECT_EQ(labels(), std::vector<std::string>{"Switch to Scene 2"});

    play(3.0);
    wait(1.5);
    model->switchToScene(2);  // already current: arms, records nothing
    EXPECT_EQ(labels().size(), 1u);
    EXPECT_EQ(model->armedScene.get(), 2);
}

TEST_F(ScenesTest, AnArmedSwitchWhoseShelfWentAwayEndsWhenItsBeatComes) {
    begin();
    fill(1, 0.9);
    play(3.0);
    model->switchToScene(1);
    // The armed slot now points at nothing. The wait must still end when its time comes, or it
    // would stay armed with no scene left to recall.
    model->book.modify([](SceneBook& b) { b.shelves.clear(); });
    // Beat 20, well past the beat the switch was waiting for.
    fake->time = 10;
    frame();
    EXPECT_FALSE(model->armedScene.get());
}

// ---------------------------------------------------------------------------------------------------
// Recall: glides, dissolves, cuts

TEST_F(ScenesTest, AGlideRunsItsLengthThenEndsAndSaves) {
    begin();  // no tempo: 4 beats last 2 s
    const Stack from = model->stack.get();
    const Stack to = fill(1, 0.9);
    // Kept so that the end of the glide can be set exactly further down.
    const double start = now;
    ASSERT_TRUE(model->applyScene(1, true));
    EXPECT_EQ(model->stack.get(), to);  // the stack holds the target at once
    EXPECT_EQ(model->glideSeconds(), 2.0);
    wait(1.0);
    frame();
    // One of the two seconds has passed, so the look shown is half way between the old and the
    // new.
    EXPECT_EQ(model->glidingStack.get(), Stack::glided(from, to, 0.5));
    const nlohmann::json untouched = "untouched";
    wait(0.99);
    frame();
    // A value no look could be saved as. While it is still in the store, the look has not been
    // written.
    store().set(settings::stack, untouched);
    ASSERT_TRUE(model->glidingStack.get());
    // Set outright instead of by another wait, because summed waits could leave the clock a
    // rounding error short of the end.
    now = start + 2.0;
    frame();
    EXPECT_FALSE(model->glide);
    EXPECT_FALSE(model->glidingStack.get());
    EXPECT_FALSE(model->panelGlide.get());
    EXPECT_FALSE(model->glideSeconds());
    // The save is delayed and counts from the end of the glide: 0.38 s later the store is
    // untouched, 0.41 s later it holds the look.
    wait(0.38);
    EXPECT_EQ(store().find(settings::stack), untouched);
    wait(0.03);
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), to);
}

TEST_F(ScenesTest, TheGlideLengthFollowsTheTempo) {
    // The default glide of 4 beats: 4 × 60 / 120 is 2 s and 4 × 60 / 90 is 8/3 s. Without a tempo
    // the length is that of 120 BPM.
    const std::pair<std::optional<double>, double> cases[] = {{120, 2.0}, {90, 8.0 / 3}, {std::nullopt, 2.0}};
    for (const auto& [bpm, seconds] : cases) {
        begin();
        fill(1, 0.9);
        model->analysis.set(analysisWith(bpm, 0));
        model->applyScene(1, true);
        EXPECT_DOUBLE_EQ(model->glide->length, seconds);
        restart();
    }
}

TEST_F(ScenesTest, ThePanelCopyOfAGlideIsRefreshedSparinglyAndOnlyWhenThePanelShows) {
    begin();
    fill(1, 0.9);
    model->applyScene(1, true);
    ASSERT_TRUE(model->panelGlide.get());
    int copies = 0;
    // Attached after the glide began, so the first copy is not counted, just the refreshes that
    // follow.
    model->panelGlide.observe([&] { ++copies; });
    for (int i = 0; i < 10; ++i) {  // 10 frames at 100 a second: 0.1 s holds at most 3 copies
        wait(0.01);
        frame();
    }
    // The lower bound matters too: a panel copy that stood still would pass the upper one.
    EXPECT_GE(copies, 2);
    EXPECT_LE(copies, 3);

    // Any one of these four is enough to stop the copies, so each is tried alone on a fresh glide
    // and switched off again afterwards.
    for (Observable<bool>* hides : {&model->panelHidden, &model->expanded, &model->liveMode, &model->mini}) {
        model->applyScene(1, true);
        hides->set(true);
        // Reset after the flag is set, so that copies made by starting the glide or setting the
        // flag are left out.
        copies = 0;
        // The same 0.1 s that gave two or three copies above.
        wait(0.1);
        frame();
        EXPECT_EQ(copies, 0);
        hides->set(false);
    }
}

TEST_F(ScenesTest, ARecallDuringAGlideStartsFromTheLookOnStage) {
    begin();
    const Stack from = model->stack.get();
    const Stack first = fill(1, 0.9);
    const Stack second = fill(2, 0.2);
    model->applyScene(1, true);
    wait(1.0);
    frame();
    const Stack halfway = Stack::glided(from, first, 0.5);
    model->applyScene(2, true);
    // The new glide leaves from the half-way look that was visible, not from the stack, which
    // already held the first target. Starting from the stack would make the picture jump.
    EXPECT_EQ(model->glide->from, halfway);
    EXPECT_EQ(model->stack.get(), second);
}

TEST_F(ScenesTest, ReduceMotionDissolvesAndNoGlideBeatsCuts) {
    begin();
    const Stack look = fill(1, 0.9);
    reduceMotion = true;
    model->applyScene(1, true);
    EXPECT_FALSE(model->glide);
    // A dissolve takes as long as the glide it replaces: 4 beats without a tempo, 2 s.
    EXPECT_EQ(model->pendingDissolve, 2.0);
    EXPECT_EQ(model->stack.get(), look);

    reduceMotion = false;
    // Cleared by hand so that the check after the next recall cannot meet this old value.
    model->pendingDissolve.reset();
    fill(2, 0.2);
    // Zero beats win over the glide asked for in the call: the recall is a plain cut.
    model->setGlideBeats(0);
    model->applyScene(2, true);
    EXPECT_FALSE(model->glide);
    EXPECT_FALSE(model->pendingDissolve);
    EXPECT_EQ(amount(), 0.2);
}

TEST_F(ScenesTest, GlideSecondsOfALookShownBetweenTwoStacks) {
    begin();
    EXPECT_FALSE(model->glideSeconds());
    // Set without a glide behind it, as during a blend. The length then has to come from the glide
    // beats and the tempo.
    model->glidingStack.set(model->stack.get());
    model->setGlideBeats(0.5);
    model->analysis.set(analysisWith(240, 0));
    EXPECT_EQ(model->glideSeconds(), 0.25);  // 0.125 s raised to the least
    model->setGlideBeats(4);
    model->analysis.set(analysisWith(std::nullopt, 0));
    EXPECT_EQ(model->glideSeconds(), 2.0);
}

TEST_F(ScenesTest, AMixRecallTakesOnlyTheMixCards) {
    begin();
    // The starter look has no finish card, and fill() changes the first one only if it exists.
    model->stack.modify([](Stack& s) { s.finish.push_back(EffectLayer(EffectKind::grain)); });
    model->shownLayer.set(LayerRef::all());
    Stack scene = fill(3, 0.9, "mix");
    const Stack before = model->stack.get();
    model->applyScene(3, false);
    // The stored scene also differs in its first base card (0.9), but a recall from the mix shelf
    // leaves the base cards alone.
    EXPECT_EQ(model->stack.get().layers, before.layers);
    EXPECT_EQ(model->stack.get().finish, scene.finish);
    EXPECT_EQ(model->book.get().shelves.at("mix").current, 3);
}

TEST_F(ScenesTest, ARecallThatCannotBeMadeChangesNothing) {
    begin();
    // The key of a media layer the look does not hold. The scene below exists on that shelf, yet
    // it has nowhere to go.
    const std::string gone = LayerRef::upper(Uuid::random()).key();
    fill(1, 0.9, gone);
    fill(2, 0.9);
    const SceneBook book = model->book.get();
    const Stack look = model->stack.get();
    EXPECT_FALSE(model->applyScene(1, false, gone));  // its media layer was removed
    EXPECT_FALSE(model->applyScene(3, false));        // empty
    EXPECT_FALSE(model->applyScene(9, false));
    // The shelves are compared whole, so a refused recall must not even have moved a current slot.
    EXPECT_EQ(model->book.get().shelves, book.shelves);
    EXPECT_EQ(model->stack.get(), look);
    // Both ends name a scene that exists, so it is the missing layer that stops the blend.
    model->blendScenes(1, 1, gone, 0.5);
    EXPECT_EQ(model->stack.get(), look);
}

TEST_F(ScenesTest, ABlendShowsTheNearEndAndEndsOnIt) {
    begin();
    const Stack a = fill(1, 0.2), b = fill(2, 0.8);
    model->blendScenes(1, 2, "base", 0.5);
    // At half way the second scene already counts as the nearer one: it is current and in the
    // stack, while the mixture is shown through the gliding stack.
    EXPECT_EQ(model->book.get().current(), 2);
    EXPECT_EQ(model->stack.get(), b);
    EXPECT_EQ(model->glidingStack.get(), Stack::crossfaded(a, b, 0.5));
    EXPECT_TRUE(model->undoSteps.get().empty());

    const nlohmann::json untouched = "untouched";
    store().set(settings::stack, untouched);
    // So close to 0 that it counts as the first end itself: the blend is over and no mixture stays
    // on show.
    model->blendScenes(1, 2, "base", 0.0005);
    EXPECT_EQ(model->book.get().current(), 1);
    EXPECT_EQ(model->stack.get(), a);
    EXPECT_FALSE(model->glidingStack.get());
    wait(0.41);
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), a);  // the save was armed
}

TEST_F(ScenesTest, LooksChangedBeforeAQuitAreWrittenWithTheSlotThatNamesThem) {
    // A gliding recall writes the book at once; the look must follow even if the run ends mid-glide.
    begin();
    const Stack target = fill(1, 0.9);
    model->applyScene(1, true);
    // Called while the glide still runs and its delayed save has not started. What is written is
    // the target, since the stack holds that from the beginning.
    model->flushPendingSave();
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), target);

    // Saving a scene that ends a blend likewise.
    const Stack a = fill(2, 0.2), b = fill(3, 0.8);
    // At 0.4 the nearer end is slot 2, which makes it the current slot for the save below.
    model->blendScenes(2, 3, "base", 0.4);
    // A copy, because saving ends the blend and the gliding stack goes with it.
    const Stack shown = *model->glidingStack.get();
    model->saveScene(2);  // the current slot: no undo step, the blend ends here
    model->flushPendingSave();
    EXPECT_EQ(Stack::fromJSON(*store().find(settings::stack)), shown);
}

// ---------------------------------------------------------------------------------------------------
// Markers

TEST_F(ScenesTest, PinningReplacesMarkersWithinABeat) {
    struct Case {
        std::optional<double> bpm;
        std::vector<double> kept;
    };
    // Pinning at 30.0 s. With beats of 0.5 s the markers at 29.6 and 30.4 go, while 29.5, exactly
    // one beat away, stays. At 60 BPM a beat is 1 s and 29.5 goes too. No tempo counts as 120 BPM.
    const Case cases[] = {{120, {29.5, 30.0}}, {std::nullopt, {29.5, 30.0}}, {60, {30.0}}};
    for (const Case& c : cases) {
        begin();
        fill(0, 0.9);
        // A pin takes the shelf's current slot, and fill() does not set one.
        model->book.modify([](SceneBook& b) { b.shelves["base"].current = 0; });
        model->setMarkers({Marker{Uuid::random(), 29.5, 0, {}}, Marker{Uuid::random(), 29.6, 0, {}},
                           Marker{Uuid::random(), 30.4, 0, {}}},
                          song, false);
        play(30.0, c.bpm);
        model->pinSceneAtPlayhead();
        std::vector<double> times;
        for (const Marker& m : model->book.get().markers.at(song)) times.push_back(m.time);
        EXPECT_EQ(times, c.kept);
        EXPECT_EQ(haptics.performed, std::vector<Pattern>{Pattern::alignment});
        haptics.performed.clear();
        restart();
    }
}

TEST_F(ScenesTest, NoPinWhilePausedOrWithoutACurrentSlot) {
    begin();
    play(30.0);
    model->pinSceneAtPlayhead();  // no current slot
    fill(0, 0.9);
    // Now the slot is there but the song is paused: either lack alone is enough to refuse the pin.
    model->book.modify([](SceneBook& b) { b.shelves["base"].current = 0; });
    fake->playing = false;
    model->pinSceneAtPlayhead();
    EXPECT_TRUE(model->book.get().markers.empty());
    EXPECT_TRUE(haptics.performed.empty());
}

TEST_F(ScenesTest, MarkersPassedFireInTimeOrderAndJumpsFireNone) {
    begin();
    const Stack one = fill(1, 0.1), two = fill(2, 0.2);
    // Given out of order on purpose of the check: 10.1 s stands before 10.0 s.
    model->setMarkers({Marker{Uuid::random(), 10.1, 2, {}}, Marker{Uuid::random(), 10.0, 1, {}},
                       Marker{Uuid::random(), 20.0, 1, {}}},
                      song, false);
    play(9.9);
    // Gives the step a place to measure from: a marker fires when it lies between the places of
    // two successive frames.
    frame();
    fake->time = 10.2;
    frame();  // both: 1 then 2, the last one wins
    EXPECT_EQ(model->stack.get(), two);
    EXPECT_EQ(model->book.get().current(), 2);

    // Back before the markers, so that the next jump runs over them again. Had the one at 20 s
    // fired, slot 1 would be current.
    fake->time = 5;
    frame();
    fake->time = 30;  // a seek past 10 and 20
    frame();
    EXPECT_EQ(model->book.get().current(), 2);
}

TEST_F(ScenesTest, AMarkerOnTheCurrentSlotFiresOnlyDuringAGlideOrASwitch) {
    begin();
    const Stack one = fill(1, 0.1);
    fill(2, 0.2);
    // Recalled without a glide, so the marker below finds its own slot current and nothing in
    // motion.
    model->applyScene(1, false);
    model->setMarkers({Marker{Uuid::random(), 10.0, 1, {}}}, song, false);
    play(9.9);
    frame();
    fake->time = 10.1;
    frame();
    EXPECT_FALSE(model->glide);  // already current: nothing

    model->switchToScene(2);  // armed for a later beat
    // Back before the marker, so that the same one can be passed a second time, now with the
    // switch to slot 2 pending.
    fake->time = 9.9;
    frame();
    fake->time = 10.1;
    frame();
    EXPECT_EQ(model->book.get().current(), 1);
    EXPECT_TRUE(model->glide);
}

TEST_F(ScenesTest, MovingDroppingAndRemovingMarkers) {
    begin();
    play(0, 120);
    const Marker a{Uuid::random(), 10, 0, {}}, b{Uuid::random(), 20, 0, {}}, c{Uuid::random(), 30, 0, {}};
    model->setMarkers({a, b, c}, song, true);
    auto times = [&] {
        std::vector<std::pair<double, Uuid>> out;
        for (const Marker& m : model->book.get().markers.at(song)) out.push_back({m.time, m.id});
        return out;
    };
    // The list is kept sorted by time through a move, so the marker changes its position in it.
    model->moveMarker(a.id, 25);
    EXPECT_EQ(times(), (std::vector<std::pair<double, Uuid>>{{20, b.id}, {25, a.id}, {30, c.id}}));
    // Moves are held within the song: -5 becomes 0 and 500 becomes 100, the player's length.
    model->moveMarker(a.id, -5);
    EXPECT_EQ(times().front(), (std::pair<double, Uuid>{0, a.id}));
    model->moveMarker(a.id, 500);
    EXPECT_EQ(times().back(), (std::pair<double, Uuid>{100, a.id}));

    // Moving alone removes no neighbour, however close; that is left to the drop, so a marker can
    // be dragged across others.
    model->moveMarker(a.id, 20.3);
    model->dropMarker(a.id);  // within a beat of b (0.5 s at 120 BPM): b goes
    EXPECT_EQ(times(), (std::vector<std::pair<double, Uuid>>{{20.3, a.id}, {30, c.id}}));
    // Read back from the store and not from the model: the drop has written the book.
    EXPECT_EQ(SceneBook::load(store()).value->markers.at(song).size(), 2u);

    model->removeMarker(a.id);
    model->removeMarker(c.id);
    // With its last marker gone the song's own entry goes as well, so no empty list is left
    // behind.
    EXPECT_FALSE(model->book.get().markers.count(song));
    EXPECT_EQ(haptics.performed, std::vector<Pattern>(2, Pattern::alignment));
}

// ---------------------------------------------------------------------------------------------------
// Loop region, export part, snapping and range

TEST_F(ScenesTest, TheLoopJumpsBackOnceBeforeItsEnd) {
    begin();
    timeline->length = 200;
    model->loop.set(true);
    // In a song of 200 s the region runs from 50 s to 100 s.
    model->loopStart.set(0.25);
    model->loopEnd.set(0.5);
    // 0.04 s before the end is still too early for the jump; 0.029 s before it, below, is close
    // enough.
    play(99.96);
    model->wrapLoop();
    EXPECT_FALSE(model->loopSeekPending);
    fake->time = 99.971;
    model->wrapLoop();
    model->wrapLoop();  // a second frame before the jump ran queues nothing more
    EXPECT_EQ(fake->seeks, 0);
    // The seek is queued and not made in the frame itself. The pending flag covers the time until
    // the queue runs, and has to be cleared then or the loop would jump just once.
    MainQueue::shared().drain();
    EXPECT_EQ(fake->seeks, 1);
    EXPECT_DOUBLE_EQ(fake->time, 50);
    EXPECT_FALSE(model->loopSeekPending);
}

TEST_F(ScenesTest, LoopGripsMeetingClearTheRegion) {
    begin();
    model->loopStart.set(0.3);
    struct Case {
        bool end;
        double to;
        bool cleared;
    };
    // A gap of 0.001, 0.0005 or less than nothing clears the region, while one of 0.01 is kept.
    // The cases cover both grips.
    for (const Case& c : {Case{true, 0.301, true}, Case{true, 0.1, true}, Case{true, 0.31, false},
                          Case{false, 0.5995, true}, Case{false, 0.2, false}}) {
        model->loopStart.set(0.3);
        model->loopEnd.set(0.6);
        EXPECT_EQ(model->moveLoopEdge(c.end, c.to), c.cleared) << c.to;
        if (c.cleared) {
            // Cleared means the whole song, 0 to 1, rather than an empty region.
            EXPECT_EQ(model->loopStart.get(), 0.0);
            EXPECT_EQ(model->loopEnd.get(), 1.0);
        } else {
            EXPECT_EQ(c.end ? model->loopEnd.get() : model->loopStart.get(), c.to);
        }
    }
}

TEST_F(ScenesTest, TheExportPartKeepsPlayingInsideItsPart) {
    begin();
    model->exportWhat.set(ExportWhat::part);
    model->exportPart.set(AppModel::ClosedRange{0.3, 0.4});  // 30–40 s of 100
    model->playingPart.set(true);
    // 39.99 s is near enough to the end to start the part again, and 10 s is far outside it. 29.6
    // s stays although it lies just before the part, so a place slightly early is not sent back.
    const std::pair<double, double> cases[] = {{39.99, 30}, {10, 30}, {29.6, 29.6}, {35, 35}};
    for (const auto& [at, then] : cases) {
        play(at);
        frame();
        EXPECT_DOUBLE_EQ(fake->time, then) << at;
    }
    // A pause ends the playing of the part.
    fake->playing = false;
    frame();
    EXPECT_FALSE(model->playingPart.get());
}

TEST_F(ScenesTest, SnappingAndTheExportRange) {
    begin();
    timeline->length = 180;
    model->analysis.set(analysisWith(120, 0.3));  // bars of 2 s from 0.3 s
    // 31.9 s is 15.8 bars after 0.3 s, so bar 16 is the nearest, at 0.3 + 16 × 2 = 32.3 s.
    auto bar = model->snapToBar(31.9 / 180);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->first * 180, 32.3, 1e-9);
    EXPECT_EQ(bar->second, 16);
    // The song's own ends count as places to snap to: 0.1 s is nearer to 0 than to the first bar
    // at 0.3 s. They have no bar number, so the extreme integers stand in for one.
    EXPECT_EQ(model->snapToBar(0.1 / 180), (std::pair{0.0, std::numeric_limits<std::int64_t>::min()}));
    EXPECT_EQ(model->snapToBar(179.95 / 180), (std::pair{1.0, std::numeric_limits<std::int64_t>::max()}));
    // Beats do not snap to the song's start: the same 0.1 s goes to beat 0 at 0.3 s.
    auto beat = model->snapToBeat(0.1 / 180);
    EXPECT_NEAR(beat->first * 180, 0.3, 1e-9);
    EXPECT_EQ(beat->second, 0);
    model->analysis.set(analysisWith(std::nullopt, 0.3));
    EXPECT_FALSE(model->snapToBar(0.5));

    timeline->length = 100;
    // Half a second is left from here, so the range reaches back to be 1 s long.
    play(99.5);
    model->exportWhat.set(ExportWhat::fromHere);
    EXPECT_EQ(model->exportRange(), (std::pair{99.0, 100.0}));
    // Shorter than that second: the whole song is taken, and the start does not fall below 0.
    timeline->length = 0.6;
    EXPECT_EQ(model->exportRange(), (std::pair{0.0, 0.6}));
    timeline->length = 100;
    model->exportWhat.set(ExportWhat::loopStretch);
    // With the loop grips at their resting places the stretch is the whole song.
    EXPECT_EQ(model->exportRange(), (std::pair{0.0, 100.0}));
    model->loopStart.set(0.25);
    EXPECT_EQ(model->exportRange(), (std::pair{25.0, 100.0}));
}

}  // namespace
}  // namespace tessaron
