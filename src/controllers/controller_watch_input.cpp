// What controllers send. The client's thread only parses an event list and adds its events to the one
// pending batch (clock-only traffic included: the tempo needs it; sensing and System Exclusive add
// nothing), which a single main-queue step applies in order.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "controllers/controller_watch.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/core/rounding.h"

namespace tessaron {

namespace {

constexpr std::size_t kTicksKept = 25;    // the latest clock ticks a tempo is taken over
constexpr std::size_t kTicksNeeded = 13;  // half a beat of ticks before the first tempo
constexpr double kTempoSteady = 0.3;      // beats a minute a tempo may wander without a redraw

// Changes a copy of a tracked field and stores it back; the field tells its observers by its own rule.
template <class Field, class Change>
void controllerWatchInputUpdate(Field& field, Change change) {
    auto value = field.get();
    change(value);
    field.set(std::move(value));
}

}  // namespace

std::vector<ControllerWatch::Event> ControllerWatch::events(const MidiEventList& list) {
    std::vector<Event> found;
    for (const MidiPacket& packet : list.packets)
        parseWords(std::span<const std::uint32_t>(
                       packet.words.data(), std::min<std::size_t>(packet.wordCount, packet.words.size())),
                   found);
    return found;
}

void ControllerWatch::parseWords(std::span<const std::uint32_t> words, std::vector<Event>& into) {
    // Each word is read on its own. The second word of a System Exclusive packet holds 7-bit data only,
    // so it never looks like a message that yields an event.
    for (std::uint32_t word : words.first(std::min<std::size_t>(words.size(), 64))) {
        const std::uint32_t type = word >> 28;
        if (type == 0x1) {
            switch ((word >> 16) & 0xFF) {
                case 0xF8:
                    into.push_back({Event::Kind::tick});
                    break;
                case 0xFA:
                case 0xFB:  // a continue counts as a start
                    into.push_back({Event::Kind::start});
                    break;
                case 0xFC:
                    into.push_back({Event::Kind::stop});
                    break;
                default:
                    break;
            }
        } else if (type == 0x2) {  // the channel is not looked at: every channel is taken
            const auto first = static_cast<std::uint8_t>((word >> 8) & 0x7F);
            const auto second = static_cast<std::uint8_t>(word & 0x7F);
            switch ((word >> 20) & 0xF) {
                case 0x8:
                    into.push_back({Event::Kind::off, first});
                    break;
                case 0x9:
                    into.push_back(second == 0 ? Event{Event::Kind::off, first}
                                               : Event{Event::Kind::on, first, second});
                    break;
                case 0xB:
                    into.push_back({Event::Kind::cc, first, second});
                    break;
                default:
                    break;
            }
        }
    }
}

void ControllerWatch::received(const Weak& watch, const std::shared_ptr<MidiBatch<Event>>& batch,
                               const MidiEventList& list, std::int64_t connection) {
    if (watch.expired()) return;
    const std::vector<Event> found = events(list);
    if (found.empty() || !batch->add(connection, found)) return;
    MainQueue::shared().post([watch, batch] {
        std::vector<MidiBatch<Event>::Item> items = batch->take();
        if (ControllerWatch* w = watch.lock()) w->receiveBatch(std::move(items));
    });
}

void ControllerWatch::receiveBatch(std::vector<MidiBatch<Event>::Item> items) {
    TESSARON_ASSERT_MAIN();
    const Weak self = weak();
    std::vector<Event> run;
    for (std::size_t i = 0; i < items.size();) {
        const std::int64_t connection = items[i].source;
        run.clear();
        for (; i < items.size() && items[i].source == connection; ++i) run.push_back(items[i].event);
        receive(run, connection);
        if (!self.lock()) return;  // onEvent released the watch
    }
}

void ControllerWatch::receive(const std::vector<Event>& list, std::int64_t connection) {
    TESSARON_ASSERT_MAIN();
    const auto owner = owners.find(connection);
    if (owner == owners.end()) return;
    const std::int32_t id = owner->second;
    const double now = hostSeconds();
    const Weak self = weak();
    for (const Event& event : list) {
        if (!self.lock()) return;  // onEvent released the watch
        switch (event.kind) {
            case Event::Kind::on: {
                const double level = event.value / 127.0;
                const MIDIControlKey key = MIDIControlKey::note(event.number);
                controllerWatchInputUpdate(held, [&](auto& h) { h[id][event.number] = level; });
                controllerWatchInputUpdate(struck, [&](auto& s) { s[id][key] = {now, level}; });
                noteHeard(key, id);
                if (onEvent) onEvent(id, key, true, level);
                if (!self.lock()) return;
                controllerWatchInputUpdate(lastEvent, [&](auto& e) {
                    e[id] =
                        "Note " + std::to_string(event.number) + ", velocity " + std::to_string(event.value);
                });
                controllerWatchInputUpdate(lastKey, [&](auto& k) { k[id] = key; });
                lastTouched.set(id);
                break;
            }
            case Event::Kind::off:
                controllerWatchInputUpdate(held, [&](auto& h) {
                    if (auto at = h.find(id); at != h.end()) at->second.erase(event.number);
                });
                if (onEvent) onEvent(id, MIDIControlKey::note(event.number), false, 0);
                break;
            case Event::Kind::cc: {
                const double level = event.value / 127.0;
                const MIDIControlKey key = MIDIControlKey::cc(event.number);
                controllerWatchInputUpdate(values, [&](auto& v) { v[id][event.number] = level; });
                controllerWatchInputUpdate(struck, [&](auto& s) { s[id][key] = {now, 1.0}; });
                noteHeard(key, id);
                // A control change is always down, whatever its value: a fader at 0 is still a move.
                if (onEvent) onEvent(id, key, true, level);
                if (!self.lock()) return;
                controllerWatchInputUpdate(lastEvent, [&](auto& e) {
                    e[id] = "CC " + std::to_string(event.number) + ", " + std::to_string(event.value);
                });
                controllerWatchInputUpdate(lastKey, [&](auto& k) { k[id] = key; });
                lastTouched.set(id);
                break;
            }
            case Event::Kind::tick:
                clockTick(id, hostSeconds());
                break;
            case Event::Kind::start:
                controllerWatchInputUpdate(lastEvent, [&](auto& e) { e[id] = "Started"; });
                break;
            case Event::Kind::stop:
                controllerWatchInputUpdate(lastEvent, [&](auto& e) { e[id] = "Stopped"; });
                ticks[id].clear();  // the next tempo needs a fresh run of ticks; the one shown stays
                break;
        }
    }
}

void ControllerWatch::noteHeard(MIDIControlKey key, std::int32_t id) {
    TESSARON_ASSERT_MAIN();
    const auto at = heard.get().find(id);
    if (at != heard.get().end() && std::find(at->second.begin(), at->second.end(), key) != at->second.end())
        return;
    controllerWatchInputUpdate(heard, [&](auto& h) { h[id].push_back(key); });
}

void ControllerWatch::clockTick(std::int32_t id, double now) {
    // MIDI clock runs at 24 ticks a beat. The tempo is the mean interval over the latest 25 ticks (a beat
    // and a tick), from the 13th on; the packets' own times are not used.
    std::vector<double>& times = ticks[id];
    times.push_back(now);
    if (times.size() > kTicksKept) times.erase(times.begin(), times.end() - kTicksKept);
    if (times.size() < kTicksNeeded) return;
    const double first = times.front();
    const double last = times.back();
    if (!(last > first)) return;
    const double interval = (last - first) / static_cast<double>(times.size() - 1);
    const double tempo = 60.0 / (interval * 24.0);
    const auto known = clock.get().find(id);
    const double old = known == clock.get().end() ? 0.0 : known->second;
    if (std::abs(old - tempo) > kTempoSteady)
        controllerWatchInputUpdate(clock, [&](auto& c) { c[id] = roundHalfAway(tempo * 10.0) / 10.0; });
}

}  // namespace tessaron
