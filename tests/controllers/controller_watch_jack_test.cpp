// The controller watch on the test JACK server, with jack_midiseq and clients of the tests' own playing
// controllers: what a scan lists and connects, devices coming and going, messages reaching the state and
// onEvent, and lights going back to every input of a controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "controllers/controller_watch.h"
#include "platform/core/main_queue.h"
#include "platform/midi/jack_test_kit.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using jacktest::Bytes;
using jacktest::JackPeer;
using testkit::drainUntil;
using testkit::eventually;

struct Heard {
    std::int32_t id;
    MIDIControlKey key;
    bool down;
    double value;
    friend bool operator==(const Heard&, const Heard&) = default;
};

class ControllerWatchJack : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_NEED_JACK();
        setenv("TESSARON_MIDI", "jack", 1);
        MainQueue::shared().drain();
        watch = std::make_unique<ControllerWatch>([this](std::function<void()> onSetupChanged) {
            ++opens;
            return openMidiTransport("Tessaron Controllers", std::move(onSetupChanged));
        });
        watch->onEvent = [this](std::int32_t id, MIDIControlKey key, bool down, double value) {
            heard.push_back({id, key, down, value});
        };
    }
    void TearDown() override {
        watch.reset();
        MainQueue::shared().drain();
        unsetenv("TESSARON_MIDI");
    }
    // Starts the watch and waits until it lists `count` controllers; the id of the first.
    std::int32_t startWith(std::size_t count) {
        watch->start();
        EXPECT_NE(watch->client, nullptr);
        EXPECT_TRUE(drainUntil([&] { return watch->controllers().size() == count; }));
        settle();
        return watch->controllers().empty() ? 0 : watch->controllers().front().id;
    }
    // Lets connections and setup changes under way arrive.
    static void settle() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MainQueue::shared().drain();
    }

    int opens = 0;
    std::unique_ptr<ControllerWatch> watch;
    std::vector<Heard> heard;
};

TEST_F(ControllerWatchJack, ListsEachDeviceOnceAndPassesOverThroughPortsAndTessaron) {
    JackPeer lpd8("LPD8 mk2", {"out 1", "out 2"}, {});
    JackPeer through("a2j", {"Midi Through [14] (capture): Midi Through Port-0"}, {});
    JackPeer ours("Tessaron Test", {"out"}, {});
    EXPECT_EQ(opens, 0);
    const std::int32_t id = startWith(1);
    EXPECT_EQ(watch->controllers(), (std::vector<MIDIController>{{id, "LPD8 mk2", ""}}));
    EXPECT_EQ(watch->sources.size(), 2u);
    ASSERT_EQ(watch->owners.size(), 2u);
    for (const auto& [connection, owner] : watch->owners) EXPECT_EQ(owner, id);
    EXPECT_TRUE(eventually([&] { return lpd8.connected(0) && lpd8.connected(1); }));
    EXPECT_FALSE(through.connected(0));
    EXPECT_FALSE(ours.connected(0));

    const auto listed = watch->controllers.version();
    watch->start();
    EXPECT_EQ(opens, 1) << "a second start opens no second client";
    EXPECT_EQ(watch->controllers.version(), listed);

    JackPeer later("Keys", {"out"}, {});
    ASSERT_TRUE(drainUntil([&] { return watch->controllers().size() == 2; }));
    EXPECT_EQ(watch->controllers()[1].name, "Keys");
    EXPECT_TRUE(eventually([&] { return later.connected(0); }));
}

TEST_F(ControllerWatchJack, AClosedClientReleasesItsNotesAndLeavesTheList) {
    auto pads =
        std::make_unique<JackPeer>("Pads", std::vector<std::string>{"out"}, std::vector<std::string>{});
    const std::int32_t id = startWith(1);
    ASSERT_TRUE(eventually([&] { return pads->connected(0); }));
    pads->send(0, {{0x90, 0x24, 0x64}, {0x90, 0x25, 0x64}, {0xB0, 0x07, 0x40}});
    ASSERT_TRUE(drainUntil([&] { return heard.size() == 3; }));
    watch->press(ControllerWatch::ownController, 40, true, 0.8);
    watch->clock.set({{id, 120.0}});
    EXPECT_EQ(watch->lastTouched(), id);
    heard.clear();

    pads.reset();
    ASSERT_TRUE(drainUntil([&] { return watch->controllers().empty(); }));
    EXPECT_EQ(heard, (std::vector<Heard>{{id, MIDIControlKey::note(36), false, 0},
                                         {id, MIDIControlKey::note(37), false, 0}}));
    EXPECT_EQ(watch->held(), (std::map<std::int32_t, std::map<std::uint8_t, double>>{{-1, {{40, 0.8}}}}));
    EXPECT_EQ(watch->lastTouched(), std::nullopt);
    EXPECT_EQ(watch->lastEvent().at(id), "CC 7, 64");
    EXPECT_EQ(watch->value(id, 7), 64 / 127.0);
    EXPECT_EQ(watch->clock().at(id), 120.0);
    EXPECT_TRUE(watch->sources.empty());
}

