// The listening manager's capture side on fake back ends: readings only while started, revives and
// retries counted on the fake host clock, the quiet and deaf flags, device and rate restarts, a lost
// input, the tempo it publishes and carries over, and the recorder slot.
#include <gtest/gtest.h>

#include <atomic>

#include "audio/sound_listener_fakes.h"

namespace tessaron {
namespace {

using namespace listentest;
using Kind = FakeSound::Watch::Kind;

TEST_F(ListenerFixture, ReadsOnlyBetweenStartAndStopAndRestartsNothingAfterStop) {
    SoundListener& l = make();
    EXPECT_FALSE(l.reading(now, 0.016));
    ASSERT_FALSE(l.start());
    EXPECT_TRUE(l.reading(now, 0.016));
    EXPECT_EQ(l.timingKey(), "out:sinkA");
    EXPECT_EQ(l.timingName(), "Speakers A");
    EXPECT_EQ(speakers, 1);
    EXPECT_EQ(l.analyzer()->sampleRate(), 48000);
    EXPECT_EQ(remote->watches, 1);
    l.stop();
    EXPECT_FALSE(l.reading(now, 0.016));
    EXPECT_FALSE(l.running());
    EXPECT_TRUE(sound->watches.empty());
    l.restart(false, 3);
    sound->fire(Kind::server);
    EXPECT_EQ(sound->tapStarts, 1);
}

TEST_F(ListenerFixture, FailedStartStoresNothing) {
    SoundListener& l = make();
    sound->tapFailure = ComputerSoundTap::Failure{ComputerSoundTap::Failure::Kind::tap, 6};
    auto failure = l.start();
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::get<ComputerSoundTap::Failure>(*failure).kind, ComputerSoundTap::Failure::Kind::tap);
    EXPECT_FALSE(l.analyzer());
    EXPECT_FALSE(l.running());
    EXPECT_TRUE(sound->watches.empty());
    EXPECT_EQ(remote->watches, 0);

    SoundListener& input = make(mic());
    sound->inputFailure = InputTap::Failure{InputTap::Failure::Kind::start, 3};
    failure = input.start();
    ASSERT_TRUE(failure);
    EXPECT_EQ(std::get<InputTap::Failure>(*failure).kind, InputTap::Failure::Kind::start);
    EXPECT_FALSE(input.analyzer());
}

// Buffers stop at 100.5: the first revive comes once the newest buffer is more than 1.5 s old; restarts
// that bring no buffer follow about every 2 s, each carrying the tempo over.
TEST_F(ListenerFixture, RevivesAStoppedCaptureAboutEveryTwoSeconds) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    for (int i = 0; i < 50; ++i) {
        sound->deliver(now, 480);
        frames(now + 0.01, 0.01);
    }
    const double newest = now;  // the last buffer ended here
    l.analyzer()->fixTempo(std::nullopt, 128);
    std::vector<double> revives;
    int starts = sound->tapStarts;
    while (now < newest + 9) {
        frames(now + 1.0 / 60);
        if (sound->tapStarts != starts) {
            revives.push_back(now);
            starts = sound->tapStarts;
            EXPECT_EQ(l.analyzer()->fixedBPM(), 128);
        }
    }
    ASSERT_GE(revives.size(), 4u);
    EXPECT_GT(revives[0], newest + 1.5);
    EXPECT_LT(revives[0], newest + 1.5 + 0.04);
    for (size_t i = 1; i < revives.size(); ++i) EXPECT_NEAR(revives[i] - revives[i - 1], 2.0, 0.04) << i;

    // Buffers again: no more revives.
    starts = sound->tapStarts;
    for (int i = 0; i < 300; ++i) {
        sound->deliver(now, 480);
        frames(now + 0.01, 0.01);
    }
    EXPECT_EQ(sound->tapStarts, starts);
}

