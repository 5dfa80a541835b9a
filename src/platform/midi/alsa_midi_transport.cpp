// The ALSA sequencer back end. A device is a sequencer client (its name; its number as id; as maker
// its card's USB manufacturer), an endpoint one of its ports (its name; client × 256 + port as id and
// reference). Sources are ports others may subscribe to for reading, destinations ports they may
// subscribe to for writing; "Midi Through" is one like any other. Each connected source is one
// subscription to our input port, and its events are matched to its reference by their source address.
// Output ports have no SUBS_READ: nobody can listen to them, and they send direct to one destination.
// Hot-plug comes from the system's announce port.
//
// One reader thread waits on the sequencer's descriptors and reads everything queued at each wake-up;
// every sequencer call, on either thread, holds m_seqLock (alsa-lib does not lock a handle itself).
#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/midi/midi_back_ends.h"
#include "platform/midi/ump_words.h"

namespace tessaron {

std::optional<std::string> alsaCardMaker(const std::filesystem::path& sysRoot, int card) {
    if (card < 0) return std::nullopt;
    // The card's device is the USB interface; the USB device above it carries the manufacturer string.
    // The path is opened as it stands, so "device" is followed before ".." is taken.
    const std::filesystem::path file =
        sysRoot / "class" / "sound" / ("card" + std::to_string(card)) / "device" / ".." / "manufacturer";
    std::ifstream in(file);
    std::string maker;
    if (!in || !std::getline(in, maker)) return std::nullopt;
    while (!maker.empty() && (maker.back() == '\r' || maker.back() == ' ')) maker.pop_back();
    if (maker.empty()) return std::nullopt;
    return maker;
}

namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

constexpr unsigned kOwnPortCaps = SND_SEQ_PORT_CAP_NO_EXPORT;
constexpr unsigned kPortType = SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION;

class AlsaMidi final : public MidiTransport {
public:
    static std::unique_ptr<MidiTransport> open(const std::string& name, std::function<void()> onSetupChanged);
    ~AlsaMidi() override;

    std::string backEnd() const override { return "alsa"; }
    std::vector<MidiEndpoint> sources() override { return endpoints(true); }
    std::vector<MidiEndpoint> destinations() override { return endpoints(false); }
    MidiPortRef makeInputPort(const std::string& name, Receive receive) override;
    bool connectSource(MidiPortRef port, MidiEndpointRef source, std::int64_t connection) override;
    bool disconnectSource(MidiPortRef port, MidiEndpointRef source) override;
    MidiPortRef makeOutputPort(const std::string& name) override;
    bool send(MidiPortRef port, MidiEndpointRef destination, std::span<const std::uint32_t> words) override;
    void disposePort(MidiPortRef port) override;

private:
    struct Port {
        int alsaPort = -1;
        bool input = true;
        std::shared_ptr<Receive> receive;
    };
    using Link = std::pair<int, MidiEndpointRef>;  // our port, the source's address as a number
    struct Decoder {                               // reader thread only
        snd_midi_event_t* bytes = nullptr;
        MidiBytesToWords words;
    };

