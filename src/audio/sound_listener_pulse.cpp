// The listener's sound back end on PulseAudio: the system sound tap, the input tap, and the sound
// server's events. Events arrive on the connection's own thread ("tessaron.devices") as bare kinds
// and indexes; each is posted to the main queue, where the watches registered for it run and read
// what they need anew. Application names are the MPRIS players' display names where a player owns
// the stream, so that `apps`, `only` and a followed track name the same player the same way.
#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "audio/player_names.h"
#include "audio/sound_listener_ports.h"
#include "platform/core/main_queue.h"
#include "platform/pulse/pulse_devices.h"
#include "platform/pulse/pulse_loop.h"

namespace tessaron {

namespace {

class PulseListenerSound : public ListenerSound {
public:
    explicit PulseListenerSound(const std::optional<InputChoice>& input)
        : m_watches(std::make_shared<Watches>()), m_loop(std::make_unique<PulseLoop>("tessaron.devices")) {
        if (input) m_inputTap = std::make_unique<InputTap>(*input);
        m_events = std::make_unique<EventSink>(EventSink{m_watches});
    }

    ~PulseListenerSound() override {
        m_tap.teardown();
        if (m_inputTap) m_inputTap->stop();
        m_loop.reset();  // no event arrives once the loop is gone
    }

    std::optional<ComputerSoundTap::Failure> startTap(CaptureHandler handler,
                                                      const std::optional<std::string>& only) override {
        std::optional<std::string> soundName;
        if (only) {
            // The tap matches the server's own application name; `only` may be a player's display name.
            soundName = *only;
            if (connected()) {
                for (const PulseSinkInput& in : pulseSinkInputs(*m_loop)) {
                    auto raw = ComputerSoundTap::processAppName(in);
                    if (raw && shownName(in, *raw) == *only) {
                        soundName = *raw;
                        break;
                    }
                }
            }
        }
        return m_tap.start(std::move(handler), soundName);
    }

    void teardownTap() override { m_tap.teardown(); }

    TapInfo tap() const override {
        return TapInfo{m_tap.format,     m_tap.outputLatency, m_tap.outputUID,
                       m_tap.outputName, m_tap.outputDevice,  m_tap.heardProcesses};
    }

    std::optional<InputTap::Failure> startInput(CaptureHandler handler) override {
        if (!m_inputTap) return InputTap::Failure{InputTap::Failure::Kind::missing, 0};
        return m_inputTap->start(std::move(handler));
    }

    void stopInput() override {
        if (m_inputTap) m_inputTap->stop();
    }

    std::optional<CaptureFormat> inputFormat() const override {
        return m_inputTap ? m_inputTap->format : std::nullopt;
    }

    std::optional<std::uint32_t> inputWithUID(const std::string& uid) override {
        if (!connected()) return std::nullopt;
        for (const PulseSource& source : pulseSources(*m_loop))
            if (!source.monitor && source.name == uid) return source.index;
        return std::nullopt;
    }

    std::optional<double> nominalRate(DeviceKind kind, std::uint32_t device) override {
        if (!connected()) return std::nullopt;
        std::uint32_t rate = 0;
        if (kind == DeviceKind::output) {
            for (const PulseSink& sink : pulseSinks(*m_loop))
                if (sink.index == device) rate = sink.rate;
        } else {
            for (const PulseSource& source : pulseSources(*m_loop))
                if (source.index == device) rate = source.rate;
        }
        if (rate == 0) return std::nullopt;
        return static_cast<double>(rate);
    }

    std::optional<std::string> defaultOutput() override {
        if (!connected()) return std::nullopt;
        std::string sink = pulseServer(*m_loop).defaultSink;
        if (sink.empty()) return std::nullopt;
        return sink;
    }

