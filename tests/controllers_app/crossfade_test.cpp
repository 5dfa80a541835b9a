// The crossfade and the scene sweep on the model: scene pads choosing sides A and B, the dial blending
// them or saying which side is missing, another shelf starting afresh, the sweep through the saved
// scenes in slot order, and where each continuous job's dial stands.
#include <gtest/gtest.h>

#include "controllers_app/live_fixture.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Kind = ControllerJob::Kind;

class CrossfadeTest : public LiveTest {
protected:
    AppModel& ready() {
        AppModel& m = begin();
        look(2, 1);
        return m;
    }
    // Saves a look whose first card's point stands at `x` into `slot` of the shelf in use.
    void saveAt(std::int64_t slot, double x) {
        model->stack.modify([&](Stack& s) { s.layers[0].pointX = x; });
        saveSlots({slot});
    }
    void makeCurrent(std::optional<std::int64_t> slot) {
        model->book.modify([&](SceneBook& b) { b.shelves[b.scope].current = slot; });
    }
    // Where the stage's first card stands: the blend's while one runs, else the stack's.
    double shownX() const {
        const std::optional<Stack>& gliding = model->glidingStack.get();
        return (gliding ? *gliding : model->stack.get()).layers[0].pointX;
    }
    std::optional<std::string> message() const { return model->message.get(); }
};

TEST_F(CrossfadeTest, PadsChooseTheSidesAndTheDialBlendsThem) {
    AppModel& m = ready();
    saveAt(1, 0.2);
    saveAt(4, 0.8);
    makeCurrent(1);
    m.pickCrossfadeScene(4);
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"base", 1, 4, 0}));
    EXPECT_EQ(message(), "Scene 5 on B: turn right to bring it in");
    EXPECT_EQ(m.stack.get().layers[0].pointX, 0.8);  // the stage waits for the dial

    m.moveCrossfade(0.25);
    EXPECT_NEAR(shownX(), 0.35, 1e-9);
    m.moveCrossfade(1);
    EXPECT_EQ(shownX(), 0.8);
    EXPECT_EQ(m.book.get().current(), 4);
    EXPECT_EQ(m.crossfade.get()->position, 1.0);

    // From the middle on, a pad puts its scene on A.
    m.moveCrossfade(0.5);
    m.pickCrossfadeScene(2);
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"base", 2, 4, 0.5}));
    EXPECT_EQ(message(), "Scene 3 on A: turn left to bring it in");

    // The same scene on both sides moves only the dial.
    m.pickCrossfadeScene(4);
    const Stack before = m.stack.get();
    m.moveCrossfade(0.7);
    EXPECT_EQ(m.stack.get(), before);
    EXPECT_EQ(m.crossfade.get()->position, 0.7);
}

TEST_F(CrossfadeTest, AMissingSideIsSaidAtEveryMove) {
    AppModel& m = ready();
    saveAt(0, 0.3);
    m.moveCrossfade(0.4);  // no scene current, none chosen
    EXPECT_EQ(message(), "Press a scene's pad to put it on B");
    m.message.set(std::nullopt);
    m.moveCrossfade(0.6);
    EXPECT_EQ(message(), "Press a scene's pad to put it on B");

    m.crossfade.set(AppModel::Crossfade{"base", std::nullopt, 0, 0.6});
    m.moveCrossfade(0.5);
    EXPECT_EQ(message(), "Turn it left and press a scene's pad to put it on A");
    m.crossfade.set(AppModel::Crossfade{"base", 0, std::nullopt, 0.6});
    m.moveCrossfade(0.2);
    EXPECT_EQ(message(), "Press a scene's pad to put it on B");
}

TEST_F(CrossfadeTest, AnotherShelfStartsAfreshWithItsCurrentSceneOnA) {
    AppModel& m = ready();
    saveAt(0, 0.1);
    m.crossfade.set(AppModel::Crossfade{"base", 0, 3, 0.8});
    m.shownLayer.set(LayerRef::all());
    ASSERT_EQ(m.book.get().scope, "mix");
    saveSlots({2});
    makeCurrent(2);
    m.moveCrossfade(0.3);
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"mix", 2, std::nullopt, 0.3}));
    m.crossfade.set(AppModel::Crossfade{"base", 0, 3, 0.8});
    m.pickCrossfadeScene(5);
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"mix", 2, 5, 0}));
}

TEST_F(CrossfadeTest, TheSweepRunsThroughTheSavedScenesInSlotOrder) {
    AppModel& m = ready();
    saveAt(0, 0.1);
    m.sweepScenes(0.5);
    EXPECT_EQ(message(), "Save two scenes or more to sweep through them");
    m.message.set(std::nullopt);
    m.sweepScenes(0.7);
    EXPECT_EQ(message(), "Save two scenes or more to sweep through them");

    saveAt(2, 0.5);
    saveAt(3, 0.9);
    m.crossfade.set(AppModel::Crossfade{"base", 0, 3, 0.8});
    struct Case {
        double value;
        double x;
        std::int64_t current;
    };
    for (const Case& c : {Case{0, 0.1, 0}, Case{0.25, 0.3, 2}, Case{0.5, 0.5, 2}, Case{1, 0.9, 3}}) {
        m.sweepScenes(c.value);
        EXPECT_NEAR(shownX(), c.x, 1e-9) << c.value;
        EXPECT_EQ(m.book.get().current(), c.current) << c.value;
    }
    EXPECT_EQ(m.crossfade.get(), (AppModel::Crossfade{"base", 0, 3, 0.8}));  // untouched by the sweep
}

TEST_F(CrossfadeTest, DialsShowWhereTheirJobsStand) {
    AppModel& m = ready();
    m.stack.modify([](Stack& s) {
        s.layers[1].mix = 0.4;
        s.upper[0].mix = 0.3;
    });
    m.liveIntensity.set(0.2);
    m.liveMaster.set(0.9);
    saveAt(0, 0.1);
    saveAt(2, 0.5);
    saveAt(3, 0.9);
    makeCurrent(2);

    struct Case {
        Job job;
        std::optional<double> value;
    };
    const std::vector<Case> cases = {
        {Job::card(2), 0.4},           {Job::card(3), std::nullopt},
        {Job::layerMix(2), 0.3},       {Job::layerMix(3), std::nullopt},
        {Kind::intensity, 0.2},        {Kind::master, 0.9},
        {Kind::crossfade, 0.0},        {Kind::sceneSweep, 0.5},
        {Kind::glideLength, 0.6},      {Kind::tap, std::nullopt},
        {Job::scene(1), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(m.dialValue(c.job), c.value) << c.job.title();

    m.crossfade.set(AppModel::Crossfade{"mix", 0, 1, 0.35});  // whatever its shelf
    EXPECT_EQ(m.dialValue(Kind::crossfade), 0.35);
    makeCurrent(1);  // not a saved scene
    EXPECT_EQ(m.dialValue(Kind::sceneSweep), 0.0);
    for (const auto& [beats, at] :
         std::vector<std::pair<double, double>>{{16, 1}, {0, 0}, {4, 0.6}, {3, 0.6}}) {
        m.glideBeats.set(beats);
        EXPECT_EQ(m.dialValue(Kind::glideLength), at) << beats;
    }
}

}  // namespace
}  // namespace tessaron
