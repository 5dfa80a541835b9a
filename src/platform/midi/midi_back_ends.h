// The two back ends of MidiTransport, and what they share: the names and numbers of the clients this
// process opened, so that no client lists another's ports or takes their coming and going for a change
// of the setup. Internal to the MIDI layer, apart from the pure helpers its tests read.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/midi/midi_transport.h"

namespace tessaron {

// The ALSA sequencer; none when it cannot be opened (no /dev/snd/seq).
std::unique_ptr<MidiTransport> openAlsaMidi(const std::string& name, std::function<void()> onSetupChanged);
// JACK MIDI; none when no server answers. Never starts a server.
std::unique_ptr<MidiTransport> openJackMidi(const std::string& name, std::function<void()> onSetupChanged);

// JACK clients that bridge other MIDI systems into JACK ("a2j", "Midi-Bridge"): each of their ports
// stands for a device of its own.
bool isJackMidiBridge(std::string_view clientName);

// The USB manufacturer of ALSA card `card`, read from sysfs under `sysRoot` ("/sys"); none for a card
// that is not a USB device or has no manufacturer string.
std::optional<std::string> alsaCardMaker(const std::filesystem::path& sysRoot, int card);

// An ALSA endpoint's number: client × 256 + port.
constexpr std::uint32_t alsaEndpointNumber(int client, int port) {
    return static_cast<std::uint32_t>(client) * 256u + static_cast<std::uint32_t>(port);
}

// The clients of this process, by JACK client name and by ALSA client number. Any thread.
namespace ownMidiClients {
void addJack(const std::string& name);
void removeJack(const std::string& name);
bool isJack(std::string_view name);
void addAlsa(int client);
void removeAlsa(int client);
bool isAlsa(int client);
}  // namespace ownMidiClients

}  // namespace tessaron