    std::vector<std::string> appsPlayingAudio() override {
        std::vector<std::string> names;
        if (!connected()) return names;
        for (const PulseSinkInput& in : pulseSinkInputs(*m_loop)) {
            if (in.corked) continue;
            auto raw = ComputerSoundTap::processAppName(in);
            if (!raw) continue;
            PlayerNames::shared().noteSound(*raw, in.pid);
            std::string name = shownName(in, *raw);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return names;
    }

    std::vector<std::uint32_t> appProcesses(const std::string& name) override {
        std::vector<std::uint32_t> streams;
        if (!connected()) return streams;
        for (const PulseSinkInput& in : pulseSinkInputs(*m_loop)) {
            auto raw = ComputerSoundTap::processAppName(in);
            if (raw && (*raw == name || shownName(in, *raw) == name)) streams.push_back(in.index);
        }
        return streams;
    }

    WatchId watchServer(std::function<void()> callback) override {
        return add(Watch{Watch::Kind::server, 0, std::move(callback)});
    }
    WatchId watchInputs(std::function<void()> callback) override {
        return add(Watch{Watch::Kind::inputs, 0, std::move(callback)});
    }
    WatchId watchDevice(DeviceKind kind, std::uint32_t device, std::function<void()> callback) override {
        return add(Watch{kind == DeviceKind::output ? Watch::Kind::sink : Watch::Kind::source, device,
                         std::move(callback)});
    }
    void unwatch(WatchId id) override {
        std::lock_guard<std::mutex> lock(m_watches->lock);
        m_watches->list.erase(id);
    }

private:
    struct Watch {
        enum class Kind { server, inputs, sink, source };
        Kind kind;
        std::uint32_t device;
        std::function<void()> callback;
    };

    // The registered watches. Events are matched against them on the main thread.
    struct Watches {
        std::mutex lock;  // held only to add, remove or copy watches
        WatchId next = 1;
        std::map<WatchId, Watch> list;

        // Main thread: runs every watch that wants this event (copied first: a watch may unwatch).
        void dispatch(unsigned facility, unsigned type, std::uint32_t index) {
            std::vector<std::pair<WatchId, std::function<void()>>> due;
            {
                std::lock_guard<std::mutex> guard(lock);
                for (const auto& [id, w] : list) {
                    bool wanted = false;
                    switch (w.kind) {
                        case Watch::Kind::server:
                            wanted = facility == PA_SUBSCRIPTION_EVENT_SERVER;
                            break;
                        case Watch::Kind::inputs:
                            wanted = facility == PA_SUBSCRIPTION_EVENT_SOURCE &&
                                     type != PA_SUBSCRIPTION_EVENT_CHANGE;
                            break;
                        case Watch::Kind::sink:
                            wanted = facility == PA_SUBSCRIPTION_EVENT_SINK && index == w.device;
                            break;
                        case Watch::Kind::source:
                            wanted = facility == PA_SUBSCRIPTION_EVENT_SOURCE && index == w.device;
                            break;
                    }
                    if (wanted) due.emplace_back(id, w.callback);
                }
            }
            for (auto& [id, callback] : due) {
                bool still;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    still = list.count(id) > 0;
                }
                if (still) callback();
            }
        }
    };

    // Handed to PulseAudio as the subscription's user data; outlives the loop.
    struct EventSink {
        std::weak_ptr<Watches> watches;
    };

    // Loop thread: carries the event's kind and index to the main queue.
    static void onEvent(pa_context*, pa_subscription_event_type_t event, std::uint32_t index,
                        void* userdata) {
        auto* sink = static_cast<EventSink*>(userdata);
        const unsigned facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const unsigned type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        MainQueue::shared().post([watches = sink->watches, facility, type, index] {
            if (auto w = watches.lock()) w->dispatch(facility, type, index);
        });
    }

    // Connects when needed and subscribes each new connection to the events. Main thread.
    bool connected() {
        if (m_loop->connect() != 0) return false;
        PulseLoop::Lock lock(*m_loop);
        pa_context* context = m_loop->context();
        if (context && context != m_subscribed) {
            pa_context_set_subscribe_callback(context, &PulseListenerSound::onEvent, m_events.get());
            auto mask = static_cast<pa_subscription_mask_t>(
                PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);
            if (pa_operation* op = pa_context_subscribe(context, mask, nullptr, nullptr)) {
                pa_operation_unref(op);
                m_subscribed = context;
            }
        }
        return true;
    }

    WatchId add(Watch watch) {
        if (!connected()) return 0;
        std::lock_guard<std::mutex> lock(m_watches->lock);
        WatchId id = m_watches->next++;
        m_watches->list.emplace(id, std::move(watch));
        return id;
    }

    // A stream's application as shown: the MPRIS player that owns it, else the server's name.
    static std::string shownName(const PulseSinkInput& in, const std::string& raw) {
        return PlayerNames::shared().displayNameForSound(raw, in.pid);
    }

    ComputerSoundTap m_tap;
    std::unique_ptr<InputTap> m_inputTap;
    std::shared_ptr<Watches> m_watches;
    std::unique_ptr<EventSink> m_events;
    std::unique_ptr<PulseLoop> m_loop;   // declared last: stopped first
    pa_context* m_subscribed = nullptr;  // the connection the subscription was made on
};

// The listener's music back end on MPRIS.
class MprisListenerRemote : public ListenerRemote {
public:
    bool running(MusicApp app) override { return PlayerNames::shared().playerFor(app).has_value(); }
    std::optional<MusicApp> appNamed(const std::string& name) override { return musicAppNamed(name); }
    std::string displayName(MusicApp app) override { return tessaron::displayName(app); }

    void nowPlaying(MusicApp app, MusicRemote::AnswerCompletion completion) override {
        MusicRemote::nowPlaying(app, std::move(completion));
    }
    void position(MusicApp app, MusicRemote::PositionCompletion completion) override {
        MusicRemote::position(app, std::move(completion));
    }
    void send(MusicRemote::Command command, MusicApp app, MusicRemote::SendCompletion completion) override {
        MusicRemote::send(command, app, std::move(completion));
    }
    void setPosition(MusicApp app, double seconds) override { MusicRemote::setPosition(app, seconds); }

    std::unique_ptr<Watch> watch(NowPlaying::Callback callback) override {
        struct Following : Watch {
            explicit Following(NowPlaying::Callback callback) : nowPlaying(std::move(callback)) {}
            NowPlaying nowPlaying;
        };
        return std::make_unique<Following>(std::move(callback));
    }
};

}  // namespace

std::unique_ptr<ListenerSound> makePulseListenerSound(const std::optional<InputChoice>& input) {
    return std::make_unique<PulseListenerSound>(input);
}

std::unique_ptr<ListenerRemote> makeMprisListenerRemote() { return std::make_unique<MprisListenerRemote>(); }

}  // namespace tessaron
