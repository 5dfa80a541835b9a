// The words, families, picker sections and JSON form of controller jobs.
#include "controllers/controller_job.h"

#include <array>
#include <string_view>

#include "platform/core/json.h"

namespace tessaron {
namespace {

using Kind = ControllerJob::Kind;
using Family = ControllerJob::Family;

// One kind's fixed text. A numbered kind has its number put between `title` and `after`, and
// behind `label`: card 5 gives "Card 5 on and off" and "Card 5". No space is added when they are
// joined, so `title` and `label` carry their own trailing one. For the other kinds `after` is not
// read.
struct Words {
    const char* name;   // the JSON member
    const char* title;  // for a numbered job: the text before N; `after` follows it
    const char* after;
    const char* label;  // likewise for the short label, which puts N at the end
    Family family;
};

// One row per kind, in declared order.
constexpr std::array<Words, ControllerJob::kindCount> words{{
    {"scene", "Scene ", "", "Scene ", Family::scenes},
    {"freeze", "Freeze", "", "Freeze", Family::holds},
    {"blackout", "Blackout", "", "Blackout", Family::holds},
    {"bypass", "Bypass", "", "Bypass", Family::holds},
    {"nextPicture", "Next picture", "", "Next", Family::pictures},
    {"previousPicture", "Previous picture", "", "Previous", Family::pictures},
    {"picture", "Picture ", "", "Picture ", Family::pictures},
    {"tap", "Tap tempo", "", "Tap", Family::tempo},
    {"nudgeBack", "Nudge the beat back", "", "Nudge \u2212", Family::tempo},
    {"nudgeOn", "Nudge the beat on", "", "Nudge +", Family::tempo},
    {"card", "Card ", " on and off", "Card ", Family::cards},
    {"solo", "Card ", " alone", "Solo ", Family::cards},
    {"layer", "Layer ", " in and out", "Layer ", Family::cards},
    {"layerMix", "Layer ", "'s mix", "Layer ", Family::cards},
    {"intensity", "Intensity", "", "Intensity", Family::masters},
    {"master", "Master", "", "Master", Family::masters},
    {"crossfade", "Crossfade between two scenes", "", "A \u2194 B", Family::scenes},
    {"sceneSweep", "Sweep through the scenes", "", "Scenes", Family::scenes},
    {"glideLength", "How long a scene takes to come in", "", "Glide", Family::scenes},
    {"play", "Play or pause", "", "Play", Family::song},
    {"loop", "Loop", "", "Loop", Family::song},
    {"record", "Record a video", "", "Record", Family::song},
    {"pin", "Pin the scene", "", "Pin", Family::song},
    {"nextPadSet", "Next pad set", "", "Next set", Family::padSets},
}};

// Looks up by the kind's numeric value, so the rows must stay in the order of the Kind enum: a row
// out of place gives a job another's words and another's JSON name. Too few rows would still
// compile and leave null pointers at the end.
const Words& wordsOf(Kind kind) { return words[static_cast<std::size_t>(kind)]; }

// Both ends are included: from 2 to 4 gives three jobs; `from` above `to` gives none.
std::vector<ControllerJob> numbered(ControllerJob (*make)(std::int64_t), std::int64_t from, std::int64_t to) {
    std::vector<ControllerJob> jobs;
    for (std::int64_t n = from; n <= to; ++n) jobs.push_back(make(n));
    return jobs;
}

ControllerJob::Reading failed(std::string description) { return {std::nullopt, std::move(description)}; }

}  // namespace

const char* ControllerJob::name(Kind kind) { return wordsOf(kind).name; }

// Solo 3 becomes "Card 3 alone", layerMix 2 becomes "Layer 2's mix".
std::string ControllerJob::title() const {
    const Words& w = wordsOf(m_kind);
    if (!isNumbered(m_kind)) return w.title;
    return w.title + std::to_string(m_number) + w.after;
}

// The card kind serves both buttons, which switch the card, and dials, which set its mix, so its
// title depends on the part. Layers need no such case, having a kind for each use.
std::string ControllerJob::partTitle(bool continuous) const {
    if (continuous && m_kind == Kind::card) return "Card " + std::to_string(m_number) + "'s mix";
    return title();
}

std::string ControllerJob::shortLabel() const {
    const Words& w = wordsOf(m_kind);
    if (!isNumbered(m_kind)) return w.label;
    return w.label + std::to_string(m_number);
}

std::string ControllerJob::keyCaption() const {
    return isNumbered(m_kind) ? std::to_string(m_number) : shortLabel();
}

ControllerJob::Family ControllerJob::family() const { return wordsOf(m_kind).family; }

// Kinds named bare in the lists turn into jobs through the implicit constructor, with number 0.
// The card kind is offered in both menus, while layers use layerMix for dials and layer for
// buttons. The number ranges limit only what is offered; read takes numbers outside them too.
std::vector<ControllerJob::MenuSection> ControllerJob::menuSections(bool continuous) {
    if (continuous) {
        return {
            {"Scenes", {Kind::crossfade, Kind::sceneSweep, Kind::glideLength}},
            {"Masters", {Kind::intensity, Kind::master}},
            {"A card's mix", numbered(card, 1, 8)},
            {"A layer's mix", numbered(layerMix, 2, 4)},
        };
    }
    // Built beforehand because this section mixes eight numbered jobs with two that have no
    // number.
    std::vector<ControllerJob> pictures = numbered(picture, 1, 8);
    pictures.push_back(Kind::previousPicture);
    pictures.push_back(Kind::nextPicture);
    return {
        {"The song", {Kind::play, Kind::loop, Kind::record, Kind::pin}},
        {"Scenes", numbered(scene, 1, 8)},
        {"Held while pressed", {Kind::freeze, Kind::blackout, Kind::bypass}},
        {"Pictures", std::move(pictures)},
        {"Tempo", {Kind::tap, Kind::nudgeBack, Kind::nudgeOn}},
        {"Pad sets", {Kind::nextPadSet}},
        {"A card on and off", numbered(card, 1, 8)},
        {"A card alone", numbered(solo, 1, 8)},
        {"A layer in and out", numbered(layer, 2, 4)},
    };
}

// Scene 3 gives {"scene":{"_0":3}} and play gives {"play":{}}. The inner object is written even
// when empty, because read refuses a name whose value is not an object.
Json ControllerJob::toJSON() const {
    Json inner = Json::object();
    if (isNumbered(m_kind)) inner["_0"] = m_number;
    Json outer = Json::object();
    outer[name(m_kind)] = std::move(inner);
    return outer;
}

ControllerJob::Reading ControllerJob::read(const Json& value) {
    if (!value.is_object()) return failed("Expected to decode a job object but found another kind of value.");

    // Only members named after a job count; there must be exactly one.
    std::optional<Kind> found;
    // Points into `value` rather than copying the member, so it must not outlive this call.
    const Json* inner = nullptr;
    int counted = 0;
    // Goes through all members instead of stopping at the first match, so that
    // {"play":{},"loop":{}} is refused, while {"play":{},"other":1} still reads as play.
    for (const auto& [key, member] : value.items()) {
        for (int k = 0; k < kindCount; ++k) {
            if (key != words[static_cast<std::size_t>(k)].name) continue;
            ++counted;
            found = static_cast<Kind>(k);
            inner = &member;
        }
    }
    // Catches none as well as several. Past this line `found` and `inner` are both set, which the
    // dereferences below rely on.
    if (counted != 1) return failed("Invalid number of keys found, expected one.");

    const std::string key = name(*found);
    if (!inner->is_object())
        return failed("Expected to decode an object under \"" + key + "\" but found another kind of value.");
    // The content is not looked at here: {"play":{"_0":4}} reads as play with number 0.
    if (!isNumbered(*found)) return {ControllerJob(*found), {}};

    const auto number = inner->find("_0");
    if (number == inner->end()) return failed("No value associated with key \"_0\" under \"" + key + "\".");
    std::int64_t n = 0;
    if (!readJson(*number, n))
        return failed("Expected a whole number under \"" + key + "\".\"_0\" but found another value.");
    return {ControllerJob(*found, n), {}};
}

}  // namespace tessaron
