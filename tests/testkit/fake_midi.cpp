/*
 * Plays the part of a MIDI system in memory. opener() makes a client that reads its lists and
 * refusals from the FakeMidi and writes its records there, so a test can still read them after the
 * client is gone. In the other direction changed() and play() go through m_client to the callbacks
 * the client was given. The client sets that pointer when made and clears it when destroyed, so
 * with none open both calls do nothing.
 */
#include "testkit/fake_midi.h"

#include <algorithm>

namespace tessaron::testkit {

class FakeMidi::Client final : public MidiTransport {
public:
    Client(FakeMidi& system, std::function<void()> onSetupChanged)
        : m_system(system), m_onSetupChanged(std::move(onSetupChanged)) {
        m_system.m_client = this;
    }
    // Clears the pointer whichever client it holds, so one client must be gone before the next is
    // opened.
    ~Client() override { m_system.m_client = nullptr; }

    std::string backEnd() const override { return "fake"; }
    std::vector<MidiEndpoint> sources() override {
        ++m_system.listings;
        return m_system.sources;
    }
    std::vector<MidiEndpoint> destinations() override { return m_system.destinations; }
    MidiPortRef makeInputPort(const std::string& name, Receive receive) override {
        // A refusal returns before anything is recorded, so portNames lists only ports that were
        // made.
        if (m_system.refuseInput) return 0;
        m_system.portNames.push_back(name);
        m_input = m_next++;
        m_receive = std::move(receive);
        return m_input;
    }
    bool connectSource(MidiPortRef port, MidiEndpointRef source, std::int64_t connection) override {
        // Port 0 is turned away by itself, because m_input is also 0 while there is no input port.
        if (port != m_input || port == 0) return false;
        const auto& listed = m_system.sources;
        if (std::none_of(listed.begin(), listed.end(),
                         [&](const MidiEndpoint& e) { return e.ref == source; }))
            return false;
        // Connecting a source again replaces its connection reference.
        m_system.connected[source] = connection;
        return true;
    }
    bool disconnectSource(MidiPortRef port, MidiEndpointRef source) override {
        return port == m_input && m_system.connected.erase(source) > 0;
    }
    MidiPortRef makeOutputPort(const std::string& name) override {
        if (m_system.refuseOutput) return 0;
        m_system.portNames.push_back(name);
        m_output = m_next++;
        return m_output;
    }
    bool send(MidiPortRef port, MidiEndpointRef destination, std::span<const std::uint32_t> words) override {
        if (port == 0 || port != m_output) return false;
        // The words are copied, since a span only borrows the caller's memory.
        m_system.sent.push_back({port, destination, {words.begin(), words.end()}});
        return true;
    }
    void disposePort(MidiPortRef port) override {
        // Every request is recorded, even for a port this client does not hold.
        m_system.disposed.push_back(port);
        if (port == m_input) {
            m_input = 0;
            // Without the callback and the connections, later calls of play() deliver nothing.
            m_receive = nullptr;
            m_system.connected.clear();
        }
        if (port == m_output) m_output = 0;
    }

    void changed() {
        if (m_onSetupChanged) m_onSetupChanged();
    }
    void play(std::int64_t connection, const std::vector<std::uint32_t>& words) {
        if (!m_receive) return;
        MidiEventList list;
        list.packets.emplace_back();
        MidiPacket& packet = list.packets.back();
        // Words beyond the packet's capacity are dropped, so the copy cannot run past its end.
        packet.wordCount = static_cast<std::uint32_t>(std::min(words.size(), packet.words.size()));
        std::copy_n(words.begin(), packet.wordCount, packet.words.begin());
        m_receive(list, connection);
    }

private:
    FakeMidi& m_system;
    std::function<void()> m_onSetupChanged;
    // Input and output ports draw on one counter, so their references never coincide; it starts at
    // 1 because 0 stands for no port.
    MidiPortRef m_next = 1;
    MidiPortRef m_input = 0;
    MidiPortRef m_output = 0;
    Receive m_receive;
};

std::function<std::unique_ptr<MidiTransport>(std::function<void()>)> FakeMidi::opener() {
    return [this](std::function<void()> onSetupChanged) -> std::unique_ptr<MidiTransport> {
        // Read at each call, not when opener() is called, so a test can refuse one attempt and
        // allow the next. A refused attempt is not counted in opens.
        if (refuseClient) return nullptr;
        ++opens;
        return std::make_unique<Client>(*this, std::move(onSetupChanged));
    };
}

void FakeMidi::changed() {
    if (m_client) m_client->changed();
}

void FakeMidi::play(std::int64_t connection, const std::vector<std::uint32_t>& words) {
    if (m_client) m_client->play(connection, words);
}

MidiEndpoint fakeEndpoint(MidiEndpointRef ref, const std::string& name, std::int32_t device,
                          std::int32_t endpoint) {
    MidiEndpoint e;
    e.ref = ref;
    e.deviceName = name;
    e.endpointName = name + " port";
    e.deviceId = device;
    e.endpointId = endpoint;
    e.offline = false;
    return e;
}

}  // namespace tessaron::testkit
