// What one part of a controller sends: a note or a control change, by its number, on any channel. Pad
// sets key their jobs by its text form (`padSetKey`), and the lights remember the look last sent per key.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tessaron {

struct MIDIControlKey {
    enum class Kind : std::uint8_t { note, cc };
    Kind kind = Kind::note;
    std::uint8_t number = 0;  // the note or the controller number, 0…127 on the wire

    static constexpr MIDIControlKey note(std::uint8_t n) { return {Kind::note, n}; }
    static constexpr MIDIControlKey cc(std::uint8_t n) { return {Kind::cc, n}; }

    bool isNote() const { return kind == Kind::note; }

    // "Note 36" for a note, "CC 70" for a control change.
    std::string label() const { return (kind == Kind::note ? "Note " : "CC ") + std::to_string(number); }
    // "n" for a note or "c" for a control change, then the number in decimal: "n36", "c70", "n0".
    std::string padSetKey() const { return (kind == Kind::note ? "n" : "c") + std::to_string(number); }

    friend auto operator<=>(const MIDIControlKey&, const MIDIControlKey&) = default;
};

}  // namespace tessaron
