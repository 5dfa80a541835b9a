/*
 * Gives an input choice its text identity, its JSON form, its hash and the pick that follows the
 * server's default source. The hash starts from id() and then mixes in the fields id() leaves out,
 * so it covers the same fields that equality compares.
 */
#include "audio/input_choice.h"

#include <functional>

#include "audio/input_tap.h"
#include "platform/core/json.h"
#include "platform/pulse/pulse_devices.h"

namespace tessaron {

std::string InputChoice::id() const {
    std::string text = uid + "#";
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i) text += ",";
        text += std::to_string(channels[i]);
    }
    return text;
}

std::optional<InputChoice> InputChoice::fromJSON(const Json& json) {
    InputChoice c;
    JsonObjectReader r(json);
    r.required("uid", c.uid).required("channels", c.channels).required("device", c.device);
    r.required("mic", c.mic).optional("pair", c.pair);
    if (!r.ok()) return std::nullopt;
    return c;
}

Json InputChoice::toJSON() const {
    Json json = Json::object();
    json["uid"] = uid;
    json["channels"] = jsonValue(channels);
    json["device"] = device;
    if (pair) json["pair"] = *pair;
    json["mic"] = mic;
    return json;
}

std::optional<InputChoice> InputChoice::systemDefault() {
    std::vector<InputChoice> choices = InputTap::inputDevices();
    if (choices.empty()) return std::nullopt;
    const std::string wanted = pulseServer().defaultSource;
    // A default source that is a monitor has no listed choice, so the loop finds no match and the
    // first listed choice is returned.
    for (const InputChoice& c : choices)
        if (!wanted.empty() && c.uid == wanted) return c;
    return choices.front();
}

}  // namespace tessaron

std::size_t std::hash<tessaron::InputChoice>::operator()(const tessaron::InputChoice& c) const noexcept {
    std::size_t h = std::hash<std::string>()(c.id());
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(c.device));
    // An absent pair still mixes in a fixed value, so the steps and their order are the same for
    // every choice.
    mix(c.pair ? std::hash<std::string>()(*c.pair) : 0x51ed);
    mix(c.mic ? 1 : 2);
    return h;
}
