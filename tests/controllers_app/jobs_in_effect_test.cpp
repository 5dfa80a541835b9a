// Which controller parts' jobs are in effect, which scene parts point at empty slots, and how scene pads
// are drawn while a scene waits for its beat; with a fake song player and listener.
#include <gtest/gtest.h>

#include <functional>

#include "sources/song_fakes.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using JobsInEffectKind = ControllerPart::Kind::Case;

// Builds a part that has only what the model's questions need here: its kind and its job. A role
// of nullopt makes a part without a job.
ControllerPart part(JobsInEffectKind kind, std::optional<Job> role) {
    ControllerPart p(kind, {});
    p.role = role;
    return p;
}

// One part for each case worth telling apart, by index.
ControllerProfile testProfile() {
    // The tests name parts by their position in this list, so a new part belongs at the end; one
    // put in earlier shifts the numbers in every expected set after it.
    ControllerProfile profile;
    profile.parts = {
        part(JobsInEffectKind::pad, Job::scene(3)),              // 0
        part(JobsInEffectKind::pad, Job::scene(2)),              // 1
        part(JobsInEffectKind::pad, Job::scene(9)),              // 2
        part(JobsInEffectKind::pad, Job::card(1)),               // 3
        part(JobsInEffectKind::pad, Job::card(2)),               // 4
        part(JobsInEffectKind::pad, Job::solo(1)),               // 5
        part(JobsInEffectKind::pad, Job::layer(1)),              // 6
        part(JobsInEffectKind::pad, Job::layer(2)),              // 7
        part(JobsInEffectKind::fader, Job(Job::Kind::freeze)),   // 8
        part(JobsInEffectKind::button, Job(Job::Kind::freeze)),  // 9
        part(JobsInEffectKind::pad, Job::picture(1)),            // 10
        part(JobsInEffectKind::pad, Job(Job::Kind::play)),       // 11
        part(JobsInEffectKind::pad, Job(Job::Kind::blackout)),   // 12
        part(JobsInEffectKind::pad, Job(Job::Kind::bypass)),     // 13
        part(JobsInEffectKind::key, Job(Job::Kind::loop)),       // 14
        part(JobsInEffectKind::round, Job(Job::Kind::record)),   // 15
        part(JobsInEffectKind::pad, Job(Job::Kind::tap)),        // 16
        part(JobsInEffectKind::pad, std::nullopt),               // 17
    };
    return profile;
}

