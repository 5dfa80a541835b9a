// Opening, closing and scanning. The client is opened only by start, so a watch that is made but never
// started (the controllers pane closed, Live mode off) costs no MIDI client. A source is connected once
// and stays connected while it is listed: connecting it again at every scan would cost what it plays
// meanwhile each time another device comes or goes.
#include "controllers/controller_watch.h"

#include <algorithm>
#include <utility>

#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

// The device an endpoint belongs to stands for it when the system names one; else the endpoint itself.
bool hasDevice(const MidiEndpoint& e) { return e.deviceName.has_value() || e.deviceId.has_value(); }

std::optional<std::int32_t> ownerId(const MidiEndpoint& e) {
    return hasDevice(e) ? e.deviceId : e.endpointId;
}

// Endpoints that are not controllers: ALSA's through port (and its JACK bridge's copies), and Tessaron's
// own clients in this or another process.
bool passedOver(const std::string& name) {
    return name.starts_with("Midi Through") || name.find("Tessaron") != std::string::npos;
}

}  // namespace

ControllerWatch::ControllerWatch(Opener open) : m_open(std::move(open)) {}

ControllerWatch::~ControllerWatch() {
    stop();
    m_life.reset();
}

void ControllerWatch::start() {
    TESSARON_ASSERT_MAIN();
    if (client) return;
    if (!m_open) return;
    const Weak self = weak();
    client = m_open([self] {
        // The setup changed (the client's thread): scan on the main queue, if the watch is still there.
        if (self.expired()) return;
        MainQueue::shared().post([self] {
            if (ControllerWatch* watch = self.lock()) watch->rescan();
        });
    });
    if (!client) return;
    port = client->makeInputPort("Tessaron Controllers In",
                                 [self, batch = m_batch](const MidiEventList& list, std::int64_t connection) {
                                     received(self, batch, list, connection);
                                 });
    outPort = client->makeOutputPort("Tessaron Controllers Out");
    rescan();
}

void ControllerWatch::stop() {
    TESSARON_ASSERT_MAIN();
    if (client && port != 0) client->disposePort(port);
    port = 0;
    if (client && outPort != 0) client->disposePort(outPort);
    outPort = 0;
    destinations.clear();
    client.reset();  // closing ends the client's callbacks; disposing of the port ended the connections
    owners.clear();
    sources.clear();
    held.set({});
    struck.set({});
}

void ControllerWatch::rescan() {
    TESSARON_ASSERT_MAIN();
    if (port == 0 || !client) return;
    owners.clear();
    std::vector<MIDIController> found;
    std::set<MidiEndpointRef> now;
    const std::vector<MidiEndpoint> listed = client->sources();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const MidiEndpoint& e = listed[i];
        if (e.ref == 0 || e.offline.value_or(false)) continue;
        const std::string name = e.deviceName     ? *e.deviceName
                                 : e.endpointName ? *e.endpointName
                                                  : std::string("MIDI controller");
        if (passedOver(name)) continue;
        const std::int32_t id = ownerId(e).value_or(static_cast<std::int32_t>(i + 1));
        if (std::none_of(found.begin(), found.end(), [id](const MIDIController& c) { return c.id == id; }))
            found.push_back({id, name, e.maker.value_or("")});
        // The connection reference: the endpoint's own id, else its reference taken as a signed number.
        const std::int64_t connection = e.endpointId ? *e.endpointId : static_cast<std::int32_t>(e.ref);
        owners[connection] = id;
        now.insert(e.ref);
        if (!sources.contains(e.ref)) client->connectSource(port, e.ref, connection);
    }
    for (MidiEndpointRef source : sources)
        if (!now.contains(source)) client->disconnectSource(port, source);
    sources = std::move(now);

    std::map<std::int32_t, std::vector<MidiEndpointRef>> lit;
    for (const MidiEndpoint& e : client->destinations()) {
        if (e.ref == 0 || e.offline.value_or(false)) continue;
        if (const std::optional<std::int32_t> id = ownerId(e)) lit[*id].push_back(e.ref);
    }
    destinations = std::move(lit);

    // Notes still held on a controller that has gone are released, so that what they hold lets go.
    const Weak self = weak();
    std::vector<std::int32_t> gone;
    for (const auto& [id, notes] : held.get())
        if (id != ownController &&
            std::none_of(found.begin(), found.end(), [id](const MIDIController& c) { return c.id == id; }))
            gone.push_back(id);
    for (std::int32_t id : gone) {
        const auto entry = held.get().find(id);
        if (entry == held.get().end()) continue;
        const std::map<std::uint8_t, double> notes = entry->second;
        for (const auto& [note, level] : notes) {
            if (onEvent) onEvent(id, MIDIControlKey::note(note), false, 0);
            if (!self.lock()) return;  // the callback released the watch
        }
        auto next = held.get();
        next.erase(id);
        held.set(std::move(next));
    }

    controllers.set(std::move(found));
    if (const std::optional<std::int32_t> touched = lastTouched.get()) {
        const std::vector<MIDIController>& list = controllers.get();
        if (std::none_of(list.begin(), list.end(), [&](const MIDIController& c) { return c.id == *touched; }))
            lastTouched.set(std::nullopt);
    }
}

}  // namespace tessaron
