// The light messages sent to controllers that take lights: how a part is lit, the words that turn a
// whole controller dark, and the packing of a System Exclusive message into MIDI 1.0 Universal MIDI
// Packet words (group 0). Pure values; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaron {

struct ControllerProfile;

namespace ControllerLights {

// How one part of a controller is lit.
enum class Look : std::uint8_t { off, dim, on, hit };

// The words that turn every lit part of a controller of this profile dark: for each part with a key, in
// the profile's order, a note-on of velocity 0 on channel 1 for a note, and for a Launchpad also a control
// change of value 0 on channel 1 for a controller number; a Launchpad's list ends with the System
// Exclusive message that leaves its programmer mode.
std::vector<std::uint32_t> offWords(bool launchpad, const ControllerProfile& profile);

// The 64-bit System Exclusive (7-bit) packets of `payload` (the bytes between F0 and F7), two words per
// packet of up to six bytes: complete, or start, continue… and end. Every byte is masked to 7 bits; an
// empty payload gives one complete packet of no bytes.
std::vector<std::uint32_t> sysexWords(std::span<const std::uint8_t> payload);

}  // namespace ControllerLights

}  // namespace tessaron
