// The fixed catalogue of the 23 effect kinds: stored name, title, description, family, the shader
// function that draws it, its parameters, and the defaults a new card of the kind starts with.
// Constant data and pure functions; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "model/layer_enums.h"
#include "model/param_scale.h"
#include "platform/core/json_fwd.h"

namespace tessaron {

// In catalogue order; the raw name (stored as a card's "kind") is the case name.
enum class EffectKind {
    poppies,
    mycelium,
    colony,
    flock,
    frost,
    lumaBars,
    tileEcho,
    mirror,
    halftone,
    ascii,
    grain,
    dither,
    riso,
    crt,
    bloom,
    flow,
    swirl,
    ripple,
    gradientMap,
    trails,
    stutter,
    slitscan,
    flower,
};

// Families group the kinds in the picker; never stored.
enum class EffectFamily { depth, grown, grid, print, lens, liquid, time };

template <>
struct JsonEnum<EffectKind> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 23> names{
        "poppies",  "mycelium", "colony",      "flock",  "frost",   "lumaBars", "tileEcho", "mirror",
        "halftone", "ascii",    "grain",       "dither", "riso",    "crt",      "bloom",    "flow",
        "swirl",    "ripple",   "gradientMap", "trails", "stutter", "slitscan", "flower"};
};

// All 23 kinds in catalogue order.
const std::array<EffectKind, 23>& allEffectKinds();

// The kind whose raw name is exactly `name` (case-sensitive), or none.
std::optional<EffectKind> effectKindFromName(std::string_view name);

std::string_view rawName(EffectKind kind);       // "poppies"
std::string_view title(EffectKind kind);         // "Bloom" (titles and raw names are independent)
std::string_view blurb(EffectKind kind);         // the one-line description
std::string_view fragmentName(EffectKind kind);  // the shader function that draws it, e.g. "fx_halftone"
EffectFamily family(EffectKind kind);
bool isGrown(EffectKind kind);     // poppies, mycelium, colony, flock, frost
bool drawsBeads(EffectKind kind);  // the grown kinds drawn by "grown_mycelium"

// Its parameters in order (the index into a card's value lists); the same list every time.
const std::vector<ParamSpec>& params(EffectKind kind);

// What a new card of the kind starts with.
Pulse defaultPulse(EffectKind kind);
double defaultAmount(EffectKind kind);
int reactingParam(EffectKind kind);  // the one parameter that reacts in a new card, or −1 for none
double homeY(EffectKind kind);       // the card's home point is (0.5, homeY)

// The family's title, which is also its identity: "3D", "Grown", "Grid & slices", …
std::string_view title(EffectFamily family);
const std::array<EffectFamily, 7>& allEffectFamilies();

}  // namespace tessaron
