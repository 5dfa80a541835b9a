// The JACK back end. A device is a JACK client and an endpoint one of its MIDI ports (each port of the
// bridges "a2j" and "Midi-Bridge" is a device of its own); ids are numbers given to client and port
// UUIDs on first sight. JACK mixes every connection of a port into one stream, so each connected source
// gets an input port of its own ("Tessaron In 1", "Tessaron In 2", …) and each destination an output
// port connected to it alone: that is how a source's events keep their reference, and how a message
// reaches one destination only.
//
// The process callback runs on JACK's real-time thread: it only copies bytes between the ports and
// lock-free ring buffers (into one inbox, out of one outbox per output port), and posts a semaphore.
// Our own reader thread turns the inbox into event lists and calls the receivers, and it passes on the
// setup changes that JACK's notification thread notes. Ports are never unregistered while the client
// runs (the process thread may be reading them): a port no longer used waits, disconnected, for reuse.
//
// A client's ports are listed (and announced) before the client is activated, and JACK refuses to connect
// to a client that is not active yet: such a connection is kept pending, and the reader thread tries it
// again every few milliseconds for a while.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <jack/uuid.h>
#include <pthread.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/midi/midi_back_ends.h"
#include "platform/midi/ump_words.h"

namespace tessaron {

namespace {

constexpr std::uint32_t kInSlots = 128;          // connected sources at most, over all input ports
constexpr std::uint32_t kOutSlots = 64;          // destinations at most, over all output ports
constexpr std::size_t kInboxBytes = 1 << 18;     // 256 KiB: several cycles of dense traffic
constexpr std::size_t kOutboxBytes = 1 << 14;    // per output port
constexpr std::size_t kRecordScratch = 1 << 16;  // one source's bytes of one cycle, at most
constexpr int kConnectTries = 250;               // 5 s of waiting for a client to run
constexpr long kRetryNanoseconds = 20'000'000;   // between tries

constexpr std::chrono::milliseconds kFlushWait{250};  // the longest wait for sent messages on closing
// Cycles a new connection's outbox waits at most for the connection to be in the graph (seconds on a
// busy server): what a port writes before then reaches no one.
constexpr std::uint64_t kConnectHoldCycles = 2000;

// A record in the inbox: one source's events of one cycle.
struct RecordHeader {
    std::uint32_t slot;
    std::uint32_t generation;  // the slot's connection when the bytes were read
    std::uint32_t bytes;       // what follows: EventHeader + data, repeated
};
struct EventHeader {
    std::uint32_t frame;  // offset in the cycle
    std::uint32_t size;
};

void quiet(const char*) {}

std::string clientOf(const std::string& portName) { return portName.substr(0, portName.find(':')); }

class JackMidi final : public MidiTransport {
public:
    static std::unique_ptr<MidiTransport> open(const std::string& name, std::function<void()> onSetupChanged);
    ~JackMidi() override;

