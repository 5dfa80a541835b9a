/*
 * Pins the catalogue of effect kinds and the scales that turn a slider position from 0 to 1 into
 * text and typed text back into a position. The scale tests take their scales out of the catalogue
 * by parameter name, so renaming a parameter there makes them throw. The last test covers the
 * numbers of the blend modes and the beats in each step rate.
 */
#include "model/effect_kind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaron {

namespace {

// Returns a reference into the list that params gives, so that list has to outlive the call. The
// catalogue test checks that params hands out the same list each time.
const ParamSpec& param(EffectKind kind, const char* name) {
    for (const ParamSpec& p : params(kind))
        if (p.name == name) return p;
    throw std::logic_error(name);
}

}  // namespace

TEST(EffectKind, CatalogueNamesAndFamilies) {
    ASSERT_EQ(allEffectKinds().size(), 23u);
    EXPECT_EQ(allEffectKinds().front(), EffectKind::poppies);
    EXPECT_EQ(allEffectKinds().back(), EffectKind::flower);
    EXPECT_EQ(rawName(EffectKind::gradientMap), "gradientMap");
    // Names and titles cross here: poppies is titled "Bloom" while bloom is titled "Glow". Lookup
    // goes by the raw name and minds capitals, so neither "glow" nor "Poppies" finds a kind.
    EXPECT_EQ(title(EffectKind::poppies), "Bloom");
    EXPECT_EQ(title(EffectKind::bloom), "Glow");
    EXPECT_EQ(fragmentName(EffectKind::frost), "grown_mycelium");
    EXPECT_EQ(fragmentName(EffectKind::gradientMap), "fx_gradient_map");
    EXPECT_EQ(effectKindFromName("slitscan"), EffectKind::slitscan);
    EXPECT_FALSE(effectKindFromName("Poppies"));
    EXPECT_FALSE(effectKindFromName("glow"));
    EXPECT_EQ(title(family(EffectKind::flower)), "3D");
    EXPECT_EQ(title(family(EffectKind::crt)), "Lens & screen");
    int grown = 0, beads = 0;
    for (EffectKind k : allEffectKinds()) {
        grown += isGrown(k);
        beads += drawsBeads(k);
        EXPECT_EQ(effectKindFromName(rawName(k)), k);
        // Compares addresses, not contents: a list built anew on each call would leave references
        // from param dangling.
        EXPECT_EQ(&params(k), &params(k));
        EXPECT_GE(params(k).size(), 2u);
        EXPECT_LE(params(k).size(), 5u);
    }
    EXPECT_EQ(grown, 5);
    EXPECT_EQ(beads, 4);
    EXPECT_EQ(params(EffectKind::grain).size(), 3u);
    EXPECT_EQ(params(EffectKind::flower).size(), 5u);
    // An exact third, the place of the second of four options: 1/3 × 3 = 1.
    EXPECT_EQ(params(EffectKind::mirror)[0].initial, 1.0 / 3.0);
}

