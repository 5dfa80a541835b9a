// Live mode's run on the model with the fake clock: entering with the one-time explanation, the light
// tick and the power-on, leaving with the close 0.56 s later (at once under Reduce Motion), coming back
// before the close, events dropped from the moment of leaving, the mini player ending it at once, and
// the own controller's dials set without an event.
#include <gtest/gtest.h>

#include "controllers_app/live_fixture.h"
#include "testkit/recording_window_control.h"

namespace tessaron {
namespace {

class LiveModeTest : public LiveTest {
protected:
    // A model whose watch counts its opening attempts (the client is refused: no MIDI here).
    AppModel& ready() {
        AppModel& m = begin([this](AppServices& s) {
            s.windows = &windows;
            s.makeControllerWatch = [this] {
                return std::make_unique<ControllerWatch>([this](std::function<void()>) {
                    ++opens;
                    return std::unique_ptr<MidiTransport>();
                });
            };
        });
        windows.shownDisplays = {{"eDP-1#0", "eDP-1", 0, 0, 1920, 1200}};
        return m;
    }
    bool explained() { return store().get(settings::liveExplained); }

    testkit::RecordingWindowControl windows;
    int opens = 0;
};

TEST_F(LiveModeTest, TheFirstEntryExplainsLiveModeOnce) {
    AppModel& m = ready();
    m.setLiveMode(true);
    EXPECT_TRUE(m.liveMode.get());
    EXPECT_TRUE(explained());
    wait(0.61);
    EXPECT_FALSE(m.liveIntro.get());
    wait(0.02);
    EXPECT_TRUE(m.liveIntro.get());

    m.setLiveMode(false);
    EXPECT_FALSE(m.liveIntro.get());
    wait(1);
    m.setLiveMode(true);
    wait(1);
    EXPECT_FALSE(m.liveIntro.get());

    // Under Reduce Motion it comes sooner.
    m.setLiveMode(false);
    wait(1);
    store().set(settings::liveExplained, false);
    reduceMotion = true;
    m.setLiveMode(true);
    wait(0.29);
    EXPECT_FALSE(m.liveIntro.get());
    wait(0.02);
    EXPECT_TRUE(m.liveIntro.get());
}

TEST_F(LiveModeTest, LeavingBeforeTheExplanationKeepsItUnshownForGood) {
    AppModel& m = ready();
    m.setLiveMode(true);
    wait(0.3);
    m.setLiveMode(false);
    wait(1);
    EXPECT_FALSE(m.liveIntro.get());
    EXPECT_TRUE(explained());
    m.setLiveMode(true);
    wait(1);
    EXPECT_FALSE(m.liveIntro.get());
}

TEST_F(LiveModeTest, EnteringTwiceStartsTheWatchAndTheTimerOnce) {
    AppModel& m = ready();
    m.liveMaster.set(0.3);
    m.liveIntensity.set(0.6);
    m.setLiveMode(true);
    const std::optional<MainQueue::Token> timer = m.liveLightTimer;
    ASSERT_TRUE(timer);
    ASSERT_TRUE(m.liveRun);
    EXPECT_EQ(*m.liveRun, (std::pair{now + 0.62, false}));
    m.setLiveMode(true);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(m.liveLightTimer, timer);

    // The own controller's dials show the master and the intensity; no event performs them.
    EXPECT_EQ(m.liveWatch->value(ControllerWatch::ownController, 70), 0.3);
    EXPECT_EQ(m.liveWatch->value(ControllerWatch::ownController, 71), 0.6);
    EXPECT_TRUE(m.liveWatch->struck.get().empty());
    EXPECT_EQ(m.liveMaster.get(), 0.3);

    // The tick repeats, and the power-on is over after 1.15 s.
    wait(0.05);
    EXPECT_NE(m.liveLightTimer, timer);
    for (int i = 0; i < 36; ++i) wait(0.05);
    EXPECT_FALSE(m.liveRun);
    EXPECT_TRUE(m.liveLightTimer);
}

TEST_F(LiveModeTest, LeavingWithNothingLitEndsTheRunAtOnceAndLiveModeLater) {
    AppModel& m = ready();
    m.setLiveMode(true);
    wait(2);
    m.frozen.set(true);
    m.setLiveMode(false);
    EXPECT_FALSE(m.frozen.get());  // the holds let go
    EXPECT_FALSE(m.liveWatch->onEvent);
    EXPECT_FALSE(m.liveLightTimer);
    EXPECT_FALSE(m.liveRun);
    EXPECT_TRUE(m.liveMode.get());
    EXPECT_TRUE(m.liveLeaving.get());
    m.setLiveMode(false);  // while leaving: nothing
    wait(0.55);
    EXPECT_TRUE(m.liveMode.get());
    wait(0.02);
    EXPECT_FALSE(m.liveMode.get());
    EXPECT_FALSE(m.liveLeaving.get());
    EXPECT_FALSE(m.liveClosing);
}

TEST_F(LiveModeTest, LeavingWithLitControllersPlaysThePowerOffThenEnds) {
    AppModel& m = ready();
    plug({kLpd8});
    m.setLiveMode(true);
    wait(2);
    m.liveLit[kLpd8.id] = {};  // as if lit (it takes no lights: nothing is ever sent to it)
    m.setLiveMode(false);
    ASSERT_TRUE(m.liveRun);
    EXPECT_EQ(*m.liveRun, (std::pair{now, true}));
    EXPECT_TRUE(m.liveLightTimer);

    // Events drop from the moment of leaving: the watch no longer hands them on.
    EXPECT_FALSE(m.liveWatch->onEvent);
    m.liveWatch->press(kLpd8.id, 36, true, 1);
    EXPECT_FALSE(m.frozen.get());

    for (int i = 0; i < 10; ++i) wait(0.05);  // 0.5 s
    EXPECT_TRUE(m.liveRun);
    wait(0.05);  // the first tick after 0.54 s ends the run
    EXPECT_FALSE(m.liveRun);
    EXPECT_FALSE(m.liveLightTimer);
    EXPECT_TRUE(m.liveLit.empty());
    EXPECT_TRUE(m.liveMode.get());
    wait(0.02);
    EXPECT_FALSE(m.liveMode.get());
}

TEST_F(LiveModeTest, ComingBackBeforeTheCloseKeepsLiveModeOn) {
    AppModel& m = ready();
    plug({kLpd8});
    m.setLiveMode(true);
    wait(2);
    m.liveLit[kLpd8.id] = {{MIDIControlKey::note(36), ControllerLights::Look::dim}};
    const auto version = m.liveMode.version();
    m.setLiveMode(false);
    wait(0.3);
    m.setLiveMode(true);
    EXPECT_FALSE(m.liveLeaving.get());
    EXPECT_FALSE(m.liveClosing);
    EXPECT_TRUE(m.liveLit.empty());
    ASSERT_TRUE(m.liveRun);
    EXPECT_EQ(*m.liveRun, (std::pair{now + 0.62, false}));
    EXPECT_TRUE(m.liveWatch->onEvent);
    wait(1);
    EXPECT_TRUE(m.liveMode.get());
    EXPECT_EQ(m.liveMode.version(), version);
}

TEST_F(LiveModeTest, UnderReduceMotionNoSweepsAndLeavingIsAtOnce) {
    AppModel& m = ready();
    reduceMotion = true;
    m.setLiveMode(true);
    EXPECT_FALSE(m.liveRun);
    EXPECT_TRUE(m.liveLightTimer);
    m.liveLit[kLpd8.id] = {};
    m.setLiveMode(false);
    EXPECT_FALSE(m.liveMode.get());
    EXPECT_FALSE(m.liveLeaving.get());
    EXPECT_FALSE(m.liveLightTimer);
    EXPECT_TRUE(m.liveLit.empty());
}

TEST_F(LiveModeTest, TheMiniPlayerEndsLiveModeAtOnceAndEnteringLeavesIt) {
    AppModel& m = ready();
    plug({kLpd8});
    m.setLiveMode(true);
    wait(2);
    m.liveLit[kLpd8.id] = {};
    m.blackout.set(true);
    m.setMini(true);
    EXPECT_TRUE(m.mini.get());
    EXPECT_FALSE(m.liveMode.get());
    EXPECT_FALSE(m.blackout.get());
    EXPECT_FALSE(m.liveLightTimer);
    EXPECT_TRUE(m.liveLit.empty());
    EXPECT_FALSE(m.liveWatch->onEvent);

    m.setLiveMode(true);  // back to the full window first
    EXPECT_FALSE(m.mini.get());
    EXPECT_TRUE(m.liveMode.get());

    // Leaving at once while the power-off plays ends it; Live mode off already: nothing.
    m.liveLit[kLpd8.id] = {};
    m.setLiveMode(false);
    ASSERT_TRUE(m.liveRun && m.liveRun->second);
    m.leaveLiveModeAtOnce();
    EXPECT_FALSE(m.liveRun);
    EXPECT_FALSE(m.liveMode.get());
    EXPECT_FALSE(m.liveLeaving.get());
    EXPECT_FALSE(m.liveClosing);
    m.leaveLiveModeAtOnce();
    EXPECT_FALSE(m.liveMode.get());
}

}  // namespace
}  // namespace tessaron
