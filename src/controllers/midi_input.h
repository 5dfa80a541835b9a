// The MIDI input of learned links: a MIDI client of its own ("Tessaron") whose input port ("Tessaron In")
// listens to every source the system lists, inter-application buses ("Midi Through") included, and is
// connected again after every change of the setup. Of what arrives it keeps note-ons and control
// changes, as MIDIMessage values, and hands them one by one to `onMessage` on the main queue (a control
// turned many times while the main thread was busy gives its latest value once; see MidiBatch). It is
// independent of the controller watch: the two share no client, port or state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controllers/midi_batch.h"
#include "controllers/midi_message.h"
#include "platform/midi/midi_transport.h"

namespace tessaron {

class MIDIInput {
public:
    // Opens a MIDI client with the given setup-changed callback; none when the system refuses.
    using Opener = std::function<std::unique_ptr<MidiTransport>(std::function<void()> onSetupChanged)>;

    // A handle that does not keep the input alive: the receive callback and queued steps hold one, and
    // do nothing once the input is gone. lock() on the main thread only.
    class Weak {
    public:
        MIDIInput* lock() const { return m_life.expired() ? nullptr : m_input; }
        bool expired() const { return m_life.expired(); }  // any thread

    private:
        friend class MIDIInput;
        Weak(MIDIInput* input, std::weak_ptr<void> life) : m_input(input), m_life(std::move(life)) {}
        MIDIInput* m_input;
        std::weak_ptr<void> m_life;
    };

    // Makes the client through `open` (none: no client), its input port, and connects every source.
    // Never fails from the caller's side: without a client or a port the input simply never calls
    // `onMessage`. Main thread.
    explicit MIDIInput(const Opener& open);
    // Releasing ends the input: the port goes, then the client (whose callbacks end first). Steps still
    // queued find the input gone and do nothing. Main thread.
    ~MIDIInput();
    MIDIInput(const MIDIInput&) = delete;
    MIDIInput& operator=(const MIDIInput&) = delete;

    Weak weak() const { return Weak(const_cast<MIDIInput*>(this), m_life); }

    // Called on the main queue for each message, in the order received. Set by the owner; main thread.
    std::function<void(const MIDIMessage&)> onMessage;
    // The client; none when the system refused it.
    std::unique_ptr<MidiTransport> client;
    // The input port; 0 until made.
    MidiPortRef port = 0;
    // The sources connected to the port now, in the order the system lists them.
    std::vector<MidiEndpointRef> sources;

    // Drops every connection, then connects every source the system lists now. Nothing without a port.
    // Main thread.
    void connectSources();
    // Appends the messages of one packet's words (the first 64 at most) to `into`: control changes, and
    // note-ons of velocity 1…127, of any group. Any thread.
    static void parse(const MidiPacket& packet, std::vector<MIDIMessage>& into);
    // Calls `onMessage` with each message in order while the input exists. Main thread.
    void deliver(const std::vector<MIDIMessage>& messages);

private:
    // On the client's thread: the messages of one event list, added to the pending batch; the first
    // addition to an empty batch posts the one main-queue step that delivers it.
    static void receive(const Weak& input, const std::shared_ptr<MidiBatch<MIDIMessage>>& batch,
                        const MidiEventList& list);

    std::shared_ptr<void> m_life = std::make_shared<int>(0);  // expires with the input (see Weak)
    std::shared_ptr<MidiBatch<MIDIMessage>> m_batch = std::make_shared<MidiBatch<MIDIMessage>>();
};

}  // namespace tessaron
