// The MIDI transport on the test JACK server: a device's endpoints under one id, each connected source's
// bytes under its own reference on the transport's own thread, setup changes from other clients only,
// our own ports never listed, and sent words arriving as bytes at jack_midi_dump.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "platform/midi/jack_test_kit.h"
#include "platform/midi/midi_transport.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using jacktest::Bytes;
using jacktest::JackPeer;
using testkit::eventually;

class JackTransport : public ::testing::Test {
protected:
    void SetUp() override {
        TESSARON_NEED_JACK();
        setenv("TESSARON_MIDI", "jack", 1);
        transport = openMidiTransport("Tessaron", [this] { ++changes; });
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->backEnd(), "jack");
    }
    void TearDown() override { transport.reset(); }

    std::vector<MidiEndpoint> named(const std::vector<MidiEndpoint>& all, const std::string& device) {
        std::vector<MidiEndpoint> found;
        for (const MidiEndpoint& e : all)
            if (e.deviceName == device) found.push_back(e);
        return found;
    }
    std::optional<MidiEndpoint> endpoint(const std::vector<MidiEndpoint>& all, const std::string& name) {
        for (const MidiEndpoint& e : all)
            if (e.endpointName == name) return e;
        return std::nullopt;
    }

    std::atomic<int> changes{0};
    std::unique_ptr<MidiTransport> transport;
};

struct Heard {
    std::int64_t connection;
    std::vector<std::uint32_t> words;
    std::string thread;
};

