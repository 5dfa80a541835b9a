// The client's thread only parses and adds to the pending batch: one main-queue step per batch, none
// for clock or sensing traffic. Everything else happens on the main thread, without locks.
#include "controllers/midi_input.h"

#include <algorithm>
#include <utility>

#include "platform/core/main_queue.h"

namespace tessaron {

MIDIInput::MIDIInput(const Opener& open) {
    if (!open) return;
    const Weak self = weak();
    client = open([self] {
        // A change of the setup: connect again on the main queue, if the input is still there then.
        MainQueue::shared().post([self] {
            if (MIDIInput* input = self.lock()) input->connectSources();
        });
    });
    if (!client) return;
    port = client->makeInputPort(
        "Tessaron In",
        [self, batch = m_batch](const MidiEventList& list, std::int64_t) { receive(self, batch, list); });
    connectSources();
}

MIDIInput::~MIDIInput() {
    TESSARON_ASSERT_MAIN();
    m_life.reset();  // the receive callback drops what still arrives, queued steps find nothing
    if (client && port != 0) client->disposePort(port);
    client.reset();  // closing ends the client's callbacks
}

void MIDIInput::connectSources() {
    TESSARON_ASSERT_MAIN();
    if (port == 0 || !client) return;
    std::vector<MidiEndpointRef> listed;
    for (const MidiEndpoint& source : client->sources())
        if (source.ref != 0) listed.push_back(source.ref);
    // Only the sources that went are disconnected. A source still listed stays connected (connecting it
    // again only sets its reference): taking its connection down and up again, as the JACK and ALSA
    // graphs do it, would lose what it plays meanwhile each time another device comes or goes.
    for (MidiEndpointRef source : sources)
        if (std::find(listed.begin(), listed.end(), source) == listed.end())
            client->disconnectSource(port, source);
    sources = std::move(listed);
    for (MidiEndpointRef source : sources) client->connectSource(port, source, 0);
}

void MIDIInput::parse(const MidiPacket& packet, std::vector<MIDIMessage>& into) {
    const std::uint32_t count = std::min<std::uint32_t>(packet.wordCount, packet.words.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t word = packet.words[i];
        if (word >> 28 != 0x2) continue;  // MIDI 1.0 channel voice only; the group is not looked at
        const auto channel = static_cast<std::uint8_t>((word >> 16) & 0x0F);
        const auto first = static_cast<std::uint8_t>((word >> 8) & 0x7F);
        const auto second = static_cast<std::uint8_t>(word & 0x7F);
        switch ((word >> 20) & 0x0F) {
            case 0xB:
                into.push_back(MIDIMessage::control(channel, first, second));
                break;
            case 0x9:
                if (second != 0) into.push_back(MIDIMessage::note(channel, first, second));
                break;
            default:
                break;  // note-offs, pressure, program changes, pitch bend
        }
    }
}

void MIDIInput::receive(const Weak& input, const std::shared_ptr<MidiBatch<MIDIMessage>>& batch,
                        const MidiEventList& list) {
    if (input.expired()) return;
    std::vector<MIDIMessage> messages;
    for (const MidiPacket& packet : list.packets) parse(packet, messages);
    if (messages.empty() || !batch->add(0, messages)) return;
    MainQueue::shared().post([input, batch] {
        std::vector<MIDIMessage> pending;
        for (const auto& item : batch->take()) pending.push_back(item.event);
        if (MIDIInput* in = input.lock()) in->deliver(pending);
    });
}

void MIDIInput::deliver(const std::vector<MIDIMessage>& messages) {
    TESSARON_ASSERT_MAIN();
    const Weak self = weak();
    for (const MIDIMessage& message : messages) {
        MIDIInput* input = self.lock();  // the owner's callback may release the input
        if (!input || !input->onMessage) return;
        input->onMessage(message);
    }
}

}  // namespace tessaron