// Each test builds its model through begin(), then changes single fields through the helpers or
// the model itself and compares what it reports for testProfile(). The helpers use model, so
// begin() must come first.
class JobsInEffectTest : public SongModelTest {
public:  // the table's steps reach in
    // A stack whose one media layer (off) has the cards [on, off] and is shown in the panel.
    AppModel& begin() {
        // The table calls begin() once per case, so the previous case's model goes before the next
        // one is started.
        model.reset();
        AppServices s = services();
        s.makePlayer = [this] {
            auto p = std::make_unique<FakeSongPlayer>();
            // The model takes ownership of the player; this plain pointer lets a case set its
            // state afterwards, and holds only as long as the model keeps that player.
            fake = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        // Reads the field at each call, so a case can still choose the player app after the model
        // has started.
        s.remoteApp = [this](const AppModel&) { return remote; };
        remote.reset();
        AppModel& m = start(std::move(s));
        Stack look = m.stack.get();
        MediaLayer layer;
        layer.id = Uuid::random();
        // Off, so the pad for layer 2 starts out of effect. Card 1 inside it still counts as on: a
        // card's own switch decides, not its layer's.
        layer.enabled = false;
        layer.cards = {EffectLayer(EffectKind::bloom), EffectLayer(EffectKind::frost)};
        layer.cards[1].enabled = false;
        look.upper = {layer};
        m.stack.set(look);
        // Card and solo numbers count within the shown layer, so Job::card(1) means the bloom card
        // and Job::card(2) the frost card that is off.
        m.shownLayer.set(LayerRef::upper(layer.id));
        return m;
    }
    // Returns the listener the model now shares, so a case can still set what it announces or
    // refuses.
    std::shared_ptr<FakeActiveListener> listen() {
        auto listener = std::make_shared<FakeActiveListener>();
        model->listening.set(true);
        model->listenerBox.set(listener);
        return listener;
    }
    // Slots count from 0 and scene jobs from 1: onStage(2) puts the scene of Job::scene(3) on
    // stage.
    void onStage(std::int64_t slot) {
        model->book.modify([&](SceneBook& b) { b.shelves[b.scope].current = slot; });
    }
    // Stores the stack as it stands at the call, in the shelf of the scope in use, without making
    // the scene current.
    void save(std::int64_t slot) {
        model->book.modify(
            [&](SceneBook& b) { b.shelves[b.scope].scenes[slot] = SavedScene{model->stack.get()}; });
    }

    using SongModelTest::fake;
    std::optional<MusicApp> remote;
};

TEST_F(JobsInEffectTest, PartsInEffect) {
    const LiveTrack paused{"Song", std::nullopt, "Music", false, std::nullopt};
    LiveTrack playing = paused;
    playing.playing = true;
    // The step `set` runs on a fresh model from begin(); `inEffect` holds indexes into
    // testProfile().
    struct Case {
        const char* what;
        std::function<void(JobsInEffectTest&, AppModel&)> set;
        std::set<int> inEffect;
    };
    // Part 3, the card that is on, appears in every set but the one whose shown layer is gone,
    // where no card can be found by number.
    const Case cases[] = {
        {"nothing on but the first card", [](auto&, AppModel&) {}, {3}},
        {"scene 3 on stage", [](auto& t, AppModel&) { t.onStage(2); }, {0, 3}},
        {"no shelf for the scope",
         [](auto&, AppModel& m) { m.book.modify([](SceneBook& b) { b.shelves.clear(); }); },
         {3}},
        {"solo on card 1", [](auto&, AppModel& m) { m.soloLayer.set(m.liveCard(1)->id); }, {3, 5}},
        {"a shown layer that is gone",
         [](auto&, AppModel& m) { m.shownLayer.set(LayerRef::upper(Uuid::random())); },
         {}},
        {"layer 2 on",
         [](auto&, AppModel& m) { m.stack.modify([](Stack& s) { s.upper[0].enabled = true; }); },
         {3, 7}},
        {"frozen: the pad, not the fader", [](auto&, AppModel& m) { m.frozen.set(true); }, {3, 9}},
        {"the other holds, loop and recording",
         [](auto&, AppModel& m) {
             m.blackout.set(true);
             m.bypass.set(true);
             m.loop.set(true);
             m.recording.set(true);
         },
         {3, 12, 13, 14, 15}},
        {"a song plays", [](auto& t, AppModel&) { t.fake->playing = true; }, {3, 11}},
        {"listening to an input", [](auto& t, AppModel&) { t.listen(); }, {3, 11}},
        {"a player's track is paused",
         [paused](auto& t, AppModel&) {
             // The play pad (11) goes out only here among the listening cases: a player is chosen,
             // it announces a paused track, and it is not refusing.
             t.remote = MusicApp::music;
             t.listen()->announced = paused;
         },
         {3}},
        {"the paused player refused",
         [paused](auto& t, AppModel&) {
             // The same paused track as in the case before, but with the player among the refusing
             // ones its pause no longer counts, and the play pad is in effect again.
             t.remote = MusicApp::music;
             auto listener = t.listen();
             listener->announced = paused;
             listener->refusing = {MusicApp::music};
         },
         {3, 11}},
        {"a player's track plays",
         [playing](auto& t, AppModel&) {
             t.remote = MusicApp::spotify;
             t.listen()->announced = playing;
         },
         {3, 11}},
        {"a player that announces nothing",
         [](auto& t, AppModel&) {
             // With nothing announced there is no pause to go by, so listening alone keeps the
             // play pad in effect.
             t.remote = MusicApp::spotify;
             t.listen();
         },
         {3, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppModel& m = begin();
        c.set(*this, m);
        EXPECT_EQ(m.partsInEffect(testProfile()), c.inEffect);
    }
}

TEST_F(JobsInEffectTest, EmptySlotsAndArmedScenes) {
    AppModel& m = begin();
    // Fills slots 0 and 1, so the pad for scene 2 (part 1) has a saved scene while the pad for
    // scene 3 (part 0) points at an empty slot.
    save(0);
    save(1);
    const ControllerProfile profile = testProfile();
    struct Slot {
        int part;
        bool empty;
    };
    // Only part 0 counts as empty: part 2 names a scene past the shelf's end, part 9 has another
    // job and part 17 none.
    for (const Slot& s : {Slot{0, true}, Slot{1, false}, Slot{2, false}, Slot{9, false}, Slot{17, false}})
        EXPECT_EQ(m.isEmptySceneSlot(profile.parts[static_cast<std::size_t>(s.part)]), s.empty) << s.part;

    // Nothing armed: only the empty slot is drawn apart (scene 9 lies beyond the shelf).
    EXPECT_EQ(m.armedScenePads(profile), (std::map<int, PadLook>{{0, {true, 0}}}));

    // Scene 2 armed; the frame's beat stands at 0 (no live engine here).
    m.armedScene.set(1);
    struct Wait {
        double from, until, fill;
    };
    // The fill is the share of the wait gone by at beat 0, kept between 0.02 and 1. From -1 to 1
    // it is 1 / 2 = 0.5; from -3 to -2 it would be 3 and stops at 1; from 1 to 2 it would be -1
    // and stops at 0.02. The last wait has no length, and its 0.5 is 0.0005 over a least length of
    // 0.001.
    const Wait waits[] = {
        {0, 2, 0.02}, {-1, 1, 0.5}, {-2, 0, 1}, {-3, -2, 1}, {1, 2, 0.02}, {-0.0005, -0.0005, 0.5},
    };
    for (const Wait& w : waits) {
        m.armedFrom.set(w.from);
        m.armedUntil.set(w.until);
        const std::map<int, PadLook> pads = m.armedScenePads(profile);
        // Two pads are expected at each step, the armed one and the empty one; a wrong count ends
        // the test before the lookups by index.
        ASSERT_EQ(pads.size(), 2u) << w.from;
        EXPECT_FALSE(pads.at(1).empty);
        EXPECT_NEAR(pads.at(1).fill, w.fill, 1e-9) << w.from << " " << w.until;
        EXPECT_EQ(pads.at(0), (PadLook{true, 0}));
    }
}

}  // namespace
}  // namespace tessaron
