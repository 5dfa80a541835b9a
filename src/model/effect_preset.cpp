/*
 * Makes, reads, writes and applies presets, each a whole card under a name. Built-in ones come
 * from builtIn, which turns lists of positions into cards through make and optionValue; the user's
 * pass through loadMine and saveMine as one JSON list. The mine flag ties the two together:
 * saveMine writes only presets that carry it, and loadMine sets it on everything it reads. Either
 * sort becomes a usable card through cardFor, which leaves the preset itself untouched.
 */
#include "model/effect_preset.h"

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

// The reader collects failures over the whole chain and is asked once at the end, so a half-filled
// preset never leaves this function.
std::optional<EffectPreset> EffectPreset::fromJSON(const Json& json) {
    EffectPreset p;
    JsonObjectReader r(json);
    r.required("id", p.id).required("name", p.name).required("kind", p.kind).required("card", p.card);
    r.required("mine", p.mine);
    if (!r.ok()) return std::nullopt;
    return p;
}

Json EffectPreset::toJSON() const {
    return Json{
        {"id", id}, {"name", name}, {"kind", jsonValue(kind)}, {"card", card.toJSON()}, {"mine", mine}};
}

EffectLayer EffectPreset::cardFor(const EffectLayer* replacing) const {
    // Work on a copy, so one preset can be laid over many cards.
    EffectLayer c = card;
    // A group holds adjacent cards of one list; a stored card's group never names one of those here.
    c.group.reset();
    if (replacing) {
        // Keeping the id means that whatever refers to the card by id still finds it after its
        // look is swapped.
        c.id = replacing->id;
        c.enabled = replacing->enabled;
        c.pointX = replacing->pointX;
        c.pointY = replacing->pointY;
    } else {
        // The preset's own card id must not be reused: two cards made from one preset would then
        // share it.
        c.id = Uuid::random();
        c.enabled = true;
    }
    return c;
}

std::vector<EffectPreset> readEffectPresetList(const Json& json) {
    return readLenientList<EffectPreset>(json);
}

std::vector<EffectPreset> EffectPreset::loadMine(Defaults& defaults) {
    std::optional<nlohmann::json> stored = defaults.find(settings::presets);
    if (!stored) return {};
    // The reader drops bad elements silently, so a loss shows only in the counts: 5 stored and 4
    // read hands the raw value to keepUnreadable. The array test is needed as well, because an
    // empty object has size 0, just like the empty list read from it.
    std::vector<EffectPreset> list = readEffectPresetList(Json(*stored));
    // A preset that does not read (one of a kind a newer version made) is gone at the next save.
    if (!stored->is_array() || list.size() != stored->size())
        defaults.keepUnreadable(settings::presets.name, *stored);
    for (EffectPreset& p : list) {
        // Set whatever the stored flag says; a preset left at false would be skipped by the next
        // saveMine and so lost.
        p.mine = true;
        p.card.upgrade();
    }
    return list;
}

StoreResult EffectPreset::saveMine(const std::vector<EffectPreset>& list, Defaults& defaults) {
    Json array = Json::array();
    // Built-in presets are passed over, so a mixed list may be handed in.
    for (const EffectPreset& p : list)
        if (p.mine) array.push_back(p.toJSON());
    // A trial encoding whose text is thrown away. It has to come before set, so that a failure
    // returns with the stored list still in place.
    if (!jsonText(array, JsonStyle::compact)) return {StoreFailure::value, 0};
    return defaults.set(settings::presets, nlohmann::json(array));
}

EffectPreset EffectPreset::make(std::string_view name, const std::vector<double>& positions,
                                EffectKind kind) {
    EffectLayer c(kind);
    // Stops at the shorter of the two lists: parameters without a position keep the value the
    // constructor gave them, and surplus positions are ignored.
    for (std::size_t i = 0; i < positions.size() && i < c.values.size(); ++i) c.values[i] = positions[i];
    // The id is built from kind and name, so it is the same on every call although the card is
    // new. Two presets of one kind must therefore not share a name, and renaming one changes its
    // id.
    return EffectPreset{std::string(rawName(kind)) + "." + std::string(name), std::string(name), kind,
                        std::move(c), false};
}

