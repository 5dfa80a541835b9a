// One client of the system's MIDI: the endpoints it can see, its own input and output ports, and what
// it receives and sends. Two back ends stand behind it: the ALSA sequencer (desktops) and JACK MIDI
// (where a JACK server runs). An input port hears the sources connected to it, each under a reference
// value of the caller's choosing; an output port sends to one destination at a time. The client's own
// ports, and those of every other client this process opened, are never listed, and making them is no
// change of the setup: what Tessaron sends never comes back to it as a source.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessaron {

using MidiEndpointRef = std::uint32_t;  // a source or destination of the system; 0 is none
using MidiPortRef = std::uint32_t;      // one of the client's own ports; 0 is none

// A source or destination as the system describes it. Each property is none when it cannot be read.
struct MidiEndpoint {
    MidiEndpointRef ref = 0;
    std::optional<std::string> deviceName;    // the device (ALSA client, JACK client) it belongs to
    std::optional<std::string> endpointName;  // the endpoint's own name (ALSA port, JACK port)
    std::optional<std::string> maker;         // the device's manufacturer
    std::optional<std::int32_t> deviceId;     // stable for the run, positive
    std::optional<std::int32_t> endpointId;   // stable for the run, positive
    std::optional<bool> offline;
    friend bool operator==(const MidiEndpoint&, const MidiEndpoint&) = default;
};

// Events of one source that arrived together, as MIDI 1.0 Universal MIDI Packet words.
struct MidiPacket {
    double time = 0;              // host seconds when the back end read it
    std::uint32_t wordCount = 0;  // words in use; a packet holds at most 64
    std::array<std::uint32_t, 64> words{};
};
struct MidiEventList {
    std::vector<MidiPacket> packets;
};

// Appends `words` (whole messages) to `list`, starting a new packet when the last one is full. Words of
// one message never straddle two packets.
void appendWords(MidiEventList& list, std::span<const std::uint32_t> words, double time);

class MidiTransport {
public:
    // What an input port hears: one source's events of one JACK cycle or ALSA wake-up, with the
    // reference value the source was connected under. Called on the back end's own thread (never JACK's
    // process thread), one list at a time, in the order received.
    using Receive = std::function<void(const MidiEventList& list, std::int64_t connection)>;

    // Closing ends the callbacks first: once the destructor returns, neither the receive nor the
    // setup-changed callback runs again. Main thread.
    virtual ~MidiTransport() = default;

    // "alsa" or "jack".
    virtual std::string backEnd() const = 0;
    // The sources (endpoints that send) and destinations (endpoints that receive) the system lists now,
    // in its order. Main thread.
    virtual std::vector<MidiEndpoint> sources() = 0;
    virtual std::vector<MidiEndpoint> destinations() = 0;

    // Makes an input port whose events go to `receive`; 0 when the system refuses. Main thread.
    virtual MidiPortRef makeInputPort(const std::string& name, Receive receive) = 0;
    // Connects a source to an input port under a reference value, or disconnects it; false when the
    // system refuses (unknown port or source, a source that has gone). Main thread.
    virtual bool connectSource(MidiPortRef port, MidiEndpointRef source, std::int64_t connection) = 0;
    virtual bool disconnectSource(MidiPortRef port, MidiEndpointRef source) = 0;

    // Makes an output port; 0 when the system refuses. Main thread.
    virtual MidiPortRef makeOutputPort(const std::string& name) = 0;
    // Sends MIDI 1.0 UMP words from an output port to one destination, as MIDI 1.0 bytes (System
    // Exclusive packets joined into one message). False when nothing could be sent. Main thread.
    virtual bool send(MidiPortRef port, MidiEndpointRef destination,
                      std::span<const std::uint32_t> words) = 0;

    // Ends an input or output port and its connections; what was sent through an output port goes out
    // first (JACK waits at most a quarter of a second for it). Main thread.
    virtual void disposePort(MidiPortRef port) = 0;
};

// Opens a client named `name`: the ALSA sequencer, or when that cannot open, JACK if a server answers
// (never starting one). The environment variable TESSARON_MIDI=alsa or TESSARON_MIDI=jack allows only
// that back end. None when nothing opens. `onSetupChanged` is called on the back end's own thread
// whenever other clients' endpoints come, go or change. Main thread.
std::unique_ptr<MidiTransport> openMidiTransport(const std::string& name,
                                                 std::function<void()> onSetupChanged);

}  // namespace tessaron
