// A learned link: a trigger (a computer key, a MIDI note or a MIDI control change) tied to one action on
// the stage (an effect card on and off, one setting of a card, a media layer in and out, a media
// layer's mix). Plain values compared field by field; the list of links is stored as one JSON array in
// the settings store. Pure functions apart from loadAll and saveAll (main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controllers/midi_message.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

class Defaults;
struct StoreResult;

struct ControlMapping {
    // What sets a link off. Equal when the kind and every field of that kind are equal: the channel
    // belongs to the trigger, and a note never equals a control change of the same number.
    struct Trigger {
        enum class Kind { key, note, control };
        Kind kind = Kind::key;
        std::string key;           // for key: the key's text (learned in lower case)
        std::uint8_t channel = 0;  // for note and control: 0…15 as sent (stored up to 255)
        std::uint8_t number = 0;   // for note: the note; for control: the controller number

        static Trigger ofKey(std::string text) { return {Kind::key, std::move(text), 0, 0}; }
        static Trigger note(std::uint8_t channel, std::uint8_t note) {
            return {Kind::note, {}, channel, note};
        }
        static Trigger control(std::uint8_t channel, std::uint8_t number) {
            return {Kind::control, {}, channel, number};
        }
        // The trigger a MIDI message matches: its note or its controller, on its channel.
        static Trigger of(const MIDIMessage& message);

        // The words shown for it: the key upper-cased ("K"; characters without case as they are),
        // "Note 36", "Knob 74". The channel is not shown.
        std::string label() const;

        friend bool operator==(const Trigger& a, const Trigger& b) {
            if (a.kind != b.kind) return false;
            if (a.kind == Kind::key) return a.key == b.key;
            return a.channel == b.channel && a.number == b.number;
        }
    };

    // What a link drives. Equal when the kind and the id are equal, and for cardSetting the index too.
    struct Action {
        enum class Kind { cardOn, cardSetting, layerOn, layerMix };
        Kind kind = Kind::cardOn;
        Uuid id;                 // the card or media layer
        std::int64_t param = 0;  // for cardSetting: the index in the kind's parameter list

        static Action cardOn(const Uuid& card) { return {Kind::cardOn, card, 0}; }
        static Action cardSetting(const Uuid& card, std::int64_t param) {
            return {Kind::cardSetting, card, param};
        }
        static Action layerOn(const Uuid& layer) { return {Kind::layerOn, layer, 0}; }
        static Action layerMix(const Uuid& layer) { return {Kind::layerMix, layer, 0}; }

        // cardSetting and layerMix follow a value; cardOn and layerOn switch.
        bool continuous() const { return kind == Kind::cardSetting || kind == Kind::layerMix; }

        friend bool operator==(const Action& a, const Action& b) {
            return a.kind == b.kind && a.id == b.id && (a.kind != Kind::cardSetting || a.param == b.param);
        }
    };

    Uuid id;
    Trigger trigger;
    Action action;
    friend bool operator==(const ControlMapping&, const ControlMapping&) = default;

    // The key texts of the application's own key commands, never used for key links: "f", "b", "c",
    // "m", ",", ".", "[", "]", the space and the digits "1" to "8". Compared with the lower-cased text.
    static const std::set<std::string>& reservedKeys();
    // The text lower-cased the way learning stores a key (ASCII letters; anything else as it is).
    static std::string lowerKey(std::string_view text);

    // Whether the link's action names the card or media layer `target`, whatever the action's kind.
    bool drives(const Uuid& target) const { return action.id == target; }
    // Whether a new link of `trigger` and `action` replaces this one: the same trigger or the same action.
    bool clashes(const Trigger& other, const Action& otherAction) const {
        return trigger == other || action == otherAction;
    }

    // One link as stored: {"id": …, "trigger": {"note": {"channel": 0, "note": 36}}, "action":
    // {"cardSetting": {"_0": …, "param": 2}}}. Reading needs "id", "trigger" and "action"; a trigger or
    // action needs exactly one member naming a case (other members are ignored), every field of that
    // case, numbers of channels and notes 0…255 and action ids that read as UUIDs. None otherwise.
    static std::optional<ControlMapping> fromJSON(const Json& json);
    Json toJSON() const;

    // The stored links in stored order. The list is read link by link: a link that does not read is
    // dropped and the others kept. Empty when nothing (or no array) is stored. Main thread.
    static std::vector<ControlMapping> loadAll(Defaults& defaults);
    // Stores the whole list (the empty list as []). A list that cannot be encoded leaves the stored one
    // as it was. Main thread.
    static StoreResult saveAll(const std::vector<ControlMapping>& list, Defaults& defaults);
};

}  // namespace tessaron