// A restart without a format tries again 1 s later, three times, then forgets that anything was heard:
// a listener that had heard sound turns deaf after 6 s of quiet.
TEST_F(ListenerFixture, RetriesWithoutAFormatThenForgetsWhatWasHeard) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    for (int i = 0; i < 100; ++i) {  // one second of a loud tone
        sound->deliver(now, 480, 0.5f);
        frames(now + 0.01, 0.01);
    }
    ASSERT_TRUE(l.sounding());

    sound->tapFailure = ComputerSoundTap::Failure{ComputerSoundTap::Failure::Kind::start, 1};
    const int before = sound->tapStarts;
    l.restart(false, 3);
    EXPECT_EQ(l.analyzer()->sampleRate(), 48000);  // the old analyser's rate
    std::vector<double> at;
    int starts = sound->tapStarts;
    const double t0 = now;
    while (now < t0 + 4.5) {
        now += 0.01;
        MainQueue::shared().drain();
        if (sound->tapStarts != starts) at.push_back(now - t0), starts = sound->tapStarts;
    }
    EXPECT_EQ(sound->tapStarts - before, 4);
    ASSERT_EQ(at.size(), 3u);
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i] - (i ? at[i - 1] : 0), 1.0, 0.02) << i;

    // The capture comes back but only delivers silence: quiet, then deaf, since the retries ran out.
    sound->tapFailure.reset();
    l.restart(false, 3);
    for (int i = 0; i < 700 && !l.deaf(); ++i) {
        sound->deliver(now, 480);
        frames(now + 0.01, 0.01);
    }
    EXPECT_TRUE(l.waiting());
    EXPECT_TRUE(l.deaf());
}

TEST_F(ListenerFixture, SilentBuffersMakeItWaitingThenDeafWithoutRevives) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    const int starts = sound->tapStarts;
    const double t0 = now;
    double waitingAt = 0, deafAt = 0;
    while (now < t0 + 7) {
        sound->deliver(now, 480);
        frames(now + 0.01, 0.01);
        if (!waitingAt && l.waiting()) waitingAt = now - t0;
        if (!deafAt && l.deaf()) deafAt = now - t0;
    }
    EXPECT_NEAR(waitingAt, 1.5, 0.03);
    EXPECT_NEAR(deafAt, 6.0, 0.03);
    EXPECT_EQ(sound->tapStarts, starts);

    // Sound clears both; quiet afterwards is waiting but never deaf again.
    for (int i = 0; i < 100; ++i) {
        sound->deliver(now, 480, 0.5f);
        frames(now + 0.01, 0.01);
    }
    EXPECT_FALSE(l.waiting());
    EXPECT_FALSE(l.deaf());
    for (int i = 0; i < 800; ++i) {
        sound->deliver(now, 480);
        frames(now + 0.01, 0.01);
    }
    EXPECT_TRUE(l.waiting());
    EXPECT_FALSE(l.deaf());
}

TEST_F(ListenerFixture, MissingInputStartsLostAndComesBackWhenReplugged) {
    SoundListener& l = make(mic());
    sound->inputIndex.reset();
    ASSERT_FALSE(l.start());
    EXPECT_TRUE(l.running());
    EXPECT_TRUE(l.lost());
    EXPECT_EQ(l.analyzer()->sampleRate(), 48000);
    EXPECT_EQ(l.analyzer()->silence(), -52);
    EXPECT_EQ(l.timingKey(), "input:alsa_input.usb-mic");
    EXPECT_EQ(l.timingName(), "USB Mic");
    EXPECT_EQ(sound->count(Kind::inputs), 1);
    EXPECT_EQ(sound->count(Kind::device), 0);
    EXPECT_EQ(sound->tapStarts, 0);

    // No revive while lost.
    frames(now + 5);
    EXPECT_EQ(sound->inputStarts, 1);

    sound->inputIndex = 3;
    sound->fire(Kind::inputs);
    EXPECT_FALSE(l.lost());
    EXPECT_EQ(sound->inputStarts, 2);
    EXPECT_EQ(l.analyzer()->sampleRate(), 44100);
    EXPECT_EQ(sound->count(Kind::device), 1);

    // Unplugged: lost, capture stopped, rate watch gone; a second notice changes nothing.
    sound->inputIndex.reset();
    const int stops = sound->inputStops;
    sound->fire(Kind::inputs);
    EXPECT_TRUE(l.lost());
    EXPECT_EQ(sound->inputStops, stops + 1);
    EXPECT_EQ(sound->count(Kind::device), 0);
    sound->fire(Kind::inputs);
    EXPECT_EQ(sound->inputStops, stops + 1);
    frames(now + 5);
    EXPECT_EQ(sound->inputStarts, 2);
}

