// The watch of plugged-in MIDI controllers: it owns a MIDI client ("Tessaron Controllers") with one input
// port and one output port, lists the controllers (one per device), connects every usable source to its
// input, remembers each controller's destinations for sending lights back, and holds the live state of
// every controller (keys held, strikes, control values, keys heard, clock tempo, the last message) that
// Live mode, the controllers pane and the drawn controllers read. The application model keeps one for
// the whole run; the controllers pane makes its own. Watches share nothing.
//
// Everything runs on the main thread, apart from the client's own thread, which only parses what arrives
// and queues it, and queues a scan on every change of the setup. Times are host seconds (hostSeconds()):
// only differences between them count.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "controllers/midi_batch.h"
#include "controllers/midi_control_key.h"
#include "platform/core/observable.h"
#include "platform/midi/midi_transport.h"

namespace tessaron {

// A plugged-in controller.
struct MIDIController {
    std::int32_t id = 0;  // the device's id; the source's place in the list from 1 when it has none
    std::string name;     // the device's name, else the source's, else "MIDI controller"
    std::string maker;    // the device's manufacturer; "" when unknown
    friend bool operator==(const MIDIController&, const MIDIController&) = default;
};

class ControllerWatch {
public:
    // Opens a MIDI client with the given setup-changed callback; none when the system refuses.
    using Opener = std::function<std::unique_ptr<MidiTransport>(std::function<void()> onSetupChanged)>;
    // The event callback: (controller id, key, down, value 0…1). Main thread.
    using OnEvent = std::function<void(std::int32_t id, MIDIControlKey key, bool down, double value)>;

    // The id of Tessaron's own on-screen controller, played by press() and turn(); a scan never lists it.
    static constexpr std::int32_t ownController = -1;

    // One incoming controller message.
    struct Event {
        enum class Kind : std::uint8_t {
            on,     // note on with a velocity above 0: number, value (velocity)
            off,    // note off, or note on with velocity 0: number
            cc,     // control change: number, value
            tick,   // timing clock
            start,  // start or continue
            stop
        };
        Kind kind = Kind::on;
        std::uint8_t number = 0;  // 0…127
        std::uint8_t value = 0;   // 0…127
        friend bool operator==(const Event&, const Event&) = default;

        // How events wait for the main thread (see MidiBatch): a control change keeps its latest value.
        std::optional<std::uint16_t> control() const {
            return kind == Kind::cc ? std::optional<std::uint16_t>(number) : std::nullopt;
        }
        bool release() const { return kind == Kind::off; }
    };

    // The latest strike of a key: when (host seconds) and how hard (0…1).
    struct Strike {
        double at = 0;
        double level = 0;
        friend bool operator==(const Strike&, const Strike&) = default;
    };

    // A handle that does not keep the watch alive: the client's callbacks and queued steps hold one, and
    // do nothing once the watch is gone. lock() on the main thread only.
    class Weak {
    public:
        ControllerWatch* lock() const { return m_life.expired() ? nullptr : m_watch; }
        bool expired() const { return m_life.expired(); }  // any thread

    private:
        friend class ControllerWatch;
        Weak(ControllerWatch* watch, std::weak_ptr<void> life) : m_watch(watch), m_life(std::move(life)) {}
        ControllerWatch* m_watch;
        std::weak_ptr<void> m_life;
    };

    // An empty, closed watch that opens its client through `open` when started (none: it never opens).
    // Making it touches no MIDI service. Main thread.
    explicit ControllerWatch(Opener open);
    // Stops the watch first; steps still queued find it gone. Main thread.
    ~ControllerWatch();
    ControllerWatch(const ControllerWatch&) = delete;
    ControllerWatch& operator=(const ControllerWatch&) = delete;

    Weak weak() const { return Weak(const_cast<ControllerWatch*>(this), m_life); }

    // Opens the client, its input port "Tessaron Controllers In" and its output port "Tessaron Controllers
    // Out", then scans; nothing while open. A refused client leaves the watch closed (a later start tries
    // again); a refused port stays 0 (no input port: nothing listed or heard; no output port: nothing
    // sent). Main thread.
    void start();
    // Ends the ports and the client and drops the connections, `held` and `struck`; the list of
    // controllers and the rest of the state stay until the next start. Main thread.
    void stop();
    // Lists the sources and destinations anew: connects new sources, disconnects those gone, releases the
    // notes still held on controllers that have gone (through onEvent) and forgets lastTouched when its
    // controller went. Run by start and on every change of the setup; nothing without an input port.
    // Main thread.
    void rescan();

