// Audio inputs against the test PulseAudio server: sources made for each test (remapped from null
// sinks, with their channel maps set on purpose), listed and captured channel by channel.
#include "audio/input_tap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/main_queue.h"
#include "platform/pulse/pulse_devices.h"
#include "platform/pulse/pulse_test_kit.h"

namespace tessaron {
namespace {

using namespace pulsetest;

// Asks for the device list afresh on each call and keeps its order, which the callers below rely
// on through front() and fixed indexes. A uid that is not listed gives an empty vector.
std::vector<InputChoice> choicesOf(const std::string& uid) {
    std::vector<InputChoice> out;
    for (const InputChoice& c : InputTap::inputDevices())
        if (c.uid == uid) out.push_back(c);
    return out;
}

// A five-channel null sink playing 300, 500, 700, 900 and 1100 Hz, one tone per channel, and an input
// that carries its sound with the given channel map.
struct FiveChannelRig {
    // The sink has to load first, because the input names five_out.monitor as its master. The map
    // passed in sets only the input's own positions; the master's stay aux0 to aux4, so channel i
    // of the input carries tone i under either map.
    explicit FiveChannelRig(const std::string& inputMap)
        : sink(
              "module-null-sink sink_name=five_out rate=48000 channels=5 "
              "channel_map=aux0,aux1,aux2,aux3,aux4"),
          input("module-remap-source source_name=five_in master=five_out.monitor channels=5 channel_map=" +
                inputMap +
                " master_channel_map=aux0,aux1,aux2,aux3,aux4 "
                "\"source_properties='device.description=\\\"Five In\\\"'\"") {}
    void play() {
        tone = std::make_unique<Player>(
            toneCommand("five-tones", {300, 500, 700, 900, 1100}, "five_out", "aux0,aux1,aux2,aux3,aux4"));
    }
    // Declaration order matters: the sink is built before the input that reads it, and destruction
    // runs the other way, with the player going first.
    Module sink, input;
    std::unique_ptr<Player> tone;
};

TEST(InputTap, ListsMonoStereoAndFiveChannelInputsWithPairsAndLabels) {
    TESSARON_NEED_PULSE();
    Module mic(
        "module-remap-source source_name=test_mic master=ci_sink.monitor channels=1 channel_map=mono "
        "master_channel_map=front-left "
        "\"source_properties='device.description=\\\"USB Microphone\\\" device.form_factor=microphone'\"");
    Module line(
        "module-remap-source source_name=test_line master=ci_sink.monitor channels=2 "
        "channel_map=front-left,front-right master_channel_map=front-left,front-right "
        "\"source_properties='device.description=\\\"Line In\\\" device.bus=usb'\"");
    Module zoom(
        "module-remap-source source_name=test_zoom master=ci_sink.monitor channels=2 "
        "channel_map=front-left,front-right master_channel_map=front-left,front-right "
        "\"source_properties='device.description=ZoomAudioDevice'\"");
    // Two left and right pairs and a single centre, so channels 0 to 4 should split into {0, 1},
    // {2, 3} and {4}.
    FiveChannelRig surround("front-left,front-right,rear-left,rear-right,front-center");
    // Without this stop, a zoom source that failed to load would make the check for its absence
    // pass for nothing.
    ASSERT_TRUE(mic.ok() && line.ok() && zoom.ok() && surround.input.ok());

    // A device with a single choice carries no pair label; five_in below needs one for each of its
    // three.
    EXPECT_EQ(choicesOf("test_mic"),
              (std::vector<InputChoice>{{"test_mic", {0}, "USB Microphone", std::nullopt, true}}));
    EXPECT_EQ(choicesOf("test_line"),
              (std::vector<InputChoice>{{"test_line", {0, 1}, "Line In", std::nullopt, false}}));
    // Built like test_line and loaded just as well, yet it has to stay out of the list.
    EXPECT_TRUE(choicesOf("test_zoom").empty());
    EXPECT_EQ(choicesOf("five_in"), (std::vector<InputChoice>{
                                        {"five_in", {0, 1}, "Five In", std::string("Front"), false},
                                        {"five_in", {2, 3}, "Five In", std::string("Rear"), false},
                                        {"five_in", {4}, "Five In", std::string("Front Center"), false},
                                    }));
    // Monitors are no inputs.
    for (const InputChoice& c : InputTap::inputDevices())
        EXPECT_EQ(c.uid.find(".monitor"), std::string::npos);
    EXPECT_TRUE(InputTap::deviceWithUID("test_line"));
    // This source does exist, since the inputs above are made from it, but it must be refused like
    // an unknown name.
    EXPECT_FALSE(InputTap::deviceWithUID("ci_sink.monitor"));
    EXPECT_FALSE(InputTap::deviceWithUID("no_such_input"));

    // The default input's first pair; another default, then its only choice.
    run("pactl set-default-source five_in");
    EXPECT_EQ(InputChoice::systemDefault(), choicesOf("five_in").front());
    run("pactl set-default-source test_line");
    EXPECT_EQ(InputChoice::systemDefault(), choicesOf("test_line").front());
}

TEST(InputTap, NoInputsGiveNoDefault) {
    TESSARON_NEED_PULSE();
    // The test server has only monitors unless a test adds a source.
    if (!InputTap::inputDevices().empty()) GTEST_SKIP() << "the server has inputs of its own";
    EXPECT_EQ(InputChoice::systemDefault(), std::nullopt);
}

TEST(InputTap, CapturesTheChosenChannelsOnItsThread) {
    TESSARON_NEED_PULSE();
    // The aux positions have no left or right to name, so the labels fall back to channel numbers.
    FiveChannelRig rig("aux0,aux1,aux2,aux3,aux4");
    ASSERT_TRUE(rig.sink.ok() && rig.input.ok());
    std::vector<InputChoice> choices = choicesOf("five_in");
    // Five channels make two pairs and a leftover one. The test stops on another count because
    // choices[1] and choices[2] are indexed below.
    ASSERT_EQ(choices.size(), 3u);
    // Labels count from 1 with an en dash between, while the channel indexes count from 0.
    EXPECT_EQ(choices[0].pair, "1\u20132");
    rig.play();

    // The first pair is left out on purpose: a tap that ignored its choice and took the first
    // channels would deliver 300 and 500 Hz and fail both cases.
    struct Want {
        InputChoice choice;
        std::vector<double> tones;  // per captured channel
    } wants[] = {{choices[1], {700, 900}}, {choices[2], {1100}}};
    for (const Want& want : wants) {
        Collector c;  // outlives the tap, whose thread hands it sound until the tap is gone
        InputTap tap(want.choice);
        ASSERT_EQ(tap.start([&c](const PcmBuffer& b, double t) { c.add(b, t); }), std::nullopt);
        EXPECT_TRUE(tap.running());
        EXPECT_TRUE(tap.deviceID);
        ASSERT_TRUE(tap.format);
        // The format counts the chosen channels, not the device's five: 2 for the first case, 1
        // for the second.
        EXPECT_EQ(*tap.format, (CaptureFormat{48000, static_cast<int>(want.tones.size())}));
        ASSERT_TRUE(waitUntil([&] { return c.samples() > 0; }, 3.0)) << "no sound captured";
        ASSERT_TRUE(c.waitForMore(24000));
        // Each channel is judged on half a second through which its tone played without a stall.
        std::vector<std::vector<float>> heard;
        for (size_t ch = 0; ch < want.tones.size(); ++ch)
            heard.push_back(steadyTail(c, static_cast<int>(ch), {want.tones[ch]}));
        tap.stop();
        EXPECT_FALSE(tap.running());
        EXPECT_EQ(c.channels(), static_cast<int>(want.tones.size()));
        EXPECT_EQ(c.threadNames(), std::vector<std::string>{"tessaron.input"});
        std::vector<double> stamps = c.stamps();
        for (size_t i = 1; i < stamps.size(); ++i) ASSERT_GT(stamps[i], stamps[i - 1]);
        for (size_t ch = 0; ch < want.tones.size(); ++ch) {
            const std::vector<float>& x = heard[ch];
            // Half a second at 48000 Hz is 24000 samples. A shorter window would make the tone
            // measurements below meaningless, so it ends the test.
            ASSERT_EQ(x.size(), 24000u) << "channel " << ch << ": the tone never played steadily";
            // Over 24000 samples each tone completes whole cycles, 350 for 700 Hz and 550 for 1100
            // Hz, so a steady tone adds next to nothing at the other four frequencies.
            double own = goertzel(x, 48000, want.tones[ch]);
            // A floor on the level, so that the ratios below are not taken between two near-silent
            // readings.
            EXPECT_GT(own, 0.001) << "channel " << ch;
            // Another channel's tone leaking in would stand within a few dB of the own one.
            for (double other : {300.0, 500.0, 700.0, 900.0, 1100.0}) {
                if (other != want.tones[ch]) {
                    EXPECT_GT(db(own / goertzel(x, 48000, other)), 40) << other;
                }
            }
        }
    }
    // Both taps are gone by now, but the server may take a moment to drop their streams, so the
    // count is polled.
    EXPECT_TRUE(waitUntil([] { return sourceOutputsNamed("Tessaron Listening") == 0; }));
}

TEST(InputTap, FailuresLeaveNothingRunning) {
    TESSARON_NEED_PULSE();
    Module line(
        "module-remap-source source_name=test_line master=ci_sink.monitor channels=2 "
        "channel_map=front-left,front-right master_channel_map=front-left,front-right");
    ASSERT_TRUE(line.ok());
    auto ignore = [](const PcmBuffer&, double) {};
    // The first two uids are not offered as inputs, which is reported as missing. The other three
    // name a real stereo source with unusable channels: {1, 2} reaches past its last index 1, {-1}
    // lies below 0, and an empty list picks nothing.
    struct Case {
        InputChoice choice;
        InputTap::Failure::Kind kind;
    } cases[] = {
        {{"no_such_input", {0}, "Gone", std::nullopt, false}, InputTap::Failure::Kind::missing},
        {{"ci_sink.monitor", {0, 1}, "Monitor", std::nullopt, false}, InputTap::Failure::Kind::missing},
        {{"test_line", {1, 2}, "Line", std::nullopt, false}, InputTap::Failure::Kind::format},
        {{"test_line", {-1}, "Line", std::nullopt, false}, InputTap::Failure::Kind::format},
        {{"test_line", {}, "Line", std::nullopt, false}, InputTap::Failure::Kind::format},
    };
    for (const Case& c : cases) {
        InputTap tap(c.choice);
        std::optional<InputTap::Failure> failure = tap.start(ignore);
        ASSERT_TRUE(failure) << c.choice.id();
        EXPECT_EQ(failure->kind, c.kind) << c.choice.id();
        EXPECT_FALSE(tap.running());
        EXPECT_FALSE(tap.deviceID);
        EXPECT_EQ(sourceOutputsNamed("Tessaron Listening"), 0);
    }
    // A running tap whose restart fails is left stopped.
    InputTap tap(InputChoice{"test_line", {0, 1}, "Line", std::nullopt, false});
    ASSERT_EQ(tap.start(ignore), std::nullopt);
    // The choice can be changed while the tap runs and is read at the next start. Index 5 does not
    // exist on a stereo source, so that start fails and must also end the capture already going.
    tap.choice.channels = {5};
    ASSERT_EQ(tap.start(ignore), (InputTap::Failure{InputTap::Failure::Kind::format, 0}));
    EXPECT_FALSE(tap.running());
    EXPECT_TRUE(waitUntil([] { return sourceOutputsNamed("Tessaron Listening") == 0; }));
}

TEST(InputTap, PermissionAnswerArrivesOnTheMainQueue) {
    MainQueue::adoptMainThread();
    std::optional<bool> answer;
    // Joining first means the request has been made in full before the answer is looked at, and
    // that the two threads never touch it at once.
    std::thread([&] { InputTap::permissionAnswer(false, [&](bool granted) { answer = granted; }); }).join();
    // This tests that no answer is there yet, not that it is false: the callback must not have run
    // on the worker thread.
    EXPECT_FALSE(answer);
    MainQueue::shared().drain();
    // Holds only if the callback ran during drain() and passed false; an answer still empty would
    // not compare equal.
    EXPECT_EQ(answer, false);
}

}  // namespace
}  // namespace tessaron