    AlsaMidi() = default;
    std::vector<MidiEndpoint> endpoints(bool sources);
    void readLoop();
    void readEvent(const snd_seq_event_t& ev, std::vector<std::pair<Link, MidiEventList>>& lists,
                   bool& changed, double now);

    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    int m_announce = -1;
    std::function<void()> m_onSetupChanged;
    std::mutex m_seqLock;  // every call on m_seq
    std::mutex m_lock;     // the tables below; never held around a callback
    std::map<MidiPortRef, Port> m_ports;
    std::map<Link, std::int64_t> m_links;
    std::map<Link, Decoder> m_decoders;  // reader thread only
    int m_stopFd = -1;
    std::thread m_reader;
};

std::unique_ptr<MidiTransport> AlsaMidi::open(const std::string& name, std::function<void()> onSetupChanged) {
    static std::once_flag silenced;
    // Without /dev/snd the library prints its failure to open; that is no news here.
    std::call_once(silenced, [] { snd_lib_error_set_handler(quietAlsa); });
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || !seq) return nullptr;
    std::unique_ptr<AlsaMidi> self(new AlsaMidi());
    self->m_seq = seq;
    self->m_client = snd_seq_client_id(seq);
    ownMidiClients::addAlsa(self->m_client);
    self->m_onSetupChanged = std::move(onSetupChanged);
    snd_seq_set_client_name(seq, name.c_str());
    self->m_announce = snd_seq_create_simple_port(
        seq, (name + " Announce").c_str(),
        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | kOwnPortCaps, SND_SEQ_PORT_TYPE_APPLICATION);
    if (self->m_announce < 0 ||
        snd_seq_connect_from(seq, self->m_announce, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
        return nullptr;
    self->m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (self->m_stopFd < 0) return nullptr;
    AlsaMidi* me = self.get();
    me->m_reader = std::thread([me] { me->readLoop(); });
    return self;
}

AlsaMidi::~AlsaMidi() {
    if (m_reader.joinable()) {
        const std::uint64_t one = 1;
        if (write(m_stopFd, &one, sizeof one) < 0) {
            // An eventfd write fails only when the counter is full, which already wakes the reader.
        }
        m_reader.join();
    }
    if (m_stopFd >= 0) close(m_stopFd);
    for (auto& [link, decoder] : m_decoders)
        if (decoder.bytes) snd_midi_event_free(decoder.bytes);
    if (m_seq) snd_seq_close(m_seq);  // ends our ports and their subscriptions
    if (m_client >= 0) ownMidiClients::removeAlsa(m_client);
}

std::vector<MidiEndpoint> AlsaMidi::endpoints(bool sources) {
    std::vector<MidiEndpoint> found;
    const unsigned need = sources ? SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ
                                  : SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_client_info_malloc(&clientInfo);
    snd_seq_port_info_malloc(&portInfo);
    std::lock_guard<std::mutex> hold(m_seqLock);
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(m_seq, clientInfo) >= 0) {
        const int client = snd_seq_client_info_get_client(clientInfo);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == m_client || ownMidiClients::isAlsa(client)) continue;
        const char* clientName = snd_seq_client_info_get_name(clientInfo);
        std::optional<std::optional<std::string>> maker;  // read once, when the client has an endpoint
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(m_seq, portInfo) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(portInfo);
            if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            if (!maker) maker = alsaCardMaker("/sys", snd_seq_client_info_get_card(clientInfo));
            const int port = snd_seq_port_info_get_port(portInfo);
            const char* portName = snd_seq_port_info_get_name(portInfo);
            MidiEndpoint e;
            e.ref = alsaEndpointNumber(client, port);
            if (clientName && *clientName) e.deviceName = clientName;
            if (portName && *portName) e.endpointName = portName;
            e.maker = *maker;
            e.deviceId = client;
            e.endpointId = static_cast<std::int32_t>(e.ref);
            e.offline = false;  // a listed port is there
            found.push_back(std::move(e));
        }
    }
    snd_seq_port_info_free(portInfo);
    snd_seq_client_info_free(clientInfo);
    return found;
}

MidiPortRef AlsaMidi::makeInputPort(const std::string& name, Receive receive) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_seqLock);
        port = snd_seq_create_simple_port(m_seq, name.c_str(),
                                          SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | kOwnPortCaps,
                                          kPortType);
    }
    if (port < 0) return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    const MidiPortRef ref = static_cast<MidiPortRef>(port) + 1;
    m_ports[ref] = Port{port, true, std::make_shared<Receive>(std::move(receive))};
    return ref;
}

MidiPortRef AlsaMidi::makeOutputPort(const std::string& name) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_seqLock);
        port =
            snd_seq_create_simple_port(m_seq, name.c_str(), SND_SEQ_PORT_CAP_READ | kOwnPortCaps, kPortType);
    }
    if (port < 0) return 0;
    std::lock_guard<std::mutex> hold(m_lock);
    const MidiPortRef ref = static_cast<MidiPortRef>(port) + 1;
    m_ports[ref] = Port{port, false, nullptr};
    return ref;
}

bool AlsaMidi::connectSource(MidiPortRef portRef, MidiEndpointRef source, std::int64_t connection) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = m_ports.find(portRef);
        if (at == m_ports.end() || !at->second.input) return false;
        port = at->second.alsaPort;
        // Set first: events may come the moment the subscription stands.
        m_links[{port, source}] = connection;
    }
    int result = 0;
    {
        std::lock_guard<std::mutex> hold(m_seqLock);
        result =
            snd_seq_connect_from(m_seq, port, static_cast<int>(source / 256), static_cast<int>(source % 256));
    }
    if (result == 0 || result == -EBUSY) return true;  // EBUSY: subscribed already
    std::lock_guard<std::mutex> hold(m_lock);
    m_links.erase({port, source});
    return false;
}

bool AlsaMidi::disconnectSource(MidiPortRef portRef, MidiEndpointRef source) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = m_ports.find(portRef);
        if (at == m_ports.end() || !at->second.input) return false;
        port = at->second.alsaPort;
        m_links.erase({port, source});
    }
    std::lock_guard<std::mutex> hold(m_seqLock);
    return snd_seq_disconnect_from(m_seq, port, static_cast<int>(source / 256),
                                   static_cast<int>(source % 256)) == 0;
}