    // The events of an event list, packet by packet. Any thread.
    static std::vector<Event> events(const MidiEventList& list);
    // Appends the events that `words` (one packet's, the first 64 at most) carry: notes, control changes,
    // clock, start, continue and stop, on any channel and group. Any thread.
    static void parseWords(std::span<const std::uint32_t> words, std::vector<Event>& into);
    // Applies a list of events from the source connected under `connection`: the state of its controller
    // and onEvent, in order. A source the watch does not know (or no longer knows: stopped since) changes
    // nothing. Main thread.
    void receive(const std::vector<Event>& list, std::int64_t connection);
    // Adds `key` to the controller's `heard` list unless it is there. Main thread.
    void noteHeard(MIDIControlKey key, std::int32_t id);

    // How brightly a part glows at host time `now`, 0…1: a held note between 0.4 and 1 by its level, or
    // a strike that flashes and fades over 0.9 s, whichever is brighter. Main thread.
    double glow(std::int32_t id, MIDIControlKey key, double now) const;
    // The last value 0…1 of a controller number; none when never heard or turned. Main thread.
    std::optional<double> value(std::int32_t id, std::uint8_t number) const;
    // Sends MIDI 1.0 words to every destination of a controller, as one event list of at most 8192 bytes
    // (what does not fit is dropped, a System Exclusive pair never split). Nothing without an output port,
    // destinations or words; failures are silent. Main thread.
    void send(std::int32_t id, std::span<const std::uint32_t> words);
    // How many of `words` one event list of 8192 bytes takes, whole messages only. Any thread.
    static std::size_t eventListFit(std::span<const std::uint32_t> words);
    // Presses (down) or releases a pad as if its note had arrived, velocity 0…1; it neither adds to
    // `heard` nor changes lastTouched. Main thread.
    void press(std::int32_t id, std::uint8_t note, bool down, double velocity);
    // Turns a dial to `value` (limited to 0…1; NaN is 0). A silent turn changes only `values`; otherwise
    // onEvent hears it and it strikes the key like a control change, without adding to `heard` or
    // changing lastTouched. Main thread.
    void turn(std::int32_t id, std::uint8_t number, double value, bool silent);

    // Tracked state. `struck` tells its observers on every set; the others only when they change.
    Observable<std::vector<MIDIController>> controllers;  // the latest scan's, in order of first source
    Observable<std::optional<std::int32_t>> lastTouched;  // sent the latest note-on or control change
    Observable<std::map<std::int32_t, std::map<std::uint8_t, double>>> held;  // notes down → level 0…1
    AlwaysObservable<std::map<std::int32_t, std::map<MIDIControlKey, Strike>>> struck;  // never aged out
    Observable<std::map<std::int32_t, std::map<std::uint8_t, double>>> values;  // number → value 0…1
    Observable<std::map<std::int32_t, std::vector<MIDIControlKey>>> heard;      // in order first heard
    Observable<std::map<std::int32_t, double>> clock;           // MIDI clock tempo, beats a minute, in tenths
    Observable<std::map<std::int32_t, std::string>> lastEvent;  // "Note 36, velocity 127", "CC 7, 64", …
    Observable<std::map<std::int32_t, MIDIControlKey>> lastKey;  // of the latest note-on or control change

    // Untracked state.
    OnEvent onEvent;
    std::unique_ptr<MidiTransport> client;                              // none while closed
    MidiPortRef port = 0;                                               // the input port; 0 when none
    MidiPortRef outPort = 0;                                            // the output port; 0 when none
    std::map<std::int32_t, std::vector<MidiEndpointRef>> destinations;  // where lights go
    std::map<std::int64_t, std::int32_t> owners;        // connection reference → controller id
    std::set<MidiEndpointRef> sources;                  // connected to the input port now
    std::map<std::int32_t, std::vector<double>> ticks;  // the latest clock ticks (host seconds), ≤ 25

private:
    // On the client's thread: the events of one list, added to the pending batch when there are any; the
    // first addition to an empty batch posts the one main-queue step that applies it.
    static void received(const Weak& watch, const std::shared_ptr<MidiBatch<Event>>& batch,
                         const MidiEventList& list, std::int64_t connection);
    // Applies what the batch holds, source by source in the order received. Main thread.
    void receiveBatch(std::vector<MidiBatch<Event>::Item> items);
    // One timing clock tick of a controller at host time `now`.
    void clockTick(std::int32_t id, double now);

    Opener m_open;
    std::shared_ptr<void> m_life = std::make_shared<int>(0);  // expires with the watch (see Weak)
    std::shared_ptr<MidiBatch<Event>> m_batch =
        std::make_shared<MidiBatch<Event>>();  // shared with the client
};

}  // namespace tessaron