    std::string backEnd() const override { return "jack"; }
    std::vector<MidiEndpoint> sources() override { return endpoints(JackPortIsOutput); }
    std::vector<MidiEndpoint> destinations() override { return endpoints(JackPortIsInput); }
    MidiPortRef makeInputPort(const std::string& name, Receive receive) override;
    bool connectSource(MidiPortRef port, MidiEndpointRef source, std::int64_t connection) override;
    bool disconnectSource(MidiPortRef port, MidiEndpointRef source) override;
    MidiPortRef makeOutputPort(const std::string& name) override;
    bool send(MidiPortRef port, MidiEndpointRef destination, std::span<const std::uint32_t> words) override;
    void disposePort(MidiPortRef port) override;

private:
    struct Port {  // one of the caller's ports; JACK ports are made for it as sources and destinations come
        std::string name;
        bool input = true;
        std::shared_ptr<Receive> receive;
        int named = 0;  // JACK ports named after it so far
    };
    struct InSlot {
        std::atomic<jack_port_t*> port{nullptr};   // published once registered; read by the process thread
        std::atomic<std::uint32_t> generation{0};  // moves on at every connection and disconnection
        // Under m_lock:
        MidiPortRef owner = 0;
        MidiEndpointRef source = 0;  // 0: free
        std::string sourceName;
        std::int64_t connection = 0;
        int tries = 0;  // > 0: the connection waits for the source's client to run
    };
    struct OutSlot {
        std::atomic<jack_port_t*> port{nullptr};
        jack_ringbuffer_t* outbox = nullptr;  // main thread writes, process thread reads
        // JACK takes a new connection into its graph at a cycle's start: the outbox waits till this cycle,
        // and then, till holdUntil, for the port to be connected in the graph the cycle runs.
        std::atomic<std::uint64_t> readyCycle{0};
        std::atomic<std::uint64_t> holdUntil{0};
        // Moves on when the slot takes another destination: messages written for the last one are dropped.
        std::atomic<std::uint32_t> generation{0};
        // Under m_lock:
        MidiPortRef owner = 0;
        MidiEndpointRef destination = 0;  // 0: free
        std::string destinationName;
    };

    JackMidi() = default;
    std::vector<MidiEndpoint> endpoints(unsigned long direction);
    std::int32_t numberFor(jack_uuid_t uuid);  // under m_lock
    std::optional<std::string> nameOf(MidiEndpointRef ref);
    jack_port_t* registerPort(const std::string& shortName, bool input);
    void nameSlotPort(jack_port_t* port, Port& owner);

    static int process(jack_nframes_t frames, void* self);
    static void clientRegistered(const char* name, int registered, void* self);
    static void portRegistered(jack_port_id_t id, int registered, void* self);
    static void portRenamed(jack_port_id_t id, const char* oldName, const char* newName, void* self);
    static void serverGone(void* self);
    void setupChanged();
    void readLoop();
    void retryConnections();
    void deliver(const RecordHeader& header, const std::uint8_t* data);

    jack_client_t* m_client = nullptr;
    std::string m_name;  // the name JACK gave the client
    std::function<void()> m_onSetupChanged;

    std::mutex m_lock;  // bookkeeping of ports and slots; never held around a callback
    std::map<MidiPortRef, Port> m_ports;
    MidiPortRef m_nextPort = 1;
    std::map<jack_uuid_t, std::int32_t> m_numbers;      // client and port UUIDs → ids
    std::map<MidiEndpointRef, std::string> m_refNames;  // endpoints listed so far → their full names
    InSlot m_in[kInSlots];
    OutSlot m_out[kOutSlots];
    std::atomic<std::uint32_t> m_inCount{0};  // slots that have ever had a port, published after it
    std::atomic<std::uint32_t> m_outCount{0};
    std::atomic<std::uint64_t> m_cycle{0};  // process cycles run so far
    std::mutex m_sendLock;                  // one writer at a time per outbox

    // Process thread only.
    jack_ringbuffer_t* m_inbox = nullptr;
    std::vector<std::uint8_t> m_scratch;

    // Reader thread only.
    MidiBytesToWords m_converters[kInSlots];
    std::uint32_t m_converterGeneration[kInSlots] = {};

