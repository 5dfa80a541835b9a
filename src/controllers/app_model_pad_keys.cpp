// AppModel's computer keys for pads: each pad of a model may have one key, which in Live mode presses
// that pad on the controller in use as a finger would (through the controller watch) and lets it go
// with the key. The user's keys are kept per model as changes from the default keys, in
// `controllerKeyboard` and the settings store; an empty key there takes a default key away.
#include <algorithm>

#include "app/app_model.h"
#include "controllers/pad_keys.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

constexpr double kKeyVelocity = 0.8;

}  // namespace

std::map<std::string, std::string> AppModel::padKeys(const std::string& model) const {
    std::map<std::string, std::string> keys = defaultPadKeys(model);
    const auto& keyboard = controllerKeyboard.get();
    if (const auto changes = keyboard.find(model); changes != keyboard.end()) {
        for (const auto& [pad, key] : changes->second) {
            if (key.empty()) {
                keys.erase(pad);
            } else {
                keys[pad] = key;
            }
        }
    }
    return keys;
}

void AppModel::setComputerKey(const std::optional<std::string>& key, MIDIControlKey part,
                              const std::string& model) {
    TESSARON_ASSERT_MAIN();
    const std::optional<std::string> wanted = key ? std::optional(padtext::lowered(*key)) : std::nullopt;
    const std::map<std::string, std::string> defaults = defaultPadKeys(model);
    auto keyboard = controllerKeyboard.get();
    std::map<std::string, std::string> changes;
    if (const auto entry = keyboard.find(model); entry != keyboard.end()) changes = entry->second;
    const std::string pad = part.padSetKey();

    // A key plays one pad of a model: any other pad that has it now is left without one.
    if (wanted) {
        for (const auto& [other, inEffect] : padKeys(model)) {
            if (other == pad || inEffect != *wanted) continue;
            if (defaults.count(other)) {
                changes[other] = "";
            } else {
                changes.erase(other);
            }
        }
    }
    const auto fallback = defaults.find(pad);
    if (fallback != defaults.end()) {
        if (!wanted) {
            changes[pad] = "";
        } else if (*wanted == fallback->second) {
            changes.erase(pad);
        } else {
            changes[pad] = *wanted;
        }
    } else if (wanted) {
        changes[pad] = *wanted;
    } else {
        changes.erase(pad);
    }

    if (changes.empty()) {
        keyboard.erase(model);
    } else {
        keyboard[model] = changes;
    }
    controllerKeyboard.set(keyboard);
    m_defaults.set(settings::controllerKeyboard, nlohmann::json(keyboard));
}

bool AppModel::liveKeyDown(const KeyEvent& event) {
    TESSARON_ASSERT_MAIN();
    if (!liveMode.get() || liveLeaving.get()) return false;
    if (event.text.empty()) return false;
    const std::string character = padtext::lowered(event.text);
    if (padtext::length(character) != 1) return false;

    const MIDIController controller = controllerInUse();
    const ControllerProfile profile = liveProfile(controller.id, controller.name);
    std::optional<std::string> pad;
    for (const auto& [padKey, key] : padKeys(profile.model)) {
        if (key == character) {
            pad = padKey;
            break;
        }
    }
    if (!pad) return false;
    const auto part = std::find_if(profile.parts.begin(), profile.parts.end(), [&](const ControllerPart& p) {
        return p.key && p.key->padSetKey() == *pad;
    });
    if (part == profile.parts.end()) return false;
    // Computer keys play only parts that send notes.
    if (!part->key->isNote()) return false;

    const std::uint8_t note = part->key->number;
    if (event.down) {
        if (event.repeat) return true;
        liveWatch->press(controller.id, note, true, kKeyVelocity);
        heldKeys[event.code] = HeldKey{HeldKey::Kind::pad, controller.id, note};
        return true;
    }
    releasePad(controller.id, note);
    return true;
}

bool AppModel::liveKeyUp(std::uint16_t code) {
    TESSARON_ASSERT_MAIN();
    const auto held = heldKeys.find(code);
    if (held == heldKeys.end()) return false;
    const HeldKey key = held->second;
    heldKeys.erase(held);
    switch (key.kind) {
        case HeldKey::Kind::pad:
            releasePad(key.controller, key.note);
            break;
        case HeldKey::Kind::freeze:
            frozen.set(false);
            break;
        case HeldKey::Kind::blackout:
            blackout.set(false);
            break;
        case HeldKey::Kind::compare:
            setComparing(false);
            break;
    }
    return true;
}

void AppModel::releasePad(std::int32_t controller, std::uint8_t note) {
    TESSARON_ASSERT_MAIN();
    liveWatch->press(controller, note, false, kKeyVelocity);
}

}  // namespace tessaron