bool AlsaMidi::send(MidiPortRef portRef, MidiEndpointRef destination, std::span<const std::uint32_t> words) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = m_ports.find(portRef);
        if (at == m_ports.end() || at->second.input) return false;
        port = at->second.alsaPort;
    }
    bool all = true;
    for (const std::vector<std::uint8_t>& message : midiWordsToMessages(words)) {
        snd_midi_event_t* encoder = nullptr;  // sized for the whole message, so System Exclusive is one event
        if (snd_midi_event_new(std::max<std::size_t>(message.size(), 16), &encoder) < 0) return false;
        snd_midi_event_no_status(encoder, 1);
        const unsigned char* at = message.data();
        long left = static_cast<long>(message.size());
        while (left > 0) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            const long used = snd_midi_event_encode(encoder, at, left, &ev);
            if (used <= 0) break;
            at += used;
            left -= used;
            if (ev.type == SND_SEQ_EVENT_NONE) continue;
            snd_seq_ev_set_source(&ev, port);
            snd_seq_ev_set_dest(&ev, static_cast<int>(destination / 256),
                                static_cast<int>(destination % 256));
            snd_seq_ev_set_direct(&ev);
            std::lock_guard<std::mutex> hold(m_seqLock);
            if (snd_seq_event_output_direct(m_seq, &ev) < 0) all = false;
        }
        snd_midi_event_free(encoder);
    }
    return all;
}

void AlsaMidi::disposePort(MidiPortRef portRef) {
    int port = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        auto at = m_ports.find(portRef);
        if (at == m_ports.end()) return;
        port = at->second.alsaPort;
        m_ports.erase(at);
        std::erase_if(m_links, [port](const auto& link) { return link.first.first == port; });
    }
    std::lock_guard<std::mutex> hold(m_seqLock);
    snd_seq_delete_simple_port(m_seq, port);  // its subscriptions go with it
}

void AlsaMidi::readLoop() {
    pthread_setname_np(pthread_self(), "tessaron.midi");
    std::vector<pollfd> fds;
    {
        std::lock_guard<std::mutex> hold(m_seqLock);
        const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
        fds.resize(static_cast<std::size_t>(std::max(count, 0)) + 1);
        snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(count), POLLIN);
    }
    fds.back() = pollfd{m_stopFd, POLLIN, 0};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds.back().revents & POLLIN) return;
        std::vector<std::pair<Link, MidiEventList>> lists;
        bool changed = false;
        const double now = hostSeconds();
        for (;;) {
            snd_seq_event_t* ev = nullptr;
            int result = 0;
            {
                std::lock_guard<std::mutex> hold(m_seqLock);
                result = snd_seq_event_input(m_seq, &ev);
            }
            if (result == -ENOSPC) continue;  // the kernel's queue overran: what was lost is lost
            if (result < 0 || !ev) break;     // -EAGAIN: nothing more for now
            readEvent(*ev, lists, changed, now);
        }
        for (auto& [link, list] : lists) {
            std::shared_ptr<Receive> receive;
            std::int64_t connection = 0;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                auto at = m_links.find(link);
                if (at == m_links.end()) continue;  // disconnected meanwhile
                connection = at->second;
                for (const auto& [ref, port] : m_ports)
                    if (port.alsaPort == link.first) receive = port.receive;
            }
            if (receive && *receive) (*receive)(list, connection);
        }
        if (changed && m_onSetupChanged) m_onSetupChanged();
    }
}

void AlsaMidi::readEvent(const snd_seq_event_t& ev, std::vector<std::pair<Link, MidiEventList>>& lists,
                         bool& changed, double now) {
    if (ev.dest.port == m_announce) {
        switch (ev.type) {
            case SND_SEQ_EVENT_CLIENT_START:
            case SND_SEQ_EVENT_CLIENT_EXIT:
            case SND_SEQ_EVENT_CLIENT_CHANGE:
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_EXIT:
            case SND_SEQ_EVENT_PORT_CHANGE:
                if (ev.data.addr.client != m_client && !ownMidiClients::isAlsa(ev.data.addr.client))
                    changed = true;
                break;
            default:
                break;  // subscriptions come and go without changing what is there
        }
        return;
    }
    const Link link{ev.dest.port, alsaEndpointNumber(ev.source.client, ev.source.port)};
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_links.find(link) == m_links.end()) return;  // no source of ours
    }
    Decoder& decoder = m_decoders[link];
    if (!decoder.bytes) {
        if (snd_midi_event_new(256, &decoder.bytes) < 0) return;
        snd_midi_event_no_status(decoder.bytes, 1);  // whole messages, no running status
    }
    std::vector<std::uint32_t> words;
    if (ev.type == SND_SEQ_EVENT_SYSEX) {  // may come in pieces; the converter joins them
        const auto* data = static_cast<const std::uint8_t*>(ev.data.ext.ptr);
        decoder.words.feed(std::span<const std::uint8_t>(data, ev.data.ext.len), words);
    } else {
        unsigned char bytes[256];
        const long count = snd_midi_event_decode(decoder.bytes, bytes, sizeof bytes, &ev);
        if (count > 0)
            decoder.words.feed(std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(count)), words);
    }
    if (words.empty()) return;
    auto at =
        std::find_if(lists.begin(), lists.end(), [&](const auto& entry) { return entry.first == link; });
    if (at == lists.end()) at = lists.emplace(lists.end(), link, MidiEventList{});
    appendWords(at->second, words, now);
}

}  // namespace

std::unique_ptr<MidiTransport> openAlsaMidi(const std::string& name, std::function<void()> onSetupChanged) {
    return AlsaMidi::open(name, std::move(onSetupChanged));
}

}  // namespace tessaron