    sem_t m_wake{};
    bool m_semReady = false;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_changed{false};
    std::atomic<bool> m_dead{false};     // the server went away
    std::atomic<bool> m_pending{false};  // a connection waits (see InSlot::tries)
    std::thread m_reader;
};

std::unique_ptr<MidiTransport> JackMidi::open(const std::string& name, std::function<void()> onSetupChanged) {
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        // A desktop without JACK is the usual case: libjack's complaints about a missing server are noise.
        jack_set_error_function(quiet);
        jack_set_info_function(quiet);
    });
    ownMidiClients::addJack(name);  // before opening, so that our siblings never see us come
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client) {
        ownMidiClients::removeJack(name);
        return nullptr;
    }
    std::unique_ptr<JackMidi> self(new JackMidi());
    self->m_client = client;
    self->m_name = jack_get_client_name(client);
    if (self->m_name != name) {
        ownMidiClients::addJack(self->m_name);
        ownMidiClients::removeJack(name);
    }
    self->m_onSetupChanged = std::move(onSetupChanged);
    self->m_inbox = jack_ringbuffer_create(kInboxBytes);
    self->m_scratch.resize(kRecordScratch);
    self->m_semReady = sem_init(&self->m_wake, 0, 0) == 0;
    if (!self->m_inbox || !self->m_semReady) return nullptr;

    JackMidi* me = self.get();
    jack_set_process_callback(client, process, me);
    jack_set_client_registration_callback(client, clientRegistered, me);
    jack_set_port_registration_callback(client, portRegistered, me);
    jack_set_port_rename_callback(client, portRenamed, me);
    jack_on_shutdown(client, serverGone, me);
    me->m_reader = std::thread([me] { me->readLoop(); });
    if (jack_activate(client) != 0) return nullptr;  // the destructor stops the thread and closes
    return self;
}

JackMidi::~JackMidi() {
    m_closing.store(true);
    if (m_client && !m_dead.load()) jack_deactivate(m_client);
    if (m_reader.joinable()) {
        m_stop.store(true);
        sem_post(&m_wake);
        m_reader.join();
    }
    if (m_client) jack_client_close(m_client);  // ends the notification thread too
    ownMidiClients::removeJack(m_name);
    if (m_inbox) jack_ringbuffer_free(m_inbox);
    for (OutSlot& slot : m_out)
        if (slot.outbox) jack_ringbuffer_free(slot.outbox);
    if (m_semReady) sem_destroy(&m_wake);
}

// ---- Listing -----------------------------------------------------------------------------------------

std::int32_t JackMidi::numberFor(jack_uuid_t uuid) {
    auto [at, added] = m_numbers.try_emplace(uuid, static_cast<std::int32_t>(m_numbers.size() + 1));
    return at->second;
}

std::vector<MidiEndpoint> JackMidi::endpoints(unsigned long direction) {
    std::vector<MidiEndpoint> found;
    if (m_dead.load()) return found;
    const char** names = jack_get_ports(m_client, nullptr, JACK_DEFAULT_MIDI_TYPE, direction);
    if (!names) return found;
    std::map<std::string, std::optional<jack_uuid_t>> clients;  // client name → its UUID, asked once
    for (const char** name = names; *name; ++name) {
        jack_port_t* port = jack_port_by_name(m_client, *name);
        if (!port || jack_port_is_mine(m_client, port)) continue;
        const std::string full = *name;
        const std::string client = clientOf(full);
        if (client == m_name || ownMidiClients::isJack(client)) continue;
        auto known = clients.find(client);
        if (known == clients.end()) {
            std::optional<jack_uuid_t> uuid;
            if (char* text = jack_get_uuid_for_client_name(m_client, client.c_str())) {
                jack_uuid_t parsed{};
                if (jack_uuid_parse(text, &parsed) == 0) uuid = parsed;
                jack_free(text);
            }
            known = clients.emplace(client, uuid).first;
        }
        MidiEndpoint e;
        const char* shortName = jack_port_short_name(port);
        e.endpointName = shortName ? std::string(shortName) : full;
        e.offline = false;  // a listed port is there
        std::lock_guard<std::mutex> hold(m_lock);
        const std::int32_t portNumber = numberFor(jack_port_uuid(port));
        e.ref = static_cast<MidiEndpointRef>(portNumber);
        e.endpointId = portNumber;
        if (isJackMidiBridge(client)) {
            e.deviceName = e.endpointName;
            e.deviceId = portNumber;
        } else {
            e.deviceName = client;
            if (known->second) e.deviceId = numberFor(*known->second);
        }
        m_refNames[e.ref] = full;
        found.push_back(std::move(e));
    }
    jack_free(names);
    return found;
}

