/*
 * Converts learned links to and from their stored JSON, and supplies the key texts and labels used
 * with them. Reading is strict within a link and lenient across the list: fromJSON hands the
 * trigger and action to readTrigger and readAction, which use oneCase to find the member naming
 * the case, and a failure in either rejects the whole link. toJSON writes the same shape through
 * triggerJSON and actionJSON. loadAll and saveAll move the list between these values and the
 * settings store.
 */
#include "controllers/control_mapping.h"

#include <array>
#include <string_view>

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

namespace {

// The places are the case numbers readTrigger switches on; triggerJSON spells the same names
// itself, so both must change together.
constexpr std::array<std::string_view, 3> triggerCases{"key", "note", "control"};
// In the order of Action::Kind: readAction casts a place to the kind and actionJSON uses the kind
// as the place. Place 1, "cardSetting", is Kind::cardSetting.
constexpr std::array<std::string_view, 4> actionCases{"cardOn", "cardSetting", "layerOn", "layerMix"};

// The one member of an enumeration's object that names a case: its case number and inner object.
// None when no member or more than one names a case, or the inner value is no object.
template <std::size_t N>
std::optional<std::pair<std::size_t, const Json*>> oneCase(const Json& value,
                                                           const std::array<std::string_view, N>& cases) {
    if (!value.is_object()) return std::nullopt;
    std::optional<std::pair<std::size_t, const Json*>> found;
    // Goes through the members rather than stopping at the first match, so that a second case is
    // noticed. The pointer found leads into `value` and must not outlive it.
    for (auto it = value.begin(); it != value.end(); ++it) {
        for (std::size_t i = 0; i < N; ++i) {
            if (it.key() != cases[i]) continue;
            if (found) return std::nullopt;  // two cases in one value
            found = std::make_pair(i, &it.value());
        }
    }
    if (!found || !found->second->is_object()) return std::nullopt;
    return found;
}

// The range is checked on the wide integer, before narrowing: 256 would otherwise become 0. On
// failure `out` is left as it was.
bool readByte(const JsonObjectReader& r, std::string_view key, std::uint8_t& out) {
    const Json* v = r.find(key);
    std::int64_t n = 0;
    if (v == nullptr || !readJson(*v, n) || n < 0 || n > 255) return false;
    out = static_cast<std::uint8_t>(n);
    return true;
}

std::optional<ControlMapping::Trigger> readTrigger(const Json& value) {
    const auto found = oneCase(value, triggerCases);
    if (!found) return std::nullopt;
    const JsonObjectReader r(*found->second);
    ControlMapping::Trigger t;
    switch (found->first) {
        case 0: {
            t.kind = ControlMapping::Trigger::Kind::key;
            const Json* text = r.find("_0");
            if (text == nullptr || !readJson(*text, t.key)) return std::nullopt;
            return t;
        }
        case 1:
            t.kind = ControlMapping::Trigger::Kind::note;
            if (!readByte(r, "channel", t.channel) || !readByte(r, "note", t.number)) return std::nullopt;
            return t;
        default:
            t.kind = ControlMapping::Trigger::Kind::control;
            if (!readByte(r, "channel", t.channel) || !readByte(r, "number", t.number)) return std::nullopt;
            return t;
    }
}

std::optional<ControlMapping::Action> readAction(const Json& value) {
    const auto found = oneCase(value, actionCases);
    if (!found) return std::nullopt;
    JsonObjectReader r(*found->second);
    ControlMapping::Action a;
    a.kind = static_cast<ControlMapping::Action::Kind>(found->first);
    r.required("_0", a.id);
    // The other kinds have no "param", so it keeps its 0. A failed read shows in r.ok() below.
    if (a.kind == ControlMapping::Action::Kind::cardSetting) r.required("param", a.param);
    if (!r.ok()) return std::nullopt;
    return a;
}

Json triggerJSON(const ControlMapping::Trigger& t) {
    switch (t.kind) {
        case ControlMapping::Trigger::Kind::key:
            return Json{{"key", Json{{"_0", t.key}}}};
        case ControlMapping::Trigger::Kind::note:
            return Json{{"note", Json{{"channel", int(t.channel)}, {"note", int(t.number)}}}};
        case ControlMapping::Trigger::Kind::control:
            break;
    }
    return Json{{"control", Json{{"channel", int(t.channel)}, {"number", int(t.number)}}}};
}

Json actionJSON(const ControlMapping::Action& a) {
    Json inner{{"_0", a.id.text()}};
    if (a.kind == ControlMapping::Action::Kind::cardSetting) inner["param"] = a.param;
    Json outer = Json::object();
    outer[std::string(actionCases[static_cast<std::size_t>(a.kind)])] = std::move(inner);
    return outer;
}

}  // namespace

