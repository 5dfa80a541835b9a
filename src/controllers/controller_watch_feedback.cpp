// What the watch gives back: glows and dial values for drawing and lighting, sending words to a
// controller, and playing a controller without MIDI (the computer keys and the drawn controller).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "controllers/controller_watch.h"
#include "platform/core/clock.h"
#include "platform/core/rounding.h"

namespace tessaron {

namespace {

constexpr double kFlashSeconds = 0.9;  // how long a strike's flash lasts

// The sizes of an event list of MIDI 1.0 Universal MIDI Packets as the system lays it out: a head, then
// packets of a head and up to 64 words each.
constexpr std::size_t kEventListBytes = 8192;
constexpr std::size_t kListHeadBytes = 8;
constexpr std::size_t kPacketHeadBytes = 12;
constexpr std::size_t kPacketWords = 64;

template <class Field, class Change>
void update(Field& field, Change change) {
    auto value = field.get();
    change(value);
    field.set(std::move(value));
}

// A level 0…1 as the 0…127 number a text shows.
int asSeven(double level) { return clampToInt(level * 127.0, 0, 127); }

}  // namespace

double ControllerWatch::glow(std::int32_t id, MIDIControlKey key, double now) const {
    double base = 0;
    if (key.isNote()) {
        if (auto pads = held.get().find(id); pads != held.get().end())
            if (auto pad = pads->second.find(key.number); pad != pads->second.end())
                base = pad->second * 0.6 + 0.4;
    }
    if (auto keys = struck.get().find(id); keys != struck.get().end()) {
        if (auto strike = keys->second.find(key); strike != keys->second.end()) {
            const double age = now - strike->second.at;
            if (age < kFlashSeconds) {
                const double t = 1.0 - age / kFlashSeconds;
                return std::max(base, (strike->second.level * 0.6 + 0.4) * t * t);
            }
        }
    }
    return base;
}

std::optional<double> ControllerWatch::value(std::int32_t id, std::uint8_t number) const {
    const auto dials = values.get().find(id);
    if (dials == values.get().end()) return std::nullopt;
    const auto dial = dials->second.find(number);
    if (dial == dials->second.end()) return std::nullopt;
    return dial->second;
}

std::size_t ControllerWatch::eventListFit(std::span<const std::uint32_t> words) {
    std::size_t used = kListHeadBytes;
    std::size_t inPacket = 0;  // words in the last packet; 0: no packet yet
    std::size_t taken = 0;
    while (taken < words.size()) {
        // A System Exclusive packet goes with the word after it (alone when it is the last word).
        const std::size_t span =
            (words[taken] >> 28) == 0x3 ? std::min<std::size_t>(2, words.size() - taken) : 1;
        const bool fresh = inPacket == 0 || inPacket + span > kPacketWords;
        const std::size_t bytes = (fresh ? kPacketHeadBytes : 0) + span * 4;
        if (used + bytes > kEventListBytes) break;
        used += bytes;
        inPacket = (fresh ? 0 : inPacket) + span;
        taken += span;
    }
    return taken;
}

void ControllerWatch::send(std::int32_t id, std::span<const std::uint32_t> words) {
    TESSARON_ASSERT_MAIN();
    if (!client || outPort == 0 || words.empty()) return;
    const auto to = destinations.find(id);
    if (to == destinations.end() || to->second.empty()) return;
    const std::span<const std::uint32_t> list = words.first(eventListFit(words));
    for (MidiEndpointRef destination : to->second) client->send(outPort, destination, list);
}

void ControllerWatch::press(std::int32_t id, std::uint8_t note, bool down, double velocity) {
    TESSARON_ASSERT_MAIN();
    const MIDIControlKey key = MIDIControlKey::note(note);
    if (down) {
        update(held, [&](auto& h) { h[id][note] = velocity; });
        update(struck, [&](auto& s) { s[id][key] = {hostSeconds(), velocity}; });
        update(lastEvent, [&](auto& e) {
            e[id] = "Note " + std::to_string(note) + ", velocity " + std::to_string(asSeven(velocity));
        });
        update(lastKey, [&](auto& k) { k[id] = key; });
        if (onEvent) onEvent(id, key, true, velocity);
    } else {
        update(held, [&](auto& h) {
            if (auto at = h.find(id); at != h.end()) at->second.erase(note);
        });
        if (onEvent) onEvent(id, key, false, velocity);
    }
}

void ControllerWatch::turn(std::int32_t id, std::uint8_t number, double value, bool silent) {
    TESSARON_ASSERT_MAIN();
    const double level = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    update(values, [&](auto& v) { v[id][number] = level; });
    if (silent) return;
    const MIDIControlKey key = MIDIControlKey::cc(number);
    const Weak self = weak();
    if (onEvent) onEvent(id, key, true, level);
    if (!self.lock()) return;  // the callback released the watch
    update(struck, [&](auto& s) { s[id][key] = {hostSeconds(), 1.0}; });
    update(lastEvent,
           [&](auto& e) { e[id] = "CC " + std::to_string(number) + ", " + std::to_string(asSeven(level)); });
    update(lastKey, [&](auto& k) { k[id] = key; });
}

}  // namespace tessaron