std::optional<std::string> JackMidi::nameOf(MidiEndpointRef ref) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto at = m_refNames.find(ref);
    if (at == m_refNames.end()) return std::nullopt;
    return at->second;
}

// ---- Ports -------------------------------------------------------------------------------------------

MidiPortRef JackMidi::makeInputPort(const std::string& name, Receive receive) {
    std::lock_guard<std::mutex> hold(m_lock);
    const MidiPortRef ref = m_nextPort++;
    m_ports[ref] = Port{name, true, std::make_shared<Receive>(std::move(receive)), 0};
    return ref;
}

MidiPortRef JackMidi::makeOutputPort(const std::string& name) {
    std::lock_guard<std::mutex> hold(m_lock);
    const MidiPortRef ref = m_nextPort++;
    m_ports[ref] = Port{name, false, nullptr, 0};
    return ref;
}

jack_port_t* JackMidi::registerPort(const std::string& shortName, bool input) {
    if (m_dead.load()) return nullptr;
    return jack_port_register(m_client, shortName.c_str(), JACK_DEFAULT_MIDI_TYPE,
                              input ? JackPortIsInput : JackPortIsOutput, 0);
}

// Gives a JACK port taken for `owner` the owner's next number; m_lock held.
void JackMidi::nameSlotPort(jack_port_t* port, Port& owner) {
    const std::string wanted = owner.name + " " + std::to_string(++owner.named);
    const char* present = jack_port_short_name(port);
    if (!present || wanted != present) jack_port_rename(m_client, port, wanted.c_str());
}

bool JackMidi::connectSource(MidiPortRef portRef, MidiEndpointRef source, std::int64_t connection) {
    const std::optional<std::string> sourceName = nameOf(source);
    if (!sourceName) return false;
    std::uint32_t index = kInSlots;
    jack_port_t* port = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto owner = m_ports.find(portRef);
        if (owner == m_ports.end() || !owner->second.input) return false;
        const std::uint32_t used = m_inCount.load();
        for (std::uint32_t i = 0; i < used; ++i) {  // already connected: only the reference changes
            if (m_in[i].owner == portRef && m_in[i].source == source) {
                m_in[i].connection = connection;
                return true;
            }
        }
        for (std::uint32_t i = 0; i < used && index == kInSlots; ++i)
            if (m_in[i].source == 0 && (m_in[i].owner == portRef || m_in[i].owner == 0)) index = i;
        if (index == kInSlots && used < kInSlots) {
            Port& p = owner->second;
            port = registerPort(p.name + " " + std::to_string(p.named + 1), true);
            if (!port) return false;
            ++p.named;
            index = used;
            m_in[index].port.store(port, std::memory_order_release);
            m_inCount.store(used + 1, std::memory_order_release);
        } else if (index == kInSlots) {
            return false;
        } else {
            port = m_in[index].port.load();
            if (m_in[index].owner != portRef) nameSlotPort(port, owner->second);
        }
        InSlot& slot = m_in[index];
        slot.owner = portRef;
        slot.source = source;
        slot.sourceName = *sourceName;
        slot.connection = connection;
        slot.tries = 0;
        slot.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    const int result = jack_connect(m_client, sourceName->c_str(), jack_port_name(port));
    if (result == 0 || result == EEXIST) return true;
    const bool there = jack_port_by_name(m_client, sourceName->c_str()) != nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    if (there) {  // its client is not running yet
        m_in[index].tries = kConnectTries;
        m_pending.store(true);
        sem_post(&m_wake);
        return true;
    }
    m_in[index].source = 0;
    m_in[index].generation.fetch_add(1, std::memory_order_acq_rel);
    return false;
}

