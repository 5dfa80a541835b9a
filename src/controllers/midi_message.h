// A message of the MIDI input of learned links: a note-on or a control change, with its channel.
#pragma once

#include <cstdint>
#include <optional>

namespace tessaron {

struct MIDIMessage {
    enum class Kind : std::uint8_t { note, control };
    Kind kind = Kind::note;
    std::uint8_t channel = 0;  // 0…15: what a device shows as channel 1 is 0
    std::uint8_t number = 0;   // the note, or the controller number; 0…127
    std::uint8_t value = 0;    // the velocity (1…127), or the controller's value (0…127)

    static MIDIMessage note(std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) {
        return {Kind::note, channel, note, velocity};
    }
    static MIDIMessage control(std::uint8_t channel, std::uint8_t number, std::uint8_t value) {
        return {Kind::control, channel, number, value};
    }
    friend bool operator==(const MIDIMessage&, const MIDIMessage&) = default;

    // How messages wait for the main thread (see MidiBatch): a control keeps its latest value.
    std::optional<std::uint16_t> control() const {
        return kind == Kind::control ? std::optional<std::uint16_t>(channel * 128 + number) : std::nullopt;
    }
    bool release() const { return false; }
};

}  // namespace tessaron
