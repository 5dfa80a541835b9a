// The MIDI input of learned links: what its parser keeps of a packet, and, on the test JACK server with
// jack_midiseq and clients of the tests' own, what reaches onMessage, when, and in how many main-queue
// steps; sources coming and going; release with a delivery queued; a refused client.
#include "controllers/midi_input.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/core/main_queue.h"
#include "platform/midi/jack_test_kit.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using jacktest::JackPeer;
using testkit::drainUntil;
using testkit::eventually;

MidiPacket packetOf(std::initializer_list<std::uint32_t> words) {
    MidiPacket packet;
    for (std::uint32_t w : words) packet.words[packet.wordCount++] = w;
    return packet;
}

std::vector<MIDIMessage> parsed(const MidiPacket& packet) {
    std::vector<MIDIMessage> messages;
    MIDIInput::parse(packet, messages);
    return messages;
}

TEST(MIDIInputParse, KeepsNoteOnsAndControlChangesOfAnyGroupWithTheirChannel) {
    struct Case {
        const char* what;
        std::uint32_t word;
        std::vector<MIDIMessage> messages;
    };
    const Case cases[] = {
        {"note on, channel 1", 0x20903C64, {MIDIMessage::note(0, 60, 100)}},
        {"note on, channel 16", 0x209F247F, {MIDIMessage::note(15, 36, 127)}},
        {"note on with velocity 0", 0x20903C00, {}},
        {"note off", 0x20803C40, {}},
        {"control change of value 0", 0x20B00700, {MIDIMessage::control(0, 7, 0)}},
        {"control change in group 5", 0x25B00700, {MIDIMessage::control(0, 7, 0)}},
        {"note on in group 15, channel 10", 0x2F992464, {MIDIMessage::note(9, 36, 100)}},
        {"poly pressure", 0x20A03C10, {}},
        {"program change", 0x20C20500, {}},
        {"channel pressure", 0x20D32000, {}},
        {"pitch bend", 0x20E00040, {}},
        {"clock", 0x10F80000, {}},
        {"start", 0x10FA0000, {}},
        {"System Exclusive", 0x30160020, {}},
        {"a MIDI 2.0 note on", 0x40903C00, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parsed(packetOf({c.word})), c.messages) << c.what;

    // A packet claiming more words than it can hold is read for its first 64.
    MidiPacket full;
    for (std::uint32_t i = 0; i < 64; ++i) full.words[i] = 0x20B00000 | i << 8 | i;
    full.wordCount = 200;
    const std::vector<MIDIMessage> messages = parsed(full);
    ASSERT_EQ(messages.size(), 64u);
    EXPECT_EQ(messages.front(), MIDIMessage::control(0, 0, 0));
    EXPECT_EQ(messages.back(), MIDIMessage::control(0, 63, 63));
}

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

TEST(MIDIInputRefused, AnInputWithoutAClientExistsAndNeverDelivers) {
    setenv("TESSARON_MIDI", "alsa", 1);  // this machine has no sequencer: the client is refused for real
    MainQueue::shared().drain();
    const int threads = threadCount();
    int calls = 0;
    MIDIInput input([](std::function<void()> onSetupChanged) {
        return openMidiTransport("Tessaron", std::move(onSetupChanged));
    });
    input.onMessage = [&](const MIDIMessage&) { ++calls; };
    EXPECT_EQ(input.client, nullptr);
    EXPECT_EQ(input.port, 0u);
    EXPECT_TRUE(input.sources.empty());
    EXPECT_EQ(threadCount(), threads);
    input.connectSources();
    EXPECT_EQ(MainQueue::shared().pending(), 0u);
    EXPECT_EQ(calls, 0);
    unsetenv("TESSARON_MIDI");
}

class MIDIInputJack : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_NEED_JACK();
        setenv("TESSARON_MIDI", "jack", 1);
        MainQueue::shared().drain();
    }
    void TearDown() override {
        input.reset();
        MainQueue::shared().drain();
    }
    void open() {
        input = std::make_unique<MIDIInput>([](std::function<void()> onSetupChanged) {
            return openMidiTransport("Tessaron", std::move(onSetupChanged));
        });
        ASSERT_NE(input->client, nullptr);
        ASSERT_NE(input->port, 0u);
        input->onMessage = [this](const MIDIMessage& m) { heard.push_back(m); };
    }
    // Drains until the input is connected to `count` sources, then lets the setup settle.
    void connectedTo(std::size_t count) {
        ASSERT_TRUE(drainUntil([&] { return input->sources.size() == count; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        MainQueue::shared().drain();
    }

    std::unique_ptr<MIDIInput> input;
    std::vector<MIDIMessage> heard;
};

TEST_F(MIDIInputJack, JackMidiseqNotesArriveAsNoteOnsWithoutTheirOffs) {
    open();
    EXPECT_TRUE(input->sources.empty());
    // A half-second loop: note 60 on channel 1 at velocity 64 for 4000 samples, then its note off.
    jacktest::Program seq({"jack_midiseq", "Sequencer", "24000", "0", "60", "4000"});
    connectedTo(1);                                              // connected after its setup change
    ASSERT_TRUE(drainUntil([&] { return heard.size() >= 2; }));  // two loops: an off came between them
    for (const MIDIMessage& m : heard) EXPECT_EQ(m, MIDIMessage::note(0, 60, 64));
    seq.stop();
    ASSERT_TRUE(drainUntil([&] { return input->sources.empty(); }));  // a closed client leaves `sources`
}

TEST_F(MIDIInputJack, MessagesOfOneCycleReachOnMessageInOrderInOneStepAndClockPostsNothing) {
    JackPeer pads("Pads", {"out"}, {});
    open();  // a source there from the start is connected at once
    EXPECT_EQ(input->sources.size(), 1u);
    connectedTo(1);

    // Clock ticks and a note off, then (a later cycle) three control changes. The clock's list would be
    // queued before the changes' one.
    pads.send(0, {{0xF8}, {0xF8}, {0xFA}, {0x80, 0x3C, 0x40}});
    pads.send(0, {{0xB0, 0x01, 0x00}, {0xB3, 0x02, 0x40}, {0xB0, 0x03, 0x7F}});
    ASSERT_TRUE(eventually([] { return MainQueue::shared().pending() > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MainQueue::shared().pending(), 1u);
    EXPECT_TRUE(heard.empty());  // nothing before the main queue runs
    EXPECT_EQ(MainQueue::shared().drain(), 1);
    EXPECT_EQ(heard, (std::vector<MIDIMessage>{MIDIMessage::control(0, 1, 0), MIDIMessage::control(3, 2, 64),
                                               MIDIMessage::control(0, 3, 127)}));

    // Clock alone queues nothing at all.
    pads.send(0, {{0xF8}, {0xF8}, {0xFE}});
    ASSERT_TRUE(eventually([&] { return pads.sent(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(MainQueue::shared().pending(), 0u);
}

TEST_F(MIDIInputJack, MidiThroughIsHeardLikeAnyOtherSource) {
    JackPeer bridge("a2j", {"Midi Through [14] (capture): Midi Through Port-0"}, {});
    open();
    connectedTo(1);
    bridge.send(0, {{0xB0, 0x4A, 0x10}});
    ASSERT_TRUE(drainUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<MIDIMessage>{MIDIMessage::control(0, 74, 16)});
}

TEST_F(MIDIInputJack, ALaterClientIsHeardAndAClosedOneLeavesTheSources) {
    JackPeer first("First", {"out"}, {});
    open();
    connectedTo(1);
    auto later =
        std::make_unique<JackPeer>("Later", std::vector<std::string>{"out"}, std::vector<std::string>{});
    connectedTo(2);
    later->send(0, {{0x90, 0x24, 0x01}});
    first.send(0, {{0xB1, 0x10, 0x05}});
    ASSERT_TRUE(drainUntil([&] { return heard.size() == 2; }));
    EXPECT_NE(std::find(heard.begin(), heard.end(), MIDIMessage::note(0, 36, 1)), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), MIDIMessage::control(1, 16, 5)), heard.end());
    later.reset();
    connectedTo(1);
    EXPECT_EQ(first.disconnections(), 0) << "a source that stays keeps its connection";
    heard.clear();
    first.send(0, {{0xB1, 0x10, 0x06}});
    ASSERT_TRUE(drainUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<MIDIMessage>{MIDIMessage::control(1, 16, 6)});
}

TEST_F(MIDIInputJack, ReleasedWithADeliveryQueuedItCallsNothing) {
    JackPeer pads("Pads", {"out"}, {});
    open();
    connectedTo(1);
    pads.send(0, {{0xB0, 0x01, 0x01}});
    ASSERT_TRUE(eventually([] { return MainQueue::shared().pending() > 0; }));
    input.reset();
    EXPECT_EQ(MainQueue::shared().drain(), 1);  // the step runs and finds the input gone
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace tessaron