void JackMidi::retryConnections() {
    struct Try {
        std::uint32_t slot;
        std::uint32_t generation;
        std::string source;
        jack_port_t* port;
    };
    std::vector<Try> tries;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (std::uint32_t i = 0; i < m_inCount.load(); ++i) {
            InSlot& slot = m_in[i];
            if (slot.source == 0 || slot.tries <= 0) continue;
            --slot.tries;
            tries.push_back({i, slot.generation.load(), slot.sourceName, slot.port.load()});
        }
        m_pending.store(!tries.empty());
    }
    for (const Try& t : tries) {
        const int result = jack_connect(m_client, t.source.c_str(), jack_port_name(t.port));
        if (result != 0 && result != EEXIST) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        InSlot& slot = m_in[t.slot];
        if (slot.generation.load() == t.generation) {
            slot.tries = 0;
        } else {  // disconnected or given to another source meanwhile
            jack_disconnect(m_client, t.source.c_str(), jack_port_name(t.port));
        }
    }
}

bool JackMidi::disconnectSource(MidiPortRef portRef, MidiEndpointRef source) {
    std::string sourceName;
    jack_port_t* port = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const std::uint32_t used = m_inCount.load();
        for (std::uint32_t i = 0; i < used && !port; ++i) {
            InSlot& slot = m_in[i];
            if (slot.owner != portRef || slot.source != source) continue;
            slot.source = 0;
            slot.tries = 0;
            slot.generation.fetch_add(1, std::memory_order_acq_rel);  // bytes still under way are dropped
            sourceName = slot.sourceName;
            port = slot.port.load();
        }
    }
    if (!port) return false;
    return jack_disconnect(m_client, sourceName.c_str(), jack_port_name(port)) == 0;
}

bool JackMidi::send(MidiPortRef portRef, MidiEndpointRef destination, std::span<const std::uint32_t> words) {
    const std::optional<std::string> destinationName = nameOf(destination);
    if (!destinationName || m_dead.load()) return false;
    std::uint32_t index = kOutSlots;
    bool connect = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto owner = m_ports.find(portRef);
        if (owner == m_ports.end() || owner->second.input) return false;
        const std::uint32_t used = m_outCount.load();
        for (std::uint32_t i = 0; i < used && index == kOutSlots; ++i)
            if (m_out[i].owner == portRef && m_out[i].destination == destination) index = i;
        // A port of a client that went and came back can come back under the same reference (JACK
        // numbers ports by their place in its table): its connection went with the old client.
        const bool connected = index != kOutSlots && jack_port_connected(m_out[index].port.load()) > 0;
        // A destination that has gone leaves its port free for the next one. A connection just made is
        // not gone: JACK shows it in the graph its clients read only from a later cycle on, and till
        // then (the hold) the port is not connected there.
        const std::uint64_t cycle = m_cycle.load();
        for (std::uint32_t i = 0; i < used && index == kOutSlots; ++i) {
            OutSlot& slot = m_out[i];
            if (slot.destination == 0 || (cycle >= slot.holdUntil.load(std::memory_order_acquire) &&
                                          jack_port_connected(slot.port.load()) == 0))
                index = i;
        }
        if (index == kOutSlots && used < kOutSlots) {
            Port& p = owner->second;
            jack_ringbuffer_t* outbox = jack_ringbuffer_create(kOutboxBytes);
            if (!outbox) return false;
            jack_port_t* port = registerPort(p.name + " " + std::to_string(p.named + 1), false);
            if (!port) {
                jack_ringbuffer_free(outbox);
                return false;
            }
            ++p.named;
            index = used;
            m_out[index].outbox = outbox;
            m_out[index].port.store(port, std::memory_order_release);
            m_outCount.store(used + 1, std::memory_order_release);
        } else if (index == kOutSlots) {
            return false;
        } else if (m_out[index].destination != destination || m_out[index].owner != portRef) {
            jack_port_disconnect(m_client, m_out[index].port.load());
            if (m_out[index].owner != portRef) nameSlotPort(m_out[index].port.load(), owner->second);
        }
        OutSlot& slot = m_out[index];
        connect = slot.destination != destination || slot.owner != portRef || !connected;
        if (slot.destination != destination || slot.owner != portRef)
            slot.generation.fetch_add(1, std::memory_order_acq_rel);
        slot.owner = portRef;
        slot.destination = destination;
        slot.destinationName = *destinationName;
    }
    OutSlot& slot = m_out[index];
    if (connect) {
        const int result = jack_connect(m_client, jack_port_name(slot.port.load()), destinationName->c_str());
        if (result != 0 && result != EEXIST) {
            std::lock_guard<std::mutex> hold(m_lock);
            slot.destination = 0;
            return false;
        }
        const std::uint64_t now = m_cycle.load();
        slot.holdUntil.store(now + kConnectHoldCycles, std::memory_order_release);
        slot.readyCycle.store(now + 2, std::memory_order_release);
    }
    std::lock_guard<std::mutex> hold(m_sendLock);
    bool all = true;
    for (const std::vector<std::uint8_t>& message : midiWordsToMessages(words)) {
        // A record: its size and the slot's generation, then its bytes.
        const std::array<std::uint32_t, 2> head{static_cast<std::uint32_t>(message.size()),
                                                slot.generation.load(std::memory_order_acquire)};
        if (jack_ringbuffer_write_space(slot.outbox) < sizeof head + message.size()) {
            all = false;  // the outbox is full: the rest is not sent
            break;
        }
        jack_ringbuffer_write(slot.outbox, reinterpret_cast<const char*>(head.data()), sizeof head);
        jack_ringbuffer_write(slot.outbox, reinterpret_cast<const char*>(message.data()), message.size());
    }
    return all;
}