TEST_F(ControllerWatchJack, PlayedMessagesReachTheStateAndOnEvent) {
    // A half-second loop: note 60 on channel 1 at velocity 64 for 4000 samples, then its note off.
    jacktest::Program seq({"jack_midiseq", "Sequencer", "24000", "0", "60", "4000"});
    JackPeer clock("Drums", {"out"}, {});
    startWith(2);
    const auto idOf = [&](const std::string& name) {
        for (const MIDIController& c : watch->controllers())
            if (c.name == name) return c.id;
        return 0;
    };
    const std::int32_t sequencer = idOf("Sequencer");
    const std::int32_t drums = idOf("Drums");
    // The first note on (a note off may come first when the connection is made while the note plays).
    const auto noteOn = [&] {
        return std::find_if(heard.begin(), heard.end(), [](const Heard& h) { return h.down; });
    };
    ASSERT_TRUE(drainUntil([&] { return noteOn() != heard.end(); }));
    EXPECT_EQ(*noteOn(), (Heard{sequencer, MIDIControlKey::note(60), true, 64 / 127.0}));
    EXPECT_EQ(watch->lastEvent().at(sequencer), "Note 60, velocity 64");

    ASSERT_TRUE(eventually([&] { return clock.connected(0); }));
    clock.send(0, {{0xB2, 0x07, 0x40}, {0xF8}, {0xF8}, {0xF8}, {0xFA}});
    ASSERT_TRUE(drainUntil([&] { return watch->lastEvent().contains(drums); }));
    EXPECT_EQ(watch->value(drums, 7), 64 / 127.0);
    EXPECT_EQ(watch->ticks.at(drums).size(), 3u);
    EXPECT_EQ(watch->lastEvent().at(drums), "Started");
    clock.send(0, {{0xFC}});
    ASSERT_TRUE(drainUntil([&] { return watch->lastEvent().at(drums) == "Stopped"; }));
    EXPECT_TRUE(watch->ticks.at(drums).empty());
}

// A device flooding the watch while the main thread is busy: however many event lists arrive, one
// main-queue step waits for them; its notes come in order and its fader gives its latest value.
TEST_F(ControllerWatchJack, AFloodWaitsAsOneBatchWithNotesInOrderAndTheLatestFaderValue) {
    JackPeer flood("Flood", {"out"}, {});
    const std::int32_t id = startWith(1);
    ASSERT_TRUE(eventually([&] { return flood.connected(0); }));
    constexpr int kCycles = 200;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        std::vector<Bytes> messages;
        for (int step = 0; step < 20; ++step)
            messages.push_back({0xB0, 0x07, static_cast<std::uint8_t>(1 + (cycle * 20 + step) % 127)});
        messages.push_back({0x90, static_cast<std::uint8_t>(cycle % 128), 0x40});
        flood.send(0, messages);
    }
    flood.send(0, {{0xB0, 0x07, 0x05}, {0x90, 0x7F, 0x7F}});
    ASSERT_TRUE(eventually([&] { return flood.sent(); }));
    ASSERT_TRUE(eventually([] { return MainQueue::shared().pending() > 0; }));
    EXPECT_LE(MainQueue::shared().pending(), 1u);

    const auto notes = [&] {
        std::vector<int> played;
        for (const Heard& h : heard)
            if (h.key.isNote()) played.push_back(h.key.number);
        return played;
    };
    ASSERT_TRUE(drainUntil([&] { return !notes().empty() && notes().back() == 0x7F; }));
    std::vector<int> expected;
    for (int cycle = 0; cycle < kCycles; ++cycle) expected.push_back(cycle % 128);
    expected.push_back(0x7F);
    EXPECT_EQ(notes(), expected);
    EXPECT_LT(heard.size() - expected.size(), static_cast<std::size_t>(kCycles) * 20 / 2)
        << "the fader's values waiting together merge";
    EXPECT_EQ(watch->value(id, 7), 5 / 127.0);
}

TEST_F(ControllerWatchJack, LightsGoToEveryInputOfTheController) {
    JackPeer apc("APC mini mk2", {"out"}, {"in 1", "in 2"});
    const std::int32_t id = startWith(1);
    ASSERT_EQ(watch->destinations.at(id).size(), 2u);

    const std::vector<std::uint32_t> lights = {0x20902403, 0x30160020, 0x29020D0E, 0x30310000, 0};
    watch->send(id, lights);
    const std::vector<Bytes> expected = {{0x90, 0x24, 0x03},
                                         {0xF0, 0x00, 0x20, 0x29, 0x02, 0x0D, 0x0E, 0x00, 0xF7}};
    ASSERT_TRUE(eventually([&] { return apc.received(0).size() == 2 && apc.received(1).size() == 2; }));
    EXPECT_EQ(apc.received(0), expected);
    EXPECT_EQ(apc.received(1), expected);

    // Nothing for a controller without destinations or an empty list; a System Exclusive word last in
    // the list is an unfinished message: only what comes before it goes out.
    watch->send(id + 1000, lights);
    watch->send(id, {});
    const std::vector<std::uint32_t> cut = {0x20902505, 0x30020102};
    watch->send(id, cut);
    ASSERT_TRUE(eventually([&] { return apc.received(0).size() == 3 && apc.received(1).size() == 3; }));
    settle();
    EXPECT_EQ(apc.received(0).back(), (Bytes{0x90, 0x25, 0x05}));
    EXPECT_EQ(apc.received(0).size(), 3u);
    EXPECT_EQ(apc.received(1).size(), 3u);
}

}  // namespace
}  // namespace tessaron
