// A MIDI system of the tests' own, for what no server here gives: endpoints whose properties cannot be
// read, offline endpoints, refused clients and ports. It hands out one client at a time through
// opener(), records what the client connects, sends and disposes of, and plays words into its input
// port as the client's thread would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/midi/midi_transport.h"

namespace tessaron::testkit {

class FakeMidi {
public:
    struct Sent {
        MidiPortRef port = 0;
        MidiEndpointRef destination = 0;
        std::vector<std::uint32_t> words;
    };

    FakeMidi() = default;
    FakeMidi(const FakeMidi&) = delete;
    FakeMidi& operator=(const FakeMidi&) = delete;

    // What the system lists; change freely, then call changed().
    std::vector<MidiEndpoint> sources;
    std::vector<MidiEndpoint> destinations;
    // Refusals.
    bool refuseClient = false;
    bool refuseInput = false;
    bool refuseOutput = false;

    // Records.
    int opens = 0;                                      // clients handed out
    int listings = 0;                                   // calls of sources()
    std::vector<std::string> portNames;                 // ports made, in order
    std::map<MidiEndpointRef, std::int64_t> connected;  // source → connection reference, while connected
    std::vector<Sent> sent;
    std::vector<MidiPortRef> disposed;

    // Opens a client on this system (none when refused). The system must outlive it.
    std::function<std::unique_ptr<MidiTransport>(std::function<void()> onSetupChanged)> opener();
    // Whether a client is open now.
    bool open() const { return m_client != nullptr; }
    // Calls the open client's setup-changed callback.
    void changed();
    // Hands `words` as one packet to the input port, under the connection reference `connection`, as
    // the client's thread would; nothing without an input port.
    void play(std::int64_t connection, const std::vector<std::uint32_t>& words);

private:
    class Client;
    friend class Client;
    Client* m_client = nullptr;
};

// An endpoint with every property readable: device `name` of id `device`, endpoint id `endpoint`.
MidiEndpoint fakeEndpoint(MidiEndpointRef ref, const std::string& name, std::int32_t device,
                          std::int32_t endpoint);

}  // namespace tessaron::testkit