void JackMidi::disposePort(MidiPortRef portRef) {
    std::vector<std::pair<std::string, jack_port_t*>> disconnect;
    std::vector<jack_port_t*> outputs;
    std::vector<jack_ringbuffer_t*> outboxes;  // of the output slots connected to a destination
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_ports.erase(portRef) == 0) return;
        for (std::uint32_t i = 0; i < m_inCount.load(); ++i) {
            InSlot& slot = m_in[i];
            if (slot.owner != portRef) continue;
            if (slot.source != 0) disconnect.emplace_back(slot.sourceName, slot.port.load());
            slot.owner = 0;
            slot.source = 0;
            slot.generation.fetch_add(1, std::memory_order_acq_rel);
        }
        for (std::uint32_t i = 0; i < m_outCount.load(); ++i) {
            OutSlot& slot = m_out[i];
            if (slot.owner != portRef) continue;
            outputs.push_back(slot.port.load());
            if (slot.destination != 0) outboxes.push_back(slot.outbox);
            slot.owner = 0;
            slot.destination = 0;
        }
    }
    // What was sent through the port goes out before its connections are taken down (the last lights
    // of a controller are sent just before its port closes): the process thread empties an outbox
    // within a cycle or two, and once the next cycle has begun the peers have what it wrote. A bounded
    // wait, none when the server has gone.
    const auto until = std::chrono::steady_clock::now() + kFlushWait;
    const auto waiting = [&] { return !m_dead.load() && std::chrono::steady_clock::now() < until; };
    for (jack_ringbuffer_t* outbox : outboxes)
        while (jack_ringbuffer_read_space(outbox) > 0 && waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!outboxes.empty()) {
        const std::uint64_t emptied = m_cycle.load();
        while (m_cycle.load() < emptied + 2 && waiting())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (auto& [source, port] : disconnect) jack_disconnect(m_client, source.c_str(), jack_port_name(port));
    for (jack_port_t* port : outputs) jack_port_disconnect(m_client, port);
}

// ---- The process thread ------------------------------------------------------------------------------