TEST(ParamScale, TextOfPositions) {
    const ParamScale stems = param(EffectKind::poppies, "Stems").scale;
    const ParamScale shift = param(EffectKind::tileEcho, "Shift").scale;
    const ParamScale folds = param(EffectKind::mirror, "Folds").scale;
    const ParamScale size = param(EffectKind::halftone, "Size").scale;
    const ParamScale angle = param(EffectKind::halftone, "Angle").scale;
    struct Case {
        // Bracing the case array keeps a temporary bound to this reference alive as long as the
        // array itself.
        const ParamScale& scale;
        double t;
        const char* text;
    };
    // Stems fit t × 4 rounded up and never below 1: 0.75 gives 3, 0.76 gives 3.04 and so 4. Shift
    // runs from -100 to +100 and rounds to the nearest: 0.503 is 0.6, shown as +1. Positions
    // outside 0–1 are held to the ends, and NaN reads as the bottom.
    const Case cases[] = {
        {stems, 0, "1"},
        {stems, 0.75, "3"},
        {stems, 0.76, "4"},
        {stems, 1, "4"},
        {stems, 7, "4"},
        {stems, -3, "1"},
        {shift, 0.5, "0"},
        {shift, 0.6, "+20"},
        {shift, 0.25, "-50"},
        {shift, 0.503, "+1"},
        {shift, 0.497, "-1"},
        {folds, 1.0 / 3.0, "4"},
        {folds, 0.5, "6"},
        {folds, 2, "8"},
        {size, 0.2, "13 px"},
        {angle, 0.5, "45\u00B0"},
        {ParamScale::percent(), 0.35, "35%"},
        {ParamScale::percent(), 0.005, "1%"},
        {ParamScale::percent(), std::nan(""), "0%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.scale.text(c.t), c.text) << c.t;
}

TEST(ParamScale, PositionOfTypedText) {
    const ParamScale threads = param(EffectKind::mycelium, "Threads").scale;
    const ParamScale shift = param(EffectKind::tileEcho, "Shift").scale;
    const ParamScale angle = param(EffectKind::halftone, "Angle").scale;
    const ParamScale pct = ParamScale::percent();
    struct Case {
        const ParamScale& scale;
        const char* typed;
        std::optional<double> position;
    };
    // Spaces and tabs around the text, a unit in either case and the typographic minus are
    // accepted, and numbers past the range stop at its end: 135° on the 0–90 angle gives 1.
    // Anything not finite gives no position, and neither does an option scale such as Folds, even
    // for a text it shows itself.
    const Case cases[] = {
        {shift, "\u221250", 0.25},
        {shift, "-50", 0.25},
        {shift, "+20", 0.6},
        {pct, "  35 %\t", 0.35},
        {pct, "35px", 0.35},
        {pct, "35PX", 0.35},
        {pct, "3.5e1", 0.35},
        {angle, "135\u00B0", 1.0},
        {angle, "-10", 0.0},
        {threads, "40", 1.0},
        {pct, "abc", std::nullopt},
        {pct, "", std::nullopt},
        {pct, "inf", std::nullopt},
        {pct, "1e400", std::nullopt},
        {pct, "nan", std::nullopt},
        {pct, "35\n", std::nullopt},  // line breaks are not trimmed
        {pct, "+-3", std::nullopt},
        {pct, "3 5", std::nullopt},
        {param(EffectKind::mirror, "Folds").scale, "4", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<double> p = c.scale.position(c.typed);
        ASSERT_EQ(p.has_value(), c.position.has_value()) << c.typed;
        if (p) {
            EXPECT_NEAR(*p, *c.position, 1e-12) << c.typed;
        }
    }
    // A typed whole count reads back as itself.
    for (int n = 3; n <= 12; ++n)
        EXPECT_EQ(threads.text(*threads.position(std::to_string(n))), std::to_string(n));
    EXPECT_GT(*threads.position("3"), 0.0);
}

TEST(ParamScale, OptionIndex) {
    // The index is t × (count − 1), rounded and held to the list, so a count of 1 gives 0 whatever
    // the position.
    EXPECT_EQ(ParamScale::optionIndex(4, 1.0 / 3.0), 1);
    EXPECT_EQ(ParamScale::optionIndex(4, 0.5), 2);  // 1.5 rounds up
    EXPECT_EQ(ParamScale::optionIndex(3, -2), 0);
    EXPECT_EQ(ParamScale::optionIndex(3, 9), 2);
    EXPECT_EQ(ParamScale::optionIndex(3, std::numeric_limits<double>::infinity()), 2);
    EXPECT_EQ(ParamScale::optionIndex(3, std::nan("")), 0);
    EXPECT_EQ(ParamScale::optionIndex(1, 0.9), 0);
}

TEST(LayerEnums, NumbersAndBeats) {
    // The modes are numbered 0 to 8; numbers outside are refused rather than held to the nearest
    // mode.
    EXPECT_EQ(blendModeFromNumber(8), BlendMode::softLight);
    EXPECT_FALSE(blendModeFromNumber(9));
    EXPECT_FALSE(blendModeFromNumber(-1));
    EXPECT_EQ(beats(StepRate::beat), 1);
    EXPECT_EQ(beats(StepRate::bar), 4);
    EXPECT_EQ(beats(StepRate::fourBars), 16);
}

}  // namespace tessaron