TEST_F(JackTransport, ADeviceListsItsSourcesAndDestinationUnderOneIdAndEachSourceKeepsItsReference) {
    JackPeer lpd("LPD8 mk2", {"out 1", "out 2"}, {"in"});
    ASSERT_TRUE(eventually([&] { return named(transport->sources(), "LPD8 mk2").size() == 2; }));
    const std::vector<MidiEndpoint> sources = named(transport->sources(), "LPD8 mk2");
    const std::vector<MidiEndpoint> destinations = named(transport->destinations(), "LPD8 mk2");
    ASSERT_EQ(destinations.size(), 1u);
    EXPECT_EQ(sources[0].endpointName, "out 1");
    EXPECT_EQ(sources[1].endpointName, "out 2");
    EXPECT_EQ(destinations[0].endpointName, "in");
    ASSERT_TRUE(sources[0].deviceId.has_value());
    EXPECT_GT(*sources[0].deviceId, 0);
    EXPECT_EQ(sources[1].deviceId, sources[0].deviceId);
    EXPECT_EQ(destinations[0].deviceId, sources[0].deviceId);
    EXPECT_NE(sources[0].endpointId, sources[1].endpointId);
    EXPECT_NE(sources[0].ref, sources[1].ref);
    EXPECT_EQ(sources[0].offline, false);
    EXPECT_FALSE(sources[0].maker.has_value());
    EXPECT_EQ(transport->sources(), transport->sources());  // ids hold from one listing to the next

    std::mutex lock;
    std::vector<Heard> heard;
    const MidiPortRef port =
        transport->makeInputPort("Tessaron In", [&](const MidiEventList& list, std::int64_t c) {
            char thread[16] = {};
            pthread_getname_np(pthread_self(), thread, sizeof thread);
            Heard h{c, {}, thread};
            for (const MidiPacket& packet : list.packets)
                h.words.insert(h.words.end(), packet.words.begin(), packet.words.begin() + packet.wordCount);
            std::lock_guard<std::mutex> hold(lock);
            heard.push_back(h);
        });
    ASSERT_NE(port, 0u);
    ASSERT_TRUE(transport->connectSource(port, sources[0].ref, 7));
    ASSERT_TRUE(transport->connectSource(port, sources[1].ref, 8));
    // The connections are made on JACK's side after the call returns: what goes out before is lost.
    ASSERT_TRUE(eventually([&] { return lpd.connected(0) && lpd.connected(1); }));
    // Our own ports are never listed, as sources or destinations.
    for (const auto& list : {transport->sources(), transport->destinations()})
        for (const MidiEndpoint& e : list) EXPECT_EQ(e.deviceName->find("Tessaron"), std::string::npos);

    lpd.send(0, {{0xB0, 0x01, 0x7F}});
    lpd.send(1, {{0x99, 0x24, 0x64}});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> hold(lock);
        return heard.size() >= 2;
    }));
    std::map<std::int64_t, std::vector<std::uint32_t>> byReference;
    for (const Heard& h : heard) {
        byReference[h.connection].insert(byReference[h.connection].end(), h.words.begin(), h.words.end());
        EXPECT_EQ(h.thread, "tessaron.midi");  // the transport's own thread, never JACK's process thread
    }
    EXPECT_EQ(byReference[7], std::vector<std::uint32_t>{0x20B0017F});
    EXPECT_EQ(byReference[8], std::vector<std::uint32_t>{0x20992464});

    // A disconnected source is heard no more; the other one still is.
    ASSERT_TRUE(transport->disconnectSource(port, sources[0].ref));
    {
        std::lock_guard<std::mutex> hold(lock);
        heard.clear();
    }
    lpd.send(0, {{0xB0, 0x02, 0x01}});
    lpd.send(1, {{0x99, 0x25, 0x64}});
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> hold(lock);
        return !heard.empty();
    }));
    ASSERT_TRUE(eventually([&] { return lpd.sent(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a few cycles more for a stray event
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].connection, 8);
}

TEST_F(JackTransport, OtherClientsChangeTheSetupAndOurOwnPortsDoNot) {
    JackPeer first("Pads", {"out"}, {"in"});
    ASSERT_TRUE(eventually([&] { return !named(transport->sources(), "Pads").empty(); }));
    ASSERT_TRUE(eventually([&] { return changes.load() > 0; }));  // the peer's own coming
    const MidiEndpoint source = named(transport->sources(), "Pads")[0];
    const MidiEndpoint destination = named(transport->destinations(), "Pads")[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    changes = 0;

    // Ports of our own, input and output, come without a change and are never listed.
    const MidiPortRef in = transport->makeInputPort("Tessaron In", [](const MidiEventList&, std::int64_t) {});
    ASSERT_TRUE(transport->connectSource(in, source.ref, 0));
    const MidiPortRef out = transport->makeOutputPort("Tessaron Out");
    ASSERT_TRUE(transport->send(out, destination.ref, std::vector<std::uint32_t>{0x20903C64}));
    // A second client of this process is ours too.
    auto sibling = openMidiTransport("Tessaron Controllers", [] {});
    ASSERT_NE(sibling, nullptr);
    const MidiPortRef siblingIn = sibling->makeInputPort("Tessaron Controllers In", [](auto&, auto) {});
    const std::vector<MidiEndpoint> siblingSources = sibling->sources();
    ASSERT_EQ(siblingSources.size(), 1u);  // ours are not among them either
    ASSERT_TRUE(sibling->connectSource(siblingIn, siblingSources[0].ref, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(changes.load(), 0);
    EXPECT_EQ(transport->sources().size(), 1u);
    EXPECT_EQ(transport->destinations().size(), 1u);

    {
        JackPeer later("Later", {"out"}, {});
        ASSERT_TRUE(eventually([&] { return changes.load() > 0; }));
        EXPECT_EQ(named(transport->sources(), "Later").size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        changes = 0;
    }
    ASSERT_TRUE(eventually([&] { return changes.load() > 0; }));  // closed
    EXPECT_TRUE(named(transport->sources(), "Later").empty());

    // Closing ends the callbacks: nothing is called once the transport has gone.
    sibling.reset();
    transport.reset();
    changes = 0;
    JackPeer after("After", {"out"}, {});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(changes.load(), 0);
}

TEST_F(JackTransport, ASourceWhoseClientDoesNotRunYetIsConnectedOnceItRuns) {
    JackPeer late("Late", {"out"}, {}, false);
    ASSERT_TRUE(eventually([&] { return named(transport->sources(), "Late").size() == 1; }));
    std::atomic<int> heard{0};
    const MidiPortRef port =
        transport->makeInputPort("Tessaron In", [&](const MidiEventList&, std::int64_t) { ++heard; });
    EXPECT_TRUE(transport->connectSource(port, named(transport->sources(), "Late")[0].ref, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    late.activate();
    ASSERT_TRUE(eventually([&] { return late.connected(0); }));
    late.send(0, {{0xB0, 0x01, 0x01}});
    EXPECT_TRUE(eventually([&] { return heard.load() > 0; }));
}

TEST_F(JackTransport, EachPortOfABridgeIsADeviceOfItsOwn) {
    for (const char* bridge : {"a2j", "Midi-Bridge"}) {
        JackPeer peer(bridge,
                      {"Midi Through [14] (capture): Midi Through Port-0", "LPD8 mk2 [20] (capture): LPD8"},
                      {});
        ASSERT_TRUE(eventually([&] { return transport->sources().size() == 2; })) << bridge;
        const std::vector<MidiEndpoint> sources = transport->sources();
        EXPECT_EQ(sources[0].deviceName, "Midi Through [14] (capture): Midi Through Port-0") << bridge;
        EXPECT_EQ(sources[1].deviceName, "LPD8 mk2 [20] (capture): LPD8") << bridge;
        EXPECT_NE(sources[0].deviceId, sources[1].deviceId) << bridge;
        peer.close();
        ASSERT_TRUE(eventually([&] { return transport->sources().empty(); })) << bridge;
    }
}

TEST_F(JackTransport, SentWordsArriveAsBytes) {
    jacktest::Program dump({"jack_midi_dump", "Dump"});
    ASSERT_TRUE(eventually([&] { return !named(transport->destinations(), "Dump").empty(); }));
    const MidiEndpoint destination = named(transport->destinations(), "Dump")[0];
    const MidiPortRef out = transport->makeOutputPort("Tessaron Out");
    ASSERT_NE(out, 0u);
    // A note on, a control change, and a System Exclusive message from its four words.
    // JACK connects to a client only once it runs: until then nothing is sent.
    const std::vector<std::uint32_t> words{0x20903C64, 0x20B00740, 0x30160020,
                                           0x29020D0E, 0x30310100, 0x00000000};
    ASSERT_TRUE(eventually([&] { return transport->send(out, destination.ref, words); }));
    // Should the first sending fall in a cycle the dump did not read, the same words go once more (the
    // order checks below look at the first of each).
    bool arrived = false;
    for (int tries = 0; tries < 5 && !arrived; ++tries) {
        if (tries > 0) transport->send(out, destination.ref, words);
        arrived = eventually([&] { return dump.output().find("f7") != std::string::npos; }, 2);
    }
    ASSERT_TRUE(arrived) << dump.output();
    const std::string out1 = dump.output();
    const std::size_t note = out1.find("90 3c 64");
    const std::size_t control = out1.find("b0 07 40");
    const std::size_t sysex = out1.find("f0 00 20 29 02 0d 0e 01 f7");
    EXPECT_NE(note, std::string::npos) << out1;
    EXPECT_NE(control, std::string::npos) << out1;
    EXPECT_NE(sysex, std::string::npos) << out1;
    EXPECT_LT(note, control);
    EXPECT_LT(control, sysex);
    // Our client goes before the dump: a client that ends while another still sends to it holds up the
    // test server's synchronous graph for some twenty seconds, and whatever runs on it meanwhile.
    transport.reset();
}

TEST_F(JackTransport, APeerThatCameBackHearsAgainAndWhatWasSentGoesOutBeforeThePortCloses) {
    const auto lights = [] {
        return std::make_unique<JackPeer>("Lights", std::vector<std::string>{},
                                          std::vector<std::string>{"in"});
    };
    const auto destination = [&] {
        std::optional<MidiEndpoint> found;
        EXPECT_TRUE(eventually([&] {
            const std::vector<MidiEndpoint> listed = named(transport->destinations(), "Lights");
            if (!listed.empty()) found = listed[0];
            return found.has_value();
        }));
        return found ? found->ref : MidiEndpointRef{0};
    };
    auto peer = lights();
    const MidiPortRef out = transport->makeOutputPort("Tessaron Out");
    ASSERT_TRUE(transport->send(out, destination(), std::vector<std::uint32_t>{0x20902403}));
    ASSERT_TRUE(eventually([&] { return peer->received(0).size() == 1; }));

    // Gone and back (JACK may hand its port the same reference again): it is connected afresh.
    peer.reset();
    ASSERT_TRUE(eventually([&] { return named(transport->destinations(), "Lights").empty(); }));
    peer = lights();
    ASSERT_TRUE(transport->send(out, destination(), std::vector<std::uint32_t>{0x20902505}));
    ASSERT_TRUE(eventually([&] { return peer->received(0).size() == 1; }));

    // The last words before the port is disposed of still arrive.
    ASSERT_TRUE(transport->send(out, destination(), std::vector<std::uint32_t>{0x20902607, 0x20902700}));
    transport->disposePort(out);
    EXPECT_TRUE(eventually([&] { return peer->received(0).size() == 3; }));
    EXPECT_EQ(peer->received(0),
              (std::vector<Bytes>{{0x90, 0x25, 0x05}, {0x90, 0x26, 0x07}, {0x90, 0x27, 0x00}}));
}

// A JACK client whose cycles take a third of a second while it is told to stall, holding up the test
// server's synchronous graph and with it every change of the graph that its clients read.
class StallingClient {
public:
    StallingClient() {
        jack_status_t status{};
        m_client = jack_client_open(
            "Stall", static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
        EXPECT_NE(m_client, nullptr);
        if (!m_client) return;
        jack_set_process_callback(m_client, process, this);
        EXPECT_EQ(jack_activate(m_client), 0);
    }
    ~StallingClient() {
        if (m_client) jack_client_close(m_client);
    }
    StallingClient(const StallingClient&) = delete;
    StallingClient& operator=(const StallingClient&) = delete;
    std::atomic<bool> stall{false};
    std::atomic<int> stalled{0};  // cycles that stalled

private:
    static int process(jack_nframes_t, void* arg) {
        auto* self = static_cast<StallingClient*>(arg);
        if (self->stall.load()) {
            ++self->stalled;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        return 0;
    }
    jack_client_t* m_client = nullptr;
};

// A controller with two inputs hears words sent to both at once on each, also when JACK is late to show
// the first connection in the graph its clients read: the second destination gets a port of its own and
// does not take the first one's, which JACK does not show as connected yet.
TEST_F(JackTransport, DestinationsSentToAtOnceEachKeepAPortOfTheirOwn) {
    JackPeer pads("Pads", {}, {"in 1", "in 2"});
    std::vector<MidiEndpoint> inputs;
    ASSERT_TRUE(eventually([&] {
        inputs = named(transport->destinations(), "Pads");
        return inputs.size() == 2;
    }));
    const MidiPortRef out = transport->makeOutputPort("Tessaron Out");
    StallingClient stalling;
    stalling.stall = true;
    ASSERT_TRUE(eventually([&] { return stalling.stalled.load() > 0; }));
    const std::vector<std::uint32_t> note{0x20902403};
    for (const MidiEndpoint& input : inputs) ASSERT_TRUE(transport->send(out, input.ref, note));
    stalling.stall = false;
    EXPECT_TRUE(eventually([&] { return pads.received(0).size() == 1 && pads.received(1).size() == 1; }))
        << pads.received(0).size() << " and " << pads.received(1).size() << " notes arrived";
    EXPECT_EQ(pads.received(0), (std::vector<Bytes>{{0x90, 0x24, 0x03}}));
    EXPECT_EQ(pads.received(1), (std::vector<Bytes>{{0x90, 0x24, 0x03}}));
}

}  // namespace
}  // namespace tessaron