int JackMidi::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackMidi*>(arg);
    const std::uint64_t cycle = self->m_cycle.fetch_add(1, std::memory_order_acq_rel) + 1;
    bool wrote = false;
    const std::uint32_t inputs = self->m_inCount.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < inputs; ++i) {
        InSlot& slot = self->m_in[i];
        jack_port_t* port = slot.port.load(std::memory_order_acquire);
        void* buffer = port ? jack_port_get_buffer(port, frames) : nullptr;
        if (!buffer) continue;
        const std::uint32_t count = jack_midi_get_event_count(buffer);
        if (count == 0) continue;
        std::uint8_t* out = self->m_scratch.data();
        std::size_t used = sizeof(RecordHeader);
        for (std::uint32_t e = 0; e < count; ++e) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, e) != 0) continue;
            if (used + sizeof(EventHeader) + event.size > self->m_scratch.size()) break;  // the rest is lost
            const EventHeader head{event.time, static_cast<std::uint32_t>(event.size)};
            std::memcpy(out + used, &head, sizeof head);
            std::memcpy(out + used + sizeof head, event.buffer, event.size);
            used += sizeof head + event.size;
        }
        const RecordHeader header{i, slot.generation.load(std::memory_order_acquire),
                                  static_cast<std::uint32_t>(used - sizeof(RecordHeader))};
        std::memcpy(out, &header, sizeof header);
        // One write per record, so the reader never sees half of one; a full inbox drops the cycle's bytes.
        if (header.bytes > 0 && jack_ringbuffer_write_space(self->m_inbox) >= used) {
            jack_ringbuffer_write(self->m_inbox, reinterpret_cast<const char*>(out), used);
            wrote = true;
        }
    }
    const std::uint32_t outputs = self->m_outCount.load(std::memory_order_acquire);
    for (std::uint32_t i = 0; i < outputs; ++i) {
        OutSlot& slot = self->m_out[i];
        jack_port_t* port = slot.port.load(std::memory_order_acquire);
        void* buffer = port ? jack_port_get_buffer(port, frames) : nullptr;
        if (!buffer) continue;
        jack_midi_clear_buffer(buffer);
        if (cycle < slot.readyCycle.load(std::memory_order_acquire)) continue;
        if (cycle < slot.holdUntil.load(std::memory_order_acquire) && jack_port_connected(port) <= 0)
            continue;
        const std::uint32_t generation = slot.generation.load(std::memory_order_acquire);
        std::array<std::uint32_t, 2> head{};
        while (jack_ringbuffer_read_space(slot.outbox) >= sizeof head) {
            jack_ringbuffer_peek(slot.outbox, reinterpret_cast<char*>(head.data()), sizeof head);
            const std::uint32_t size = head[0];
            if (jack_ringbuffer_read_space(slot.outbox) < sizeof head + size) break;
            // Written for a destination the slot had before: dropped. Written since this cycle began:
            // next cycle.
            const auto age = static_cast<std::int32_t>(head[1] - generation);
            if (age < 0) {
                jack_ringbuffer_read_advance(slot.outbox, sizeof head + size);
                continue;
            }
            if (age > 0) break;
            jack_midi_data_t* room = jack_midi_event_reserve(buffer, 0, size);
            if (!room) break;  // the port's buffer is full: the rest goes next cycle
            jack_ringbuffer_read_advance(slot.outbox, sizeof head);
            jack_ringbuffer_read(slot.outbox, reinterpret_cast<char*>(room), size);
        }
    }
    if (wrote) sem_post(&self->m_wake);
    return 0;
}

// ---- Notifications (JACK's notification thread) ------------------------------------------------------

void JackMidi::setupChanged() {
    m_changed.store(true);
    sem_post(&m_wake);
}

void JackMidi::clientRegistered(const char* name, int, void* arg) {
    auto* self = static_cast<JackMidi*>(arg);
    if (self->m_closing.load() || !name) return;
    if (self->m_name == name || ownMidiClients::isJack(name)) return;
    self->setupChanged();
}