TEST_F(ListenerFixture, NewDefaultOutputRestartsAtOnceWithANewTimingKey) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    l.setSync(0.08);
    l.setSensitivity(0.7);
    l.analyzer()->fixTempo(std::nullopt, 124);
    ASSERT_EQ(speakers, 1);

    sound->fire(Kind::server);  // e.g. a new default input: nothing to do
    EXPECT_EQ(sound->tapStarts, 1);

    sound->defaultSink = "sinkB";
    sound->nextTap.outputUID = "sinkB";
    sound->nextTap.outputName = "Headphones";
    sound->fire(Kind::server);
    EXPECT_EQ(sound->tapStarts, 2);
    EXPECT_EQ(l.timingKey(), "out:sinkB");
    EXPECT_EQ(l.timingName(), "Headphones");
    EXPECT_EQ(speakers, 2);
    EXPECT_EQ(l.analyzer()->sync, 0.08);
    EXPECT_EQ(l.analyzer()->sensitivity, 0.7);
    EXPECT_EQ(l.analyzer()->fixedBPM(), 124);

    // Choosing an application starts afresh: the tempo goes, the settings stay.
    l.setOnly("Spotify");
    l.restart(true, 3);
    EXPECT_EQ(sound->lastOnly, "Spotify");
    EXPECT_FALSE(l.analyzer()->fixedBPM());
    EXPECT_EQ(l.analyzer()->sync, 0.08);
    EXPECT_EQ(speakers, 2);  // same device, same key
}

TEST_F(ListenerFixture, RateChangesWithinAFifthOfASecondRestartOnce) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    ASSERT_EQ(sound->count(Kind::device), 1);

    sound->fire(Kind::device, 7);  // same rate as at registration
    frames(now + 0.5);
    EXPECT_EQ(sound->tapStarts, 1);

    sound->rates[7] = 44100;
    sound->nextTap.format = CaptureFormat{44100, 2};
    sound->fire(Kind::device, 7);
    frames(now + 0.1);
    sound->fire(Kind::device, 7);
    EXPECT_EQ(sound->tapStarts, 1);
    frames(now + 0.15);
    EXPECT_EQ(sound->tapStarts, 2);
    EXPECT_EQ(l.analyzer()->sampleRate(), 44100);
    frames(now + 1);
    EXPECT_EQ(sound->tapStarts, 2);
}

TEST_F(ListenerFixture, NoRateRestartWhileLost) {
    SoundListener& l = make(mic());
    ASSERT_FALSE(l.start());
    sound->rates[3] = 48000;
    sound->fire(Kind::device, 3);  // scheduled
    sound->inputIndex.reset();
    sound->fire(Kind::inputs);  // lost before it runs
    frames(now + 0.5);
    EXPECT_TRUE(l.lost());
    EXPECT_EQ(sound->inputStarts, 1);
}

TEST_F(ListenerFixture, ChosenApplicationsStreamsChangingRestartsAtTheLook) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    sound->apps = {"Spotify", "mpv"};
    l.setOnly("mpv");
    l.restart(true, 3);  // mpv has no stream yet: the tap hears everything
    play(now + 2.1);
    EXPECT_EQ(l.apps(), (std::vector<std::string>{"Spotify", "mpv"}));
    EXPECT_EQ(sound->tapStarts, 2);
    sound->processes = {12};
    play(now + 2.1);
    EXPECT_EQ(sound->tapStarts, 3);
    play(now + 2.1);
    EXPECT_EQ(sound->tapStarts, 3);
}

struct TempoCase {
    std::optional<double> heard, fixed;
    std::optional<double> bpm, heardBPM;
    bool tempoFixed;
};

