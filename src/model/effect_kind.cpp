/*
 * Holds the effect catalogue as two tables, both indexed by the numeric value of `EffectKind`:
 * `kInfo` for texts and card defaults, and the parameter lists built by `makeParams`. The small
 * accessors look a kind up in one of them, so the enum, the stored names in the header and both
 * tables must keep the same order. `kInfo` is a compile-time constant, while the parameter lists
 * are built on the first call of `params`. A new `EffectLayer` copies its starting values from
 * here, and its upgrade fits stored cards to the same lists.
 */
#include "model/effect_kind.h"

namespace tessaron {

namespace {

// What the catalogue knows about a kind apart from its parameters. The rows below fill it by
// position, so reordering these fields means reordering every row.
struct KindInfo {
    std::string_view title;
    EffectFamily family;
    // Not unique to a kind: mycelium, colony, flock and frost share one function, so it cannot
    // serve as a key.
    std::string_view fragment;
    std::string_view blurb;
    Pulse pulse;
    double amount;
    // An index into the kind's parameter list, or −1 when no parameter reacts at first. For Luma
    // Bars it is 1, which is "Grid Y", so reordering a kind's parameters means checking this
    // number too.
    int reacting;
    // Measured downwards: Mycelium's 0.92 puts its root near the bottom edge, and Flower's 0.4
    // lies a little above the middle.
    double homeY;
};

using F = EffectFamily;
using P = Pulse;

// One row per kind, in catalogue order.
constexpr KindInfo kInfo[] = {
    {"Bloom", F::grown, "grown_bloom", "Poppies grow from the point as the song goes, and open in the sun.",
     P::mid, 0.5, -1, 0.5},
    {"Mycelium", F::grown, "grown_mycelium", "Soft threads grow out from a root, further as the song builds.",
     P::mid, 0.5, -1, 0.92},
    {"Colony", F::grown, "grown_mycelium", "Spots seeded by hits spread in rings, meet and merge.", P::mid,
     0.5, -1, 0.5},
    {"Flock", F::grown, "grown_mycelium", "A murmuration that gathers on the lows and scatters on hits.",
     P::low, 0.5, -1, 0.5},
    {"Frost", F::grown, "grown_mycelium", "Ice ferns grow in from the edges toward the point.", P::high, 0.5,
     -1, 0.5},
    {"Luma Bars", F::grid, "fx_luma_bars",
     "The picture as a grid of lights, each as bright as what's under it.", P::low, 0.5, 1, 0.5},
    {"Tile Echo", F::grid, "fx_tile_echo", "The picture repeated in tiles that slide and zoom.", P::mid, 0.25,
     2, 0.5},
    {"Mirror", F::grid, "fx_mirror", "Folded round the point into a kaleidoscope.", P::low, 0.3, 1, 0.5},
    {"Halftone", F::print, "fx_halftone", "Printed in dots that grow with the dark.", P::hit, 0.5, 0, 0.5},
    {"ASCII", F::print, "fx_ascii", "Drawn in letters, light to heavy.", P::high, 0.5, 2, 0.5},
    {"Grain", F::print, "fx_grain", "Film grain over everything.", P::high, 0.5, 0, 0.5},
    {"Dither", F::print, "fx_dither", "One-bit dots, on or off, like an old screen.", P::low, 0.5, 0, 0.5},
    {"Riso", F::print, "fx_riso", "Two spot inks, a little out of register.", P::hit, 0.5, 1, 0.5},
    {"CRT", F::lens, "fx_crt", "A tube telly: bulge, scanlines and colour split.", P::hit, 0.4, 1, 0.5},
    {"Glow", F::lens, "fx_bloom", "A glow round the brightest parts.", P::hit, 0.5, 0, 0.5},
    {"Flow Warp", F::liquid, "fx_flow", "The picture runs like liquid.", P::low, 0.5, 0, 0.5},
    {"Swirl", F::liquid, "fx_swirl", "Twisted round the point.", P::low, 0.4, 1, 0.5},
    {"Ripple", F::liquid, "fx_ripple", "Rings spread from the point on every hit.", P::low, 0.4, 2, 0.5},
    {"Gradient Map", F::liquid, "fx_gradient_map", "Its brightness recoloured along a gradient.", P::beat,
     0.5, 1, 0.5},
    {"Trails", F::time, "fx_trails", "A wake behind everything that moves.", P::low, 0.4, 0, 0.5},
    {"Stutter", F::time, "fx_stutter", "Holds the picture on the beat, then lets it run.", P::beat, 0.5, -1,
     0.5},
    {"Slit-scan", F::time, "fx_slitscan", "Every row from a different moment, so motion smears.", P::low, 0.4,
     2, 0.5},
    {"Flower", F::depth, "fx_flower",
     "A flower in 3D that snaps open and shut with the song, tumbling on its stem.", P::low, 0.5, 0, 0.4},
};
// Catches a row left out or added without its kind, but not two rows swapped; their order has to
// be checked against the enum by eye.
static_assert(std::size(kInfo) == 23);

// The index is not range-checked, so `kind` must be one of the enum's cases. A number from outside
// has to become a kind through a checked reader first.
const KindInfo& info(EffectKind kind) { return kInfo[static_cast<std::size_t>(kind)]; }

// Builds one parameter list per kind, in enum order. The order within a list matters as well: a
// card stores its values by index alone, so inserting a parameter anywhere but at the end would
// hand stored values to the wrong parameters. The last number of each entry is the initial
// position from 0 to 1, not a value in the scale's units. For options, choice c of n sits at c ÷
// (n − 1), so the 1/3 of "Folds" is the second of its four choices, "4".
std::vector<std::vector<ParamSpec>> makeParams() {
    using S = ParamScale;
    const S pct = S::percent();
    // Shared by Halftone and Dither, so their "Paper" choices keep the same wording and order.
    const std::vector<std::string> paper{"Light", "Dark"};
    return {
        {{"Stems", S::count(1, 4.99), 0.6}, {"Cup", pct, 0.35}, {"Bend", pct, 0.4}, {"Grain", pct, 0.5}},
        {{"Threads", S::count(3, 12.99), 0.45},
         {"Wander", pct, 0.5},
         {"Reach", pct, 0.6},
         {"Glow", pct, 0.5}},
        {{"Spread", pct, 0.5}, {"Size", pct, 0.5}, {"Rim", pct, 0.5}, {"Glow", pct, 0.5}},
        {{"Count", S::count(100, 1500), 0.4}, {"Spread", pct, 0.5}, {"Flight", pct, 0.4}, {"Glow", pct, 0.5}},
        {{"Ferns", S::count(3, 12.99), 0.35}, {"Reach", pct, 0.5}, {"Fine", pct, 0.5}, {"Glow", pct, 0.5}},
        {{"Grid X", S::count(8, 160), 0.2},
         {"Grid Y", S::count(8, 160), 0.45},
         {"Spacing", pct, 0.25},
         {"Shape", S::options({"Square", "Circle", "Bar"}), 1.0}},
        {{"Columns", S::count(1, 24), 0.3},
         {"Rows", S::count(1, 12), 0.2},
         {"Shift", S::bipolar(), 0.6},
         {"Zoom", pct, 0.25}},
        {{"Folds", S::options({"2", "4", "6", "8"}), 1.0 / 3.0},
         {"Angle", S::degrees(180), 0},
         {"Spin", pct, 0},
         {"Zoom", pct, 0.2}},
        {{"Size", S::pixels(4, 48), 0.2},
         {"Angle", S::degrees(90), 0.5},
         {"Gain", pct, 0.5},
         {"Paper", S::options(paper), 0}},
        {{"Size", S::pixels(6, 32), 0.45},
         {"Colour", pct, 0.6},
         {"Contrast", pct, 0.55},
         {"Backdrop", pct, 0.15}},
        {{"Amount", pct, 0.25}, {"Size", S::pixels(1, 4), 0.1}, {"Colour", pct, 0.3}},
        {{"Size", S::pixels(2, 12), 0.3},
         {"Pattern", S::options({"Bayer", "Noise", "Lines"}), 0},
         {"Gain", pct, 0.5},
         {"Paper", S::options(paper), 0}},
        {{"Inks", S::options({"Ink + Live", "Ink + Pale", "Live + Pale"}), 0},
         {"Offset", S::pixels(0, 12), 0.3},
         {"Balance", pct, 0.5},
         {"Grain", pct, 0.5}},
        {{"Bulge", pct, 0.4}, {"Split", pct, 0.3}, {"Scanlines", pct, 0.35}, {"Frame", pct, 0.6}},
        {{"Amount", pct, 0.35},
         {"Radius", S::pixels(2, 48), 0.4},
         {"Threshold", pct, 0.55},
         {"Tint", pct, 0}},
        {{"Amount", pct, 0.35}, {"Scale", pct, 0.3}, {"Speed", pct, 0.3}, {"Detail", S::count(1, 6), 0.6}},
        {{"Twist", S::bipolar(), 0.62}, {"Smear", pct, 0.3}, {"Spin", pct, 0.1}, {"Radius", pct, 0.5}},
        {{"Size", pct, 0.3}, {"Speed", pct, 0.4}, {"Depth", pct, 0.5}, {"Life", pct, 0.5}},
        {{"Mix", pct, 1.0},
         {"Contrast", pct, 0.5},
         {"Posterize", S::count(1, 8), 0},
         {"Palette", S::options({"Ember", "Acid", "Mint", "Sky"}), 0}},
        {{"Length", pct, 0.6}, {"Drift", S::bipolar(), 0.5}},
        {{"Hold", pct, 0.5}, {"Every", S::options({"Half", "Beat", "Bar"}), 0.5}},
        {{"Span", pct, 0.5},
         {"Direction", S::options({"Down", "Up", "Left", "Right"}), 0},
         {"Curve", pct, 0.5},
         {"Steps", S::count(0, 16), 0}},
        // The flower's styles are the space source's styles, in their order.
        {{"Open", pct, 0.8},
         {"Swell", pct, 0.5},
         {"Size", pct, 0.5},
         {"Colour", pct, 0.4},
         {"Style", S::options({"Dots", "Studio", "Print"}), 0.5}},
    };
}

}  // namespace

// Filled once by the lambda on the first call; C++ guards that initialisation across threads, and
// the returned reference stays valid until the program ends.
const std::array<EffectKind, 23>& allEffectKinds() {
    static const std::array<EffectKind, 23> kinds = [] {
        std::array<EffectKind, 23> a{};
        // Works because the enumerators have no explicit values and so count up from 0: poppies is
        // 0 and flower is 22. Giving one of them a number of its own would break this and both
        // table lookups.
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<EffectKind>(i);
        return a;
    }();
    return kinds;
}

std::optional<EffectKind> effectKindFromName(std::string_view name) { return enumFromName<EffectKind>(name); }

// This is the name to store, and it can clash with another kind's title: `EffectKind::bloom` has
// the raw name "bloom" but the title "Glow", while the title "Bloom" belongs to poppies.
std::string_view rawName(EffectKind kind) { return enumName(kind); }
std::string_view title(EffectKind kind) { return info(kind).title; }
std::string_view blurb(EffectKind kind) { return info(kind).blurb; }
std::string_view fragmentName(EffectKind kind) { return info(kind).fragment; }
EffectFamily family(EffectKind kind) { return info(kind).family; }
bool isGrown(EffectKind kind) { return family(kind) == EffectFamily::grown; }
// Defined by exclusion: a kind added to the grown family counts as drawing beads unless it is
// excluded here as poppies is.
bool drawsBeads(EffectKind kind) { return isGrown(kind) && kind != EffectKind::poppies; }

const std::vector<ParamSpec>& params(EffectKind kind) {
    // Built once, behind the static's guard; read-only afterwards, so any thread may read it.
    static const std::vector<std::vector<ParamSpec>> all = makeParams();
    // Returns a reference into the static table, so callers can keep it without copying the list.
    // Like `info`, it relies on a valid kind.
    return all[static_cast<std::size_t>(kind)];
}

// Rows of the grown family should name low, mid or high, because `EffectLayer::upgrade` turns hit
// and beat into mid for them, and a new card would then change once it was stored and upgraded.
Pulse defaultPulse(EffectKind kind) { return info(kind).pulse; }
double defaultAmount(EffectKind kind) { return info(kind).amount; }
int reactingParam(EffectKind kind) { return info(kind).reacting; }
double homeY(EffectKind kind) { return info(kind).homeY; }

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a family is added.
std::string_view title(EffectFamily f) {
    switch (f) {
        case EffectFamily::depth:
            return "3D";
        case EffectFamily::grown:
            return "Grown";
        case EffectFamily::grid:
            return "Grid & slices";
        case EffectFamily::print:
            return "Print";
        case EffectFamily::lens:
            return "Lens & screen";
        case EffectFamily::liquid:
            return "Liquid";
        case EffectFamily::time:
            return "Time";
    }
    // Reached only with a number that is no family; the title is then empty.
    return {};
}

// Lists 3D first although its one kind, flower, comes last in the catalogue, so walking the
// families does not visit the kinds in catalogue order.
const std::array<EffectFamily, 7>& allEffectFamilies() {
    static constexpr std::array<EffectFamily, 7> families{
        EffectFamily::depth, EffectFamily::grown,  EffectFamily::grid, EffectFamily::print,
        EffectFamily::lens,  EffectFamily::liquid, EffectFamily::time};
    return families;
}

}  // namespace tessaron