// Any kind other than a note becomes a control trigger.
ControlMapping::Trigger ControlMapping::Trigger::of(const MIDIMessage& message) {
    return message.kind == MIDIMessage::Kind::note ? note(message.channel, message.number)
                                                   : control(message.channel, message.number);
}

std::string ControlMapping::Trigger::label() const {
    switch (kind) {
        case Kind::key: {
            std::string upper = key;
            // Works byte by byte on a to z, so the bytes of a multi-byte UTF-8 character pass
            // unchanged.
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            return upper;
        }
        case Kind::note:
            return "Note " + std::to_string(number);
        case Kind::control:
            break;
    }
    return "Knob " + std::to_string(number);
}

const std::set<std::string>& ControlMapping::reservedKeys() {
    static const std::set<std::string> keys{"f", "b", "c", "m", ",", ".", "[", "]", " ",
                                            "1", "2", "3", "4", "5", "6", "7", "8"};
    return keys;
}

// Reserved keys and key triggers are compared exactly, so "K" has to become "k" before either
// comparison.
std::string ControlMapping::lowerKey(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<ControlMapping> ControlMapping::fromJSON(const Json& json) {
    ControlMapping m;
    JsonObjectReader r(json);
    r.required("id", m.id);
    const Json* trigger = r.find("trigger");
    const Json* action = r.find("action");
    if (!r.ok() || trigger == nullptr || action == nullptr) return std::nullopt;
    std::optional<Trigger> t = readTrigger(*trigger);
    std::optional<Action> a = readAction(*action);
    if (!t || !a) return std::nullopt;
    m.trigger = std::move(*t);
    m.action = *a;
    return m;
}

// An action's param is written for cardSetting alone; for other kinds it reads back as 0, which
// equality ignores.
Json ControlMapping::toJSON() const {
    return Json{{"id", id.text()}, {"trigger", triggerJSON(trigger)}, {"action", actionJSON(action)}};
}

std::vector<ControlMapping> ControlMapping::loadAll(Defaults& defaults) {
    std::optional<nlohmann::json> stored = defaults.find(settings::mappings);
    if (!stored) return {};
    // Link by link: one damaged link must not cost the others, which the next save would write over; its
    // text is kept first.
    std::vector<ControlMapping> list = readLenientList<ControlMapping>(Json(*stored));
    // Five stored links with one damaged give a list of four, and the whole stored value is kept
    // aside. The array test is needed as well: an empty object has size 0, just like the empty
    // list read from it.
    if (!stored->is_array() || list.size() != stored->size())
        defaults.keepUnreadable(settings::mappings.name, *stored);
    return list;
}

StoreResult ControlMapping::saveAll(const std::vector<ControlMapping>& list, Defaults& defaults) {
    Json array = jsonValue(list);
    // A trial encoding whose text is thrown away; it has to come before the set, so that a failure
    // leaves the store untouched.
    if (!jsonText(array, JsonStyle::compact)) return {StoreFailure::value, 0};
    return defaults.set(settings::mappings, nlohmann::json(array));
}

}  // namespace tessaron