TEST_F(ListenerFixture, PublishesTheTempoRoundedToTenths) {
    const TempoCase cases[] = {
        {120.25, std::nullopt, 120.3, 120.3, false},
        {119.96, std::nullopt, 120.0, 120.0, false},
        {120.04, std::nullopt, 120.0, 120.0, false},
        {127.31, 128.0, 128.0, 127.3, true},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const TempoCase& c : cases) {
        SoundListener& l = make();
        ASSERT_FALSE(l.start());
        frames(now + 0.1);
        l.analyzer()->setTempoStateForTesting(c.heard, l.analyzer()->analysisTime(), 0);
        if (c.fixed) l.analyzer()->fixTempo(std::nullopt, *c.fixed);
        frames(now + 1.0 / 60);
        EXPECT_EQ(l.bpm(), c.bpm) << c.heard.value_or(0);
        EXPECT_EQ(l.heardBPM(), c.heardBPM) << c.heard.value_or(0);
        EXPECT_EQ(l.tempoFixed(), c.tempoFixed) << c.heard.value_or(0);
    }
}

// A publication made for an analyser that was replaced before it ran does nothing.
TEST_F(ListenerFixture, LateTasksOfAReplacedAnalyserDoNothing) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    l.analyzer()->fixTempo(std::nullopt, 128);
    l.reading(now, 0.016);  // posts the tempo
    l.restart(true, 3);     // a fresh analyser without tempo
    MainQueue::shared().drain();
    EXPECT_FALSE(l.bpm());
    EXPECT_FALSE(l.tempoFixed());
}

TEST_F(ListenerFixture, NudgeMovesTheBeatByTheTempo) {
    SoundListener& l = make();
    ASSERT_FALSE(l.start());
    l.nudgeBeat(0.1);  // no tempo: nothing
    EXPECT_EQ(l.analyzer()->anchorBeats(), 0);
    frames(now + 0.5);
    l.analyzer()->fixTempo(std::nullopt, 120);
    l.analyzer()->advanceBeats();
    const double before = l.analyzer()->anchorBeats();
    l.nudgeBeat(0.1);
    EXPECT_NEAR(l.analyzer()->anchorBeats(), before - 0.2, 1e-9);
}

// The recorder gets every buffer with the tap's latency added (0 for an input), and may change the
// recorder slot from inside its own call: no lock is held around it.
class Recorder : public PcmRecorder {
public:
    std::function<void()> during;
    std::vector<double> stamps;
    std::vector<float> kept;
    void appendPCM(const PcmBuffer& buffer, double hostTime) override {
        stamps.push_back(hostTime);
        kept.insert(kept.end(), buffer.data, buffer.data + buffer.frames * buffer.channels);
        if (during) during();
    }
};

TEST_F(ListenerFixture, RecorderSlotGetsEveryBufferWithTheLatency) {
    for (bool input : {false, true}) {
        SoundListener& l = input ? make(mic()) : make();
        ASSERT_FALSE(l.start());
        auto recorder = std::make_shared<Recorder>();
        l.setRecorder(recorder);
        sound->deliver(200.0, 256, 0.5f);
        sound->deliver(200.1, 256, 0.5f);
        recorder->during = [&] { l.setRecorder(nullptr); };
        sound->deliver(200.2, 256, 0.5f);
        sound->deliver(200.3, 256, 0.5f);
        const double latency = input ? 0 : 0.05;
        EXPECT_EQ(recorder->stamps, (std::vector<double>{200.0 + latency, 200.1 + latency, 200.2 + latency}));
        EXPECT_EQ(recorder->kept.size(), static_cast<size_t>(3 * 256 * (input ? 1 : 2)));
        EXPECT_EQ(l.analyzer()->marks().size(), 4u);  // the analyser got all four
    }
}

TEST_F(ListenerFixture, ChangesNotifyOnlyWhenTheValueDiffers) {
    SoundListener& l = make();
    std::vector<SoundListener::Property> told;
    l.onChange = [&](SoundListener::Property p) { told.push_back(p); };
    l.setSync(0.1);
    l.setSync(0.1);
    l.setSensitivity(0.5);
    l.setOnly("mpv");
    l.setOnly("mpv");
    EXPECT_EQ(told, (std::vector<SoundListener::Property>{SoundListener::Property::sync,
                                                          SoundListener::Property::only}));
}

}  // namespace
}  // namespace tessaron
