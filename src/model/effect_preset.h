// Effect presets: one saved card under a name, a starting point for one effect kind. The built-in ones
// are made in code on every call and never stored; the user's are one list in the settings store, each
// card upgraded when read. A preset is laid over a card (which keeps its id, on/off and point) or makes
// a new one. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/effect_layer.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

class Defaults;
struct StoreResult;

struct EffectPreset {
    std::string id;    // built-in: "<kind raw name>.<name>" (halftone.Newsprint); the user's: UUID text
    std::string name;  // shown on its chip and in menus
    EffectKind kind = EffectKind::poppies;
    EffectLayer card;   // the saved card, of `kind`
    bool mine = false;  // the user's (true) or built in (false)

    // All five keys required; an unknown kind or a card that fails fails the preset.
    static std::optional<EffectPreset> fromJSON(const Json& json);
    Json toJSON() const;
    friend bool operator==(const EffectPreset&, const EffectPreset&) = default;

    // The card to use: the preset's card with the id, on/off and point of `replacing`, or with a fresh
    // id, on, and the preset card's own point when there is no card to replace. It is in no group; every
    // other field is the preset's.
    EffectLayer cardFor(const EffectLayer* replacing) const;

    // The user's presets in stored order, each marked as the user's and its card upgraded; elements that
    // do not read are dropped. Empty when nothing usable is stored.
    static std::vector<EffectPreset> loadMine(Defaults& defaults);
    // Stores the presets of `list` that are the user's, in order, as one JSON array. A list that cannot
    // be encoded leaves the stored one as it was.
    static StoreResult saveMine(const std::vector<EffectPreset>& list, Defaults& defaults);

    // The built-in presets of a kind, in catalogue order; new card ids on every call.
    static std::vector<EffectPreset> builtIn(EffectKind kind);
    // One built-in preset: a new card of `kind` with the first positions set from `positions`.
    static EffectPreset make(std::string_view name, const std::vector<double>& positions, EffectKind kind);
    // The position that selects choice `choice` of parameter `param` of `kind`: c / (n − 1), or 0 when the
    // parameter is not an options parameter with at least two choices.
    static double optionValue(int choice, int param, EffectKind kind);
};

// Reads a JSON array of presets leniently: elements that do not read are dropped, the others kept in
// order; anything but an array gives the empty list. Never fails.
std::vector<EffectPreset> readEffectPresetList(const Json& json);

}  // namespace tessaron
