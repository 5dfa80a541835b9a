// The clock of the moment on the central model: when the engine steps, what it is fed, and the answers
// about tempo, beat, live clock and listening progress.
#include <gtest/gtest.h>

#include "song_fakes.h"

namespace tessaron {
namespace {

class ClockTest : public SongModelTest {
protected:
    void SetUp() override {
        startSongs();
        model->wrapLoop = [this] { ++loopChecks; };
    }
    // A listener in the box, listened to.
    std::shared_ptr<FakeActiveListener> listen() {
        auto listener = std::make_shared<FakeActiveListener>();
        model->listenerBox.set(listener);
        model->listening.set(true);
        return listener;
    }
    int loopChecks = 0;
};

TEST_F(ClockTest, RequestsWithinTheWindowShareOneStep) {
    const double t = 800'000'000;
    LiveEngine::Frame first = model->frame(t);
    EXPECT_EQ(first.dt, 0.1);  // a new engine's first step
    EXPECT_EQ(loopChecks, 1);
    LiveEngine::Frame again = model->frame(t + 0.001);
    EXPECT_EQ(again.clock, first.clock);
    EXPECT_EQ(loopChecks, 1);

    model->frame(t - 0.3);  // a clock that went back a little
    EXPECT_EQ(loopChecks, 1);
    LiveEngine::Frame back = model->frame(t - 0.6);
    EXPECT_EQ(back.dt, 0.0);
    EXPECT_EQ(loopChecks, 2);

    LiveEngine::Frame late = model->frame(t + 2);
    EXPECT_EQ(late.dt, 0.1);
    EXPECT_EQ(loopChecks, 3);
}

TEST_F(ClockTest, NoSongAndNoListening) {
    LiveEngine::Frame f = model->frame(800'000'000);
    EXPECT_FALSE(f.playing);
    EXPECT_FALSE(f.song);
    EXPECT_FALSE(model->currentBPM());
    EXPECT_FALSE(model->beatNow());
}

TEST_F(ClockTest, ASongFeedsItsAnalysisAndTempo) {
    model->openGathered({touch("a.mp3")}, false);
    finishAnalysis(analysisWith(100.0, 0.5));
    EXPECT_EQ(model->currentBPM(), 100.0);
    EXPECT_FALSE(model->beatNow());  // paused

    fake->playing = true;
    fake->time = 2.0;
    EXPECT_NEAR(model->beatNow().value(), 2.5, 1e-12);
    LiveEngine::Frame f = model->frame(800'000'000);
    EXPECT_TRUE(f.playing);
    ASSERT_TRUE(f.song);
    EXPECT_EQ(f.song->bpm, 100.0);
    EXPECT_EQ(f.songTime, 2.0);

    model->setTempo(90);  // a new analysis reaches the next step
    EXPECT_EQ(model->frame(800'000'001).song->bpm, 90.0);
}

TEST_F(ClockTest, ListeningReadsTheListener) {
    auto listener = listen();
    listener->isSounding = false;
    model->frame(800'000'000);
    model->frame(800'000'000.05);
    ASSERT_EQ(listener->readings.size(), 2u);
    EXPECT_NEAR(listener->readings[1], 0.05, 1e-6);
    EXPECT_FALSE(model->frame(800'000'001).playing);
    EXPECT_FALSE(model->currentBPM());  // the engine ran at 120 meanwhile

    listener->grid = ActiveListener::BeatGrid{100.0, 90.0, 10.0, 16.0, 12.4};
    EXPECT_NEAR(model->beatNow().value(), 20.0, 1e-9);
    EXPECT_EQ(model->liveClock(), 12.4);
    listener->progress = std::make_pair(30.0, 200.0);
    EXPECT_EQ(model->listenProgress(), std::make_pair(30.0, 200.0));

    model->listening.set(false);  // the listener may still be in the box
    EXPECT_FALSE(model->liveClock());
    EXPECT_FALSE(model->listenProgress());
}

}  // namespace
}  // namespace tessaron