double EffectPreset::optionValue(int choice, int param, EffectKind kind) {
    const std::vector<ParamSpec>& ps = params(kind);
    if (param < 0 || static_cast<std::size_t>(param) >= ps.size()) return 0;
    const ParamScale& scale = ps[static_cast<std::size_t>(param)].scale;
    auto n = static_cast<int>(scale.choices.size());
    // With a single choice the division below would be by zero.
    if (!scale.isOptions() || n < 2) return 0;
    // Spreads the choices evenly over 0 … 1, the same spacing liveValue uses for a stepping
    // choice: of four choices, number 1 sits at 1/3 and number 3 at 1. The caller keeps choice
    // within 0 … n − 1.
    return static_cast<double>(choice) / (n - 1);
}

std::vector<EffectPreset> EffectPreset::builtIn(EffectKind kind) {
    using K = EffectKind;
    // Lets the tables name a choice by its number instead of a fraction. The second argument must
    // equal the place in the list where the call stands, as in opt(1, 3) for the fourth position;
    // otherwise the fraction is worked out from another parameter's choices.
    auto opt = [kind](int choice, int param) { return optionValue(choice, param, kind); };
    auto m = [kind](std::string_view name, std::vector<double> positions) {
        return make(name, positions, kind);
    };
    // There is no default case, so a kind without an entry here falls through to the empty list at
    // the end.
    switch (kind) {
        // These five kinds share names and positions, yet their preset ids differ because make
        // puts the kind's raw name in front.
        case K::poppies:
        case K::mycelium:
        case K::colony:
        case K::flock:
        case K::frost:
            return {m("Sparse", {0.2, 0.4, 0.4, 0.4}), m("Lush", {0.8, 0.6, 0.7, 0.6})};
        case K::lumaBars:
            return {m("Dots", {0.2, 0.3, 0.3, opt(1, 3)}), m("Equaliser", {0.15, 0.6, 0.25, opt(2, 3)}),
                    m("Pixels", {0.4, 0.4, 0.1, opt(0, 3)})};
        case K::tileEcho:
            return {m("Grid", {0.15, 0.15, 0.5, 0}), m("Strip", {0.6, 0, 0.8, 0.2}),
                    m("Zoom Echo", {0.05, 0.05, 0.6, 0.8})};
        case K::mirror:
            return {m("Butterfly", {opt(0, 0), 0, 0, 0.1}), m("Kaleido", {opt(2, 0), 0, 0.15, 0.3}),
                    m("Mandala", {opt(3, 0), 0.25, 0.05, 0.5})};
        case K::halftone:
            return {m("Newsprint", {0.12, 0.5, 0.5, opt(0, 3)}), m("Comic", {0.3, 0.25, 0.7, opt(0, 3)}),
                    m("Big Dots", {0.75, 0.5, 0.55, opt(1, 3)})};
        case K::ascii:
            return {m("Terminal", {0.35, 0.1, 0.6, 0}), m("Colour Type", {0.25, 1, 0.55, 0.2}),
                    m("Big Letters", {0.85, 0.6, 0.7, 0.1})};
        case K::grain:
            return {m("Fine", {0.15, 0, 0.1}), m("Film", {0.35, 0.3, 0.4}), m("Heavy", {0.7, 0.8, 0.6})};
        case K::dither:
            return {m("Old Mac", {0.15, opt(0, 1), 0.5, opt(0, 3)}),
                    m("Static", {0.25, opt(1, 1), 0.6, opt(1, 3)}),
                    m("Scanline", {0.35, opt(2, 1), 0.5, opt(1, 3)})};
        case K::riso:
            return {m("Two Tone", {opt(0, 0), 0.25, 0.5, 0.5}), m("Misprint", {opt(1, 0), 0.8, 0.45, 0.7}),
                    m("Clean", {opt(2, 0), 0.05, 0.55, 0.15})};
        case K::crt:
            return {m("Telly", {0.4, 0.3, 0.35, 0.6}), m("Monitor", {0.1, 0.1, 0.6, 0.2}),
                    m("Broken", {0.8, 0.9, 0.5, 0.9})};
        case K::bloom:
            return {m("Haze", {0.3, 0.8, 0.4, 0}), m("Neon", {0.65, 0.35, 0.6, 0.6}),
                    m("Highlights", {0.45, 0.2, 0.8, 0})};
        case K::flow:
            return {m("Drift", {0.2, 0.2, 0.15, 0.3}), m("Melt", {0.6, 0.4, 0.4, 0.8}),
                    m("Storm", {0.85, 0.7, 0.8, 1})};
        case K::swirl:
            return {m("Eddy", {0.6, 0.2, 0.05, 0.4}), m("Whirlpool", {0.85, 0.5, 0.3, 0.7}),
                    m("Unwind", {0.25, 0.3, 0.1, 0.6})};
        case K::ripple:
            return {m("Drops", {0.2, 0.4, 0.4, 0.4}), m("Waves", {0.5, 0.3, 0.7, 0.8}),
                    m("Shock", {0.1, 0.9, 0.9, 0.2})};
        case K::gradientMap:
            return {m("Ember", {1, 0.5, 0, opt(0, 3)}), m("Acid", {1, 0.65, 0, opt(1, 3)}),
                    m("Posters", {1, 0.6, 0.4, opt(3, 3)})};
        case K::trails:
            return {m("Wake", {0.5, 0.5}), m("Ghosts", {0.85, 0.5}), m("Tunnel", {0.8, 0.85})};
        case K::stutter:
            return {m("Half Beat", {0.5, opt(0, 1)}), m("Freeze Frame", {0.8, opt(1, 1)}),
                    m("Bar Hold", {0.7, opt(2, 1)})};
        case K::slitscan:
            return {m("Smear", {0.5, opt(0, 1), 0.5, 0}), m("Bands", {0.7, opt(2, 1), 0.5, 0.4}),
                    m("Time Wall", {1, opt(3, 1), 0.8, 0})};
        case K::flower: {
            // The flower presets also set the card's motion; Style keeps its initial position.
            EffectPreset calm = m("Calm", {0.55, 0.2, 0.5, 0.15});
            calm.card.speed = 0.2;
            calm.card.movement = 0.15;
            calm.card.rhythm = Rhythm::free;
            // Replaces the whole list, one flag for each of the five parameters, so liveValue
            // returns every position unmoved by the music.
            calm.card.reacts.assign(5, false);
            // Its reacts list is not touched, so the flags from the card's constructor stay in
            // force.
            EffectPreset groove = m("Groove", {0.85, 0.5, 0.5, 0.4});
            groove.card.speed = 0.5;
            groove.card.movement = 0.45;
            groove.card.rhythm = Rhythm::beat;
            EffectPreset wild = m("Wild", {1, 0.9, 0.55, 0.8});
            wild.card.speed = 0.9;
            wild.card.movement = 1.0;
            wild.card.rhythm = Rhythm::beat;
            wild.card.speedReacts = true;
            // Only the first two parameters follow the music; the flags are in parameter order.
            wild.card.reacts = {true, true, false, false, false};
            EffectPreset slow = m("Slow", {0.9, 0.35, 0.5, 0.25});
            slow.card.speed = 0.35;
            slow.card.movement = 0.3;
            slow.card.rhythm = Rhythm::bar;
            slow.card.reacts.assign(5, false);
            // The order here is the order callers receive, not the order of strength.
            return {calm, groove, wild, slow};
        }
    }
    return {};
}

}  // namespace tessaron
