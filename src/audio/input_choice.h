// One audio input that can be listened to: a device (a PulseAudio source that is not a sink's monitor)
// and one or two of its channels. Stored as JSON under the preferred-input setting, and shown in the
// input menus by its fields and identity.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json_fwd.h"

namespace tessaron {

struct InputChoice {
    std::string uid;                  // the device's (source's) name
    std::vector<int> channels;        // chosen channels, counted from 0; one or two in every listed choice
    std::string device;               // the device's name as shown to people
    std::optional<std::string> pair;  // label of the pair on a device with three or more channels
    bool mic = false;                 // the input is a microphone

    // The uid, "#", then the channel numbers joined with "," ("alsa_input.usb…#2,3").
    std::string id() const;

    bool operator==(const InputChoice&) const = default;

    // Needs "uid", "channels", "device" and "mic"; "pair" may be missing; other keys are ignored.
    // None when the record cannot be read. Any thread.
    static std::optional<InputChoice> fromJSON(const Json& json);
    // "pair" is left out when absent. Any thread.
    Json toJSON() const;

    // The choice of the server's default input: the first listed choice of the default source, else
    // the first listed choice; none when no input is listed. Reads the devices anew; any thread but a
    // capture thread.
    static std::optional<InputChoice> systemDefault();
};

}  // namespace tessaron

template <>
struct std::hash<tessaron::InputChoice> {
    std::size_t operator()(const tessaron::InputChoice& choice) const noexcept;
};
