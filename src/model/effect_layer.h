// An effect card: one effect on the stage with all its settings. A plain value record that is copied
// into undo steps, scenes, templates and presets, compared to skip edits that change nothing, and
// written to and read from JSON with the stack. Also the card's live value on a frame (how its settings
// move with the music), the stepping of its choices and blend, and the queries its views ask.
// Everything here is a pure function of a card (and a frame); any thread, each on its own copy.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/effect_kind.h"
#include "model/layer_enums.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct LiveFrame;

struct EffectLayer {
    Uuid id;  // identity, kept through edits, scenes and glides
    EffectKind kind = EffectKind::poppies;
    bool enabled = true;
    std::vector<double> values;  // one position 0 … 1 per parameter of the kind
    std::vector<bool> reacts;    // per parameter: it moves with the music
    std::vector<double> reach;   // per parameter, −1 … 1: how far and which way
    Pulse pulse = Pulse::low;    // what drives the reacting settings (grown kinds: low, mid, high)
    double amount = 0.5;         // how far the music pushes, 0 … 1
    Feel feel = Feel::punch;
    StepRate step = StepRate::bar;  // how often reacting choices and a stepping blend move on
    double pointX = 0.5;            // the card's point, across, 0 … 1
    double pointY = 0.5;            // the card's point, down, 0 … 1
    double start = 0.5;             // grown: below 0.5 already grown that far, above waits
    double grownBy = 1.0;           // grown: song fraction by which it is fully grown
    Made made = Made::ink;
    double mix = 1.0;  // 0 … 1
    bool mixReacts = false;
    BlendMode blend = BlendMode::normal;
    bool blendSteps = false;  // the blend steps through the nine modes with the music
    Region region = Region::all;
    double spread = 0.5;  // how far the region reaches, 0 … 1
    bool spreadReacts = false;
    double mixReach = 1.0;     // −1 … 1
    double spreadReach = 1.0;  // −1 … 1
    PrintColour printColour = PrintColour::palette;
    std::optional<std::vector<double>> inkColour;  // picked red, green, blue 0 … 1 (any length as stored)
    std::optional<std::vector<double>> paperColour;
    std::optional<std::vector<double>> ink2Colour;
    std::optional<Uuid> group;  // the CardGroup it belongs to
    double speed = 0.5;         // how fast its shapes move on their own, 0 … 1
    double movement = 0.5;      // how much they move, 0 … 1
    bool speedReacts = false;
    Rhythm rhythm = Rhythm::free;

    // An empty record (no values); only readers fill one. Use EffectLayer(kind) for a new card.
    EffectLayer() = default;

    // A new card of `kind` with a fresh id and the kind's defaults.
    explicit EffectLayer(EffectKind kind);

    // Reads a card; none when a required key ("id", "kind", "values", "reacts", "pulse", "amount") is
    // missing, a value has the wrong type, or a kind or number is no case. Nothing is clamped here.
    static std::optional<EffectLayer> fromJSON(const Json& json);
    Json toJSON() const;

    // Fits a card read from storage to its kind: value lists padded or cut, reaches and positions
    // clamped, grownBy kept after the start's wait; grown kinds never grow on hits or beats.
    void upgrade();

    // All 33 fields equal; doubles compared exactly.
    friend bool operator==(const EffectLayer&, const EffectLayer&) = default;

    // --- Live values on a frame ---

    // The position of parameter i on this frame, always 0 … 1. A stored value that is not finite counts
    // as the parameter's initial position; an index outside the kind's parameters or the values gives 0.
    double liveValue(int i, const LiveFrame& frame) const;

    // Whole steps of `step` that `beats` has passed (rounded down; negative for negative beats, 0 when
    // the beat count is not a finite number).
    std::int64_t stepCount(double beats) const;

    // The blend mode in force on this frame (the stepping blend when blendSteps is on).
    BlendMode liveBlend(const LiveFrame& frame) const;

    // Parameter i is a stepping setting: an options parameter of the kind that reacts.
    bool optionSteps(int i) const;

    // --- Queries of the card views ---

    bool pointIsHome() const;     // the point lies at the kind's home, within 0.002 each way
    bool mixIsChanged() const;    // the layer settings differ from a new card's ("Layer ·")
    bool musicIsChanged() const;  // the music settings differ from a new card's ("Music ·")

    // The start slider's text: "Grown 40%" on the left half, "From 45%" on the right.
    static std::string startText(double start);
    // A start position from typed text ("From 45%", "grown 40", "-40", "120"), or none.
    static std::optional<double> startValue(std::string_view typed);

    // The start's wait fraction: min((start − 0.5) × 1.8, 0.9) above one half, else 0.
    static double waitFraction(double start);

    // The card variation of the built-in templates' third scene: every options value moves to the next
    // choice (wrapping from the last to the first), then the first parameter of another scale moves on
    // by 0.3, keeping only the fraction (0.8 → 0.1).
    void varied();

    // --- Glides ---

    // One card between its old state and its target at glide fraction t (the target whole when the kinds
    // differ or t ≥ 1). Lists of uneven length blend only where both have entries.
    static EffectLayer blended(const EffectLayer& old, const EffectLayer& target, double t);
    // Parameter i is an options parameter of the kind whose value differs between old and target.
    static bool optionDiffers(int i, const EffectLayer& old, const EffectLayer& target);
};

}  // namespace tessaron
