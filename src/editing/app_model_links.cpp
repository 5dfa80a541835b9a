// Learned key and MIDI links: taking the next key or MIDI control as the trigger of the action being
// learned (and refusing what does not fit), replacing links that clash, forgetting links, the words
// that describe them, and carrying a link out when its key or MIDI message arrives. A link names its
// card or media layer by id only, so it outlives them: one whose target is gone does nothing.
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "platform/store/defaults.h"

namespace tessaron {

namespace {

// Turns a key press or MIDI message into an edit of the stack. learnKey and handleMIDIMessage both
// build a Trigger: while learning holds an action the trigger goes to learnTrigger, otherwise
// performLink runs for the links in mappings that match it. performLink writes through the same
// card and media setters as other edits. learnTrigger and forgetMappings change mappings and then
// save the whole list, so the stored copy follows the one in memory.
const MediaLayer* mediaLayerOf(const Stack& stack, const Uuid& id) {
    auto layer =
        std::find_if(stack.upper.begin(), stack.upper.end(), [&](const MediaLayer& m) { return m.id == id; });
    return layer == stack.upper.end() ? nullptr : &*layer;
}

}  // namespace

void AppModel::learnTrigger(const ControlMapping::Trigger& trigger) {
    TESSARON_ASSERT_MAIN();
    if (!learning.get()) return;
    // Copied, because learning is cleared below while the action is still needed for the new link
    // and the message.
    const ControlMapping::Action action = *learning.get();
    // performLink does nothing on a press for cardSetting and layerMix, so a key or note linked to
    // one of them would be dead.
    if (action.continuous() && trigger.kind != ControlMapping::Trigger::Kind::control) {
        // Learning stays on: the next knob or fader is still taken.
        showMessage("A setting follows a MIDI knob or fader. Move one, or press Esc.");
        return;
    }
    learning.set(std::nullopt);
    mappings.modify([&](std::vector<ControlMapping>& list) {
        // Clashing links go before the push, so the new link is not in the list being tested.
        std::erase_if(list, [&](const ControlMapping& m) { return m.clashes(trigger, action); });
        list.push_back(ControlMapping{Uuid::random(), trigger, action});
    });
    ControlMapping::saveAll(mappings.get(), m_defaults);
    showMessage(trigger.label() + " → " + mappingLabel(action));
}

// Returns whether the key was used up. While learning that is true even for a refused key, so it
// does nothing else; otherwise it is true when a link matched, even one whose target has gone.
bool AppModel::learnKey(std::string_view character) {
    TESSARON_ASSERT_MAIN();
    // Learning and lookup both pass the character through lowerKey, so a stored key and an
    // arriving one are compared in the same form.
    const ControlMapping::Trigger trigger =
        ControlMapping::Trigger::ofKey(ControlMapping::lowerKey(character));
    const bool reserved = ControlMapping::reservedKeys().contains(trigger.key);
    if (learning.get()) {
        if (reserved) {
            showMessage(trigger.label() + " is already Tessaron's. Try another key.");
        } else {
            learnTrigger(trigger);
        }
        return true;
    }
    // The application's own keys are never looked up, even when a stored list links one.
    if (reserved) return false;
    // A copy, so the loop walks a steady list whatever the linked edits set off.
    const std::vector<ControlMapping> links = mappings.get();
    bool used = false;
    for (const ControlMapping& link : links) {
        if (link.trigger != trigger) continue;
        used = true;
        // The 0 is a filler: performLink does not read the value on a press.
        performLink(link.action, 0, true);
    }
    return used;
}

void AppModel::handleMIDIMessage(const MIDIMessage& received) {
    TESSARON_ASSERT_MAIN();
    const ControlMapping::Trigger trigger = ControlMapping::Trigger::of(received);
    const bool press = received.kind == MIDIMessage::Kind::note;
    // A control's 0 to 127 becomes 0 to 1. A note carries no position here, as it counts as a
    // press.
    const double value = press ? 0.0 : received.value / 127.0;
    // Learning comes before live mode, so a control that live mode would claim can still be
    // learned.
    if (learning.get()) {
        learnTrigger(trigger);
        return;
    }
    // A message claimed by live mode stops here and reaches no link.
    if (liveMode.get() && m_services.liveModeClaims(*this, received)) return;
    const std::vector<ControlMapping> links = mappings.get();
    for (const ControlMapping& link : links)
        if (link.trigger == trigger) performLink(link.action, value, press);
}

// A press flips an on/off target, while a control sets it by position, so a fader resting in its
// upper half holds the target on instead of flipping it with each message.
void AppModel::performLink(const ControlMapping::Action& action, double value, bool press) {
    TESSARON_ASSERT_MAIN();
    using Kind = ControlMapping::Action::Kind;
    switch (action.kind) {
        case Kind::cardOn: {
            const std::optional<EffectLayer> card = stack.get().card(action.id);
            if (!card) return;
            // The switch point lies between two MIDI steps: 63 / 127 is about 0.496 and turns the
            // card off, 64 / 127 is about 0.504 and turns it on.
            const bool on = press ? !card->enabled : value >= 0.5;
            setCardEnabled(action.id, on, std::string(on ? "Turn On" : "Turn Off"));
            return;
        }
        case Kind::cardSetting:
            if (!press) setCardValue(action.id, action.param, value, std::string("Change Setting"));
            return;
        case Kind::layerOn: {
            const MediaLayer* layer = mediaLayerOf(stack.get(), action.id);
            // The layer's present state is read below, so a missing layer has to end the case
            // here.
            if (!layer) return;
            setMediaEnabled(action.id, press ? !layer->enabled : value >= 0.5);
            return;
        }
        case Kind::layerMix:
            if (!press) changeMediaMix(action.id, value, "Change Mix");
            return;
    }
}

// Drops the links whose action equals this one, whatever key or control triggers them.
void AppModel::forgetMappings(const ControlMapping::Action& action) {
    TESSARON_ASSERT_MAIN();
    mappings.modify([&](std::vector<ControlMapping>& list) {
        std::erase_if(list, [&](const ControlMapping& m) { return m.action == action; });
    });
    ControlMapping::saveAll(mappings.get(), m_defaults);
}

std::string AppModel::mappingLabel(const ControlMapping::Action& action) const {
    using Kind = ControlMapping::Action::Kind;
    switch (action.kind) {
        case Kind::cardOn: {
            const std::optional<EffectLayer> card = stack.get().card(action.id);
            return (card ? std::string(title(card->kind)) : std::string("An effect")) + " on and off";
        }
        case Kind::cardSetting: {
            const std::optional<EffectLayer> card = stack.get().card(action.id);
            if (!card) return "A setting";
            const std::vector<ParamSpec>& specs = params(card->kind);
            // The setting's index comes from the link, so it is checked against the kind's list
            // before it is used; a negative or too large one gets the general words.
            if (action.param < 0 || action.param >= static_cast<std::int64_t>(specs.size()))
                return "A setting";
            return std::string(title(card->kind)) + " " + specs[static_cast<std::size_t>(action.param)].name;
        }
        case Kind::layerOn:
            return linkLayerName(action.id) + " in and out";
        case Kind::layerMix:
            break;
    }
    return linkLayerName(action.id) + "'s Mix";
}

std::string AppModel::linkLayerName(const Uuid& id) const {
    const std::vector<MediaLayer>& upper = stack.get().upper;
    auto layer = std::find_if(upper.begin(), upper.end(), [&](const MediaLayer& m) { return m.id == id; });
    if (layer == upper.end()) return "A layer";
    // Upper layers are numbered from 2 by their place: index 0 reads "Layer 2", index 2 reads
    // "Layer 4". Moving a layer therefore changes the name its links show.
    return "Layer " + std::to_string(layer - upper.begin() + 2);
}

}  // namespace tessaron