void JackMidi::portRegistered(jack_port_id_t id, int, void* arg) {
    auto* self = static_cast<JackMidi*>(arg);
    if (self->m_closing.load()) return;
    // Both lookups read the client's own copy of the graph; neither asks the server.
    if (jack_port_t* port = jack_port_by_id(self->m_client, id)) {
        if (jack_port_is_mine(self->m_client, port)) return;
        const char* name = jack_port_name(port);
        if (name && ownMidiClients::isJack(clientOf(name))) return;
        const char* type = jack_port_type(port);
        if (type && std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) != 0) return;  // audio ports are no MIDI setup
    }
    self->setupChanged();
}

void JackMidi::portRenamed(jack_port_id_t id, const char*, const char*, void* arg) {
    portRegistered(id, 1, arg);
}

void JackMidi::serverGone(void* arg) {
    auto* self = static_cast<JackMidi*>(arg);
    self->m_dead.store(true);
    self->setupChanged();
}

// ---- The reader thread -------------------------------------------------------------------------------

void JackMidi::readLoop() {
    pthread_setname_np(pthread_self(), "tessaron.midi");
    std::vector<std::uint8_t> data;
    for (;;) {
        if (m_pending.load()) {
            timespec until{};
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_nsec += kRetryNanoseconds;
            if (until.tv_nsec >= 1000000000) {
                until.tv_sec += 1;
                until.tv_nsec -= 1000000000;
            }
            while (sem_timedwait(&m_wake, &until) != 0 && errno == EINTR) {
            }
        } else {
            while (sem_wait(&m_wake) != 0 && errno == EINTR) {
            }
        }
        if (m_stop.load()) return;
        if (m_pending.load() && !m_closing.load()) retryConnections();
        RecordHeader header{};
        while (jack_ringbuffer_read_space(m_inbox) >= sizeof header) {
            jack_ringbuffer_read(m_inbox, reinterpret_cast<char*>(&header), sizeof header);
            data.resize(header.bytes);
            jack_ringbuffer_read(m_inbox, reinterpret_cast<char*>(data.data()), header.bytes);
            deliver(header, data.data());
        }
        if (m_changed.exchange(false) && m_onSetupChanged && !m_closing.load()) m_onSetupChanged();
    }
}

void JackMidi::deliver(const RecordHeader& header, const std::uint8_t* data) {
    if (header.slot >= kInSlots) return;
    std::shared_ptr<Receive> receive;
    std::int64_t connection = 0;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const InSlot& slot = m_in[header.slot];
        if (slot.source == 0 || slot.generation.load() != header.generation) return;  // disconnected since
        auto owner = m_ports.find(slot.owner);
        if (owner == m_ports.end()) return;
        receive = owner->second.receive;
        connection = slot.connection;
    }
    if (!receive || !*receive) return;
    MidiBytesToWords& converter = m_converters[header.slot];
    if (m_converterGeneration[header.slot] != header.generation) {  // a new connection starts clean
        converter.reset();
        m_converterGeneration[header.slot] = header.generation;
    }
    MidiEventList list;
    std::vector<std::uint32_t> words;
    const double now = hostSeconds();
    for (std::size_t at = 0; at + sizeof(EventHeader) <= header.bytes;) {
        EventHeader event{};
        std::memcpy(&event, data + at, sizeof event);
        at += sizeof event;
        words.clear();
        converter.feed(std::span<const std::uint8_t>(data + at, event.size), words);
        at += event.size;
        appendWords(list, words, now);
    }
    if (!list.packets.empty()) (*receive)(list, connection);
}

}  // namespace

std::unique_ptr<MidiTransport> openJackMidi(const std::string& name, std::function<void()> onSetupChanged) {
    return JackMidi::open(name, std::move(onSetupChanged));
}

}  // namespace tessaron
