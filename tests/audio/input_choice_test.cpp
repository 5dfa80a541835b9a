// Input choices without a server: how a source becomes choices, pair labels, identity and JSON.
#include "audio/input_choice.h"

#include <gtest/gtest.h>
#include <pulse/channelmap.h>

#include <unordered_set>

#include "audio/input_tap.h"
#include "platform/core/json.h"
#include "platform/pulse/pulse_devices.h"

namespace tessaron {
namespace {

// Builds PulseSource values by hand and checks what InputTap and InputChoice make of them, so
// results depend on no sound device. This helper fills one source; the tests pass it to
// InputTap::deviceChoices and compare channels, labels and the microphone flag. Later tests build
// InputChoice values directly for identity, JSON and hashing, and the last one checks buffer
// reuse. The source's name comes from its channel count: two positions give "src.2", which the
// expected choices rely on.
PulseSource source(const std::string& description, std::vector<int> positions, std::string formFactor = "",
                   std::string bus = "") {
    PulseSource s;
    s.index = 7;
    s.name = "src." + std::to_string(positions.size());
    s.description = description;
    s.rate = 48000;
    s.positions = std::move(positions);
    s.formFactor = std::move(formFactor);
    s.bus = std::move(bus);
    return s;
}

const int FL = PA_CHANNEL_POSITION_FRONT_LEFT, FR = PA_CHANNEL_POSITION_FRONT_RIGHT,
          RL = PA_CHANNEL_POSITION_REAR_LEFT, RR = PA_CHANNEL_POSITION_REAR_RIGHT,
          FC = PA_CHANNEL_POSITION_FRONT_CENTER, MONO = PA_CHANNEL_POSITION_MONO,
          AUX0 = PA_CHANNEL_POSITION_AUX0;

// Channels count from 0 but number labels from 1, so {2, 3} falls back to "3–4". A name is used
// for a pair only when both sides reduce to the same text: "Main L" and "Main R" give "Main",
// while "Input 1" and "Input 2" differ and give "1–2".
TEST(InputChoice, PairLabels) {
    struct Case {
        std::vector<int> channels;
        std::vector<std::string> names;
        std::string label;
    } cases[] = {
        {{0, 1}, {"Input 1", "Input 2"}, "1\u20132"},
        {{0, 1}, {"Main L", "Main R"}, "Main"},
        {{0, 1}, {"1", "2"}, "1\u20132"},
        {{0, 1}, {"-3 Left", "-3 Right"}, "1\u20132"},  // a signed whole number is no name
        {{0, 1}, {}, "1\u20132"},
        {{2, 3}, {"Front Left", "Front Right"}, "Front"},
        {{2, 3}, {" Mix-L\t", "Mix-R"}, "3\u20134"},  // the ending must close the name
        {{2, 3}, {"Mix-L", "Mix-R"}, "Mix"},
        {{4}, {"Front Center"}, "Front Center"},
        {{4}, {""}, "5"},
        {{0, 1}, {"", "Right"}, "1\u20132"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputTap::pairLabel(c.channels, c.names), c.label) << c.names.size();
    EXPECT_EQ(InputTap::cleanChannelName("Front Right"), "Front");
    EXPECT_EQ(InputTap::cleanChannelName("Bus L"), "Bus");
    // A line break before the side letter does not set it apart as a space does, so the name stays
    // whole.
    EXPECT_EQ(InputTap::cleanChannelName("Bus\nL"), "Bus\nL");
    EXPECT_EQ(InputTap::cleanChannelName("  Synth\t"), "Synth");
}

TEST(InputChoice, ChoicesOfMonoStereoAndFiveChannelSources) {
    auto mono = InputTap::deviceChoices(source("USB Microphone", {MONO}));
    ASSERT_EQ(mono.size(), 1u);
    // A source with a single choice carries no pair label, as the device name is enough.
    EXPECT_EQ(mono[0], (InputChoice{"src.1", {0}, "USB Microphone", std::nullopt, true}));

    auto stereo = InputTap::deviceChoices(source("Line In", {FL, FR}));
    ASSERT_EQ(stereo.size(), 1u);
    EXPECT_EQ(stereo[0], (InputChoice{"src.2", {0, 1}, "Line In", std::nullopt, false}));

    // Channels are taken two by two and an odd last one stands alone: five give {0, 1}, {2, 3} and
    // {4}.
    auto five = InputTap::deviceChoices(source("Desk", {FL, FR, RL, RR, FC}));
    ASSERT_EQ(five.size(), 3u);
    EXPECT_EQ(five[0].channels, (std::vector<int>{0, 1}));
    EXPECT_EQ(five[1].channels, (std::vector<int>{2, 3}));
    EXPECT_EQ(five[2].channels, (std::vector<int>{4}));
    EXPECT_EQ(five[0].pair, "Front");
    EXPECT_EQ(five[1].pair, "Rear");
    EXPECT_EQ(five[2].pair, "Front Center");

    // The AUX positions are consecutive values, so adding to AUX0 names the following ones.
    auto aux = InputTap::deviceChoices(source("Interface", {AUX0, AUX0 + 1, AUX0 + 2, AUX0 + 3, AUX0 + 4}));
    ASSERT_EQ(aux.size(), 3u);
    EXPECT_EQ(aux[0].pair, "1\u20132");
    EXPECT_EQ(aux[1].pair, "3\u20134");
    EXPECT_EQ(aux[2].pair, "5");
    EXPECT_EQ(aux[2].device, "Interface");
}

TEST(InputChoice, SourcesThatGiveNoChoiceAndMicrophoneFlags) {
    EXPECT_TRUE(InputTap::deviceChoices(source("zoomaudiodevice", {FL, FR})).empty());
    EXPECT_TRUE(InputTap::deviceChoices(source("The Microsoft Teams Audio device", {FL})).empty());
    EXPECT_TRUE(InputTap::deviceChoices(source("Line In", {})).empty());
    PulseSource monitor = source("Monitor of Speakers", {FL, FR});
    // The channels alone would give a choice, so the monitor flag is what empties the result.
    monitor.monitor = true;
    EXPECT_TRUE(InputTap::deviceChoices(monitor).empty());
    PulseSource nameless = source("", {MONO});
    ASSERT_EQ(InputTap::deviceChoices(nameless).size(), 1u);
    EXPECT_EQ(InputTap::deviceChoices(nameless)[0].device, "Input");

    struct Case {
        // The first two rows share a description, so the form factor decides one and the bus the
        // other.
        PulseSource s;
        bool mic;
    } cases[] = {
        {source("Built-in Audio Analog Stereo", {FL, FR}, "internal"), true},
        {source("Built-in Audio Analog Stereo", {FL, FR}, "", "pci"), true},
        {source("Webcam", {MONO}, "microphone", "usb"), true},
        {source("Studio Mic", {MONO}), true},
        {source("MICROPHONE array", {FL, FR}), true},
        {source("Micro Interface", {FL, FR}, "", "usb"), false},  // " mic" needs the space
        {source("Line In", {FL, FR}, "", "usb"), false},
    };
    // at(0) throws on an empty result, which fails the test instead of reading past the end.
    for (const Case& c : cases) EXPECT_EQ(InputTap::deviceChoices(c.s).at(0).mic, c.mic) << c.s.description;
}

TEST(InputChoice, IdentityJsonAndHash) {
    InputChoice pair{"alsa_input.usb-1", {2, 3}, "Desk", std::string("Rear"), false};
    EXPECT_EQ(pair.id(), "alsa_input.usb-1#2,3");
    InputChoice mono{"mic", {0}, "Mic", std::nullopt, true};
    EXPECT_EQ(mono.id(), "mic#0");

    Json json = mono.toJSON();
    // A missing pair is left out of the JSON, not written as null.
    EXPECT_FALSE(json.contains("pair"));
    EXPECT_EQ(json["channels"], Json::array({0}));
    EXPECT_EQ(InputChoice::fromJSON(json), mono);
    EXPECT_EQ(InputChoice::fromJSON(pair.toJSON()), pair);
    EXPECT_EQ(
        InputChoice::fromJSON(*parseJson(R"({"uid":"u","channels":[1],"device":"d","mic":false,"extra":3})")),
        (InputChoice{"u", {1}, "d", std::nullopt, false}));

    // Each text is well-formed JSON, so parsing succeeds and the refusal comes from fromJSON. An
    // optional pair of the wrong type refuses the whole choice.
    for (const char* bad : {R"({"channels":[0],"device":"d","mic":true})",            // no uid
                            R"({"uid":"u","channels":[0],"device":"d"})",             // no mic
                            R"({"uid":"u","channels":"0","device":"d","mic":true})",  // wrong type
                            R"({"uid":"u","channels":[0],"device":"d","mic":true,"pair":4})", R"([1])"})
        EXPECT_EQ(InputChoice::fromJSON(*parseJson(bad)), std::nullopt) << bad;

    std::unordered_set<InputChoice> set{pair, mono, pair};
    EXPECT_EQ(set.size(), 2u);
    // The id holds only uid and channels, but equality also counts the pair label and the order of
    // channels.
    InputChoice other = pair;
    other.pair.reset();
    EXPECT_NE(other, pair);
    other = pair;
    other.channels = {3, 2};
    EXPECT_NE(other, pair);
}

TEST(InputChoice, ScratchGrowsOnlyForLargerCycles) {
    InputTap::Scratch scratch(2);
    // The first request is rounded up to 4096, so 4096 still fits the same memory; 5000 grows it
    // to exactly 5000, and a later 100 does not shrink it.
    float* first = scratch.buffer(480);
    EXPECT_EQ(scratch.capacity(), 4096);
    EXPECT_EQ(scratch.buffer(4096), first);
    float* larger = scratch.buffer(5000);
    EXPECT_EQ(scratch.capacity(), 5000);
    EXPECT_EQ(scratch.buffer(100), larger);
    EXPECT_EQ(scratch.capacity(), 5000);
}

}  // namespace
}  // namespace tessaron
