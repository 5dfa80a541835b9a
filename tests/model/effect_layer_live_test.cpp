/*
 * Pins what an effect card yields at one moment of the music, and what its views say about it. A
 * LiveFrame carries the levels and the beat count; liveValue adds the level to a stored value or
 * steps a choice along, and liveBlend steps the blend mode by the same count. The later tests need
 * no frame: they check when a card counts as changed from its kind's defaults and how its start is
 * written and typed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/effect_layer.h"
#include "model/live_frame.h"

namespace tessaron {

namespace {

// A frame whose felt level for (feel, pulse) is `level`, everything else 0.
LiveFrame feltFrame(Feel feel, Pulse pulse, double level, double beats = 0) {
    // Fills both tables with zeros at full size, so a lookup of another feel or pulse finds a 0
    // instead of falling back, and a card reading the wrong pair shows up in the result.
    LiveFrame f;
    f.pulses.assign(5, 0.0);
    f.felt.assign(3, std::vector<double>(5, 0.0));
    f.felt[static_cast<std::size_t>(feel)][static_cast<std::size_t>(pulse)] = level;
    f.beats = beats;
    return f;
}

EffectLayer halftoneExample() {
    EffectLayer c(EffectKind::halftone);
    c.values = {0.2, 0.5, 0.5, 0};
    c.reacts = {true, false, false, false};
    c.reach = {1, 1, 1, 1};
    c.amount = 0.5;
    c.pulse = Pulse::hit;
    c.feel = Feel::punch;
    return c;
}

}  // namespace

TEST(LiveFrame, LevelFallsBackFromFeltToPulsesToZero) {
    // The fallback is taken entry by entry. With one entry in the first felt row, low reads 0.9
    // from it while mid goes on to the plain pulses and gets 0.2; an empty row or a row past the
    // end does the same. With four pulses, beat has no entry and gives 0.
    LiveFrame f;
    EXPECT_EQ(f.level(Pulse::hit, Feel::snap), 0.0);
    f.pulses = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(f.level(Pulse::hit, Feel::snap), 0.4);
    EXPECT_EQ(f.level(Pulse::beat, Feel::snap), 0.0);
    f.felt = {{0.9}, {}};
    EXPECT_EQ(f.level(Pulse::low, Feel::float_), 0.9);
    EXPECT_EQ(f.level(Pulse::mid, Feel::float_), 0.2);
    EXPECT_EQ(f.level(Pulse::low, Feel::punch), 0.1);
}

TEST(EffectLayerLive, ReactingValuesFollowTheLevel) {
    EffectLayer c = halftoneExample();
    LiveFrame f = feltFrame(Feel::punch, Pulse::hit, 0.8);
    // Stored value plus amount × reach × level: 0.2 + 0.5 × 1 × 0.8 = 0.6. The next three
    // parameters do not react and keep their stored values.
    EXPECT_NEAR(c.liveValue(0, f), 0.6, 1e-12);
    EXPECT_EQ(c.liveValue(1, f), 0.5);
    EXPECT_EQ(c.liveValue(2, f), 0.5);
    EXPECT_EQ(c.liveValue(3, f), 0.0);
    // A negative reach pulls down: 0.2 − 0.4 is held at 0.
    c.reach[0] = -1;
    EXPECT_EQ(c.liveValue(0, f), 0.0);
    c.reach[0] = 1;
    c.amount = 1;
    c.values[0] = 0.7;
    // 0.7 + 1 would be 1.7; the sum is held at 1.
    EXPECT_EQ(c.liveValue(0, feltFrame(Feel::punch, Pulse::hit, 1)), 1.0);
    // No felt levels for the feel: the plain pulse level; neither: the stored value.
    LiveFrame plain;
    plain.pulses = {0, 0, 0, 0.2, 0};
    EXPECT_NEAR(c.liveValue(0, plain), 0.9, 1e-12);
    EXPECT_EQ(c.liveValue(0, LiveFrame{}), 0.7);
    // Indices outside the kind or the lists give 0.
    EXPECT_EQ(c.liveValue(-1, f), 0.0);
    EXPECT_EQ(c.liveValue(4, f), 0.0);
}

TEST(EffectLayerLive, StoredValuesOutOfRangeNeverReachTheRenderer) {
    // Stacks from template shelves skip the upgrade: lists may be longer than the kind's, values may be
    // anything a file held.
    EffectLayer c(EffectKind::grain);
    // Five values for a kind with three parameters. Too large a number is held to 1, but NaN has
    // no nearest end, so it gives way to the parameter's initial position.
    c.values = {1.7, 1e308, std::numeric_limits<double>::quiet_NaN(), 0.4, 0.9};
    c.reacts = {false, false, false, true, true};
    c.reach = {1, 1, 1, 1, 1};
    LiveFrame f = feltFrame(Feel::punch, Pulse::high, 1);
    EXPECT_EQ(c.liveValue(0, f), 1.0);
    EXPECT_EQ(c.liveValue(1, f), 1.0);
    EXPECT_EQ(c.liveValue(2, f), 0.3);  // "Colour" starts at 0.3
    EXPECT_EQ(c.liveValue(3, f), 0.0);  // beyond the kind's three parameters
    // The entry says it reacts, yet the kind has no such parameter, and that decides.
    EXPECT_FALSE(c.optionSteps(3));
    EXPECT_FALSE(c.optionSteps(4));
    c.reacts = {true};
    // A NaN amount must not spread into the sum: the stored 1.7 still comes out as 1.
    c.amount = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(c.liveValue(0, f), 1.0);
    EffectLayer shortLists(EffectKind::stutter);
    // A parameter without an entry in reacts counts as not reacting and keeps its stored value.
    shortLists.reacts.clear();
    EXPECT_FALSE(shortLists.optionSteps(1));
    EXPECT_EQ(shortLists.liveValue(1, f), 0.5);
}

TEST(EffectLayerLive, ChoicesStepOnTheBeat) {
    EffectLayer c(EffectKind::stutter);
    c.values = {0.5, 0.5};
    c.reacts = {false, true};
    c.step = StepRate::bar;
    struct Case {
        double beats, position;
    };
    // The stored 0.5 is option 1 of three, and each bar moves it one on, wrapping round. At beat
    // 12 three bars have passed: 1 + 3 = 4, back to option 1. Before zero the count rounds down:
    // -4.5 / 4 gives -2, so 1 − 2 = -1 wraps to option 2, position 1.0.
    const Case cases[] = {{0, 0.5}, {3.99, 0.5}, {4, 1.0}, {8, 0}, {12, 0.5}, {-1, 0}, {-4, 0}, {-4.5, 1.0}};
    for (const Case& k : cases)
        EXPECT_EQ(c.liveValue(1, feltFrame(Feel::punch, Pulse::beat, 1, k.beats)), k.position) << k.beats;
    // Not-a-number and endless beat counts do not step (and do not overflow).
    EXPECT_EQ(c.liveValue(1, feltFrame(Feel::punch, Pulse::beat, 1, std::nan(""))), 0.5);
    // The position for so large a count is left open, but it must be a number and repeatable: NaN
    // would not equal itself.
    EXPECT_EQ(c.liveValue(1, feltFrame(Feel::punch, Pulse::beat, 1, 1e300)),
              c.liveValue(1, feltFrame(Feel::punch, Pulse::beat, 1, 1e300)));
    EXPECT_EQ(c.stepCount(std::numeric_limits<double>::infinity()), 0);
    EXPECT_TRUE(c.optionSteps(1));
    EXPECT_FALSE(c.optionSteps(0));

    c.step = StepRate::beat;
    EXPECT_EQ(c.stepCount(7.99), 7);
    c.step = StepRate::bar;
    EXPECT_EQ(c.stepCount(7.99), 1);
    c.step = StepRate::fourBars;
    EXPECT_EQ(c.stepCount(7.99), 0);
    // Rounded down, not towards zero; otherwise the steps on both sides of beat 0 would run
    // together into one of double length.
    EXPECT_EQ(c.stepCount(-0.5), -1);
}

TEST(EffectLayerLive, BlendStepsThroughTheModes) {
    EffectLayer c(EffectKind::crt);
    c.blend = BlendMode::screen;
    c.blendSteps = true;
    c.step = StepRate::beat;
    // Screen is mode 1 of the nine, so one beat leads to multiply, eight give 1 + 8 = 9, which
    // wraps to normal, and -2 wraps back to softLight, the last.
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, 1.0)), BlendMode::multiply);
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, 8.0)), BlendMode::normal);
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, 9.0)), BlendMode::screen);
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, -1.0)), BlendMode::normal);
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, -2.0)), BlendMode::softLight);
    c.blendSteps = false;
    EXPECT_EQ(c.liveBlend(feltFrame(Feel::punch, Pulse::hit, 0, 1.0)), BlendMode::screen);
}

TEST(EffectLayerViews, ChangedMarksAndHome) {
    for (EffectKind k : allEffectKinds()) {
        EffectLayer c(k);
        EXPECT_FALSE(c.mixIsChanged()) << rawName(k);
        EXPECT_FALSE(c.musicIsChanged()) << rawName(k);
        EXPECT_TRUE(c.pointIsHome()) << rawName(k);
    }
    EffectLayer bars(EffectKind::lumaBars);
    // A step rate alone is no change while nothing on the card steps.
    bars.step = StepRate::fourBars;
    EXPECT_FALSE(bars.musicIsChanged());
    bars.reacts[3] = true;  // "Shape" now steps
    EXPECT_TRUE(bars.musicIsChanged());
    bars.reacts[3] = false;
    bars.blendSteps = true;
    EXPECT_TRUE(bars.musicIsChanged());

    EffectLayer grown(EffectKind::flock);
    // On this grown kind feel, step and movement do not count as changes to the music, but the
    // rhythm does.
    grown.feel = Feel::snap;
    grown.step = StepRate::beat;
    grown.movement = 0.9;
    EXPECT_FALSE(grown.musicIsChanged());
    grown.rhythm = Rhythm::beat;
    EXPECT_TRUE(grown.musicIsChanged());
    EffectLayer grownBy(EffectKind::frost);
    grownBy.grownBy = 0.99;
    EXPECT_TRUE(grownBy.musicIsChanged());
    EffectLayer amount(EffectKind::tileEcho);
    // Amounts are compared with a little slack: 0.2505 still passes for the default, 0.252 does
    // not.
    amount.amount = 0.2505;
    EXPECT_FALSE(amount.musicIsChanged());
    amount.amount = 0.252;
    EXPECT_TRUE(amount.musicIsChanged());

    EffectLayer colony(EffectKind::colony), ripple(EffectKind::ripple);
    // Both cards get the same material, but it counts only for a kind that uses it, as colony does
    // and ripple does not.
    colony.made = ripple.made = Made::glass;
    EXPECT_TRUE(colony.mixIsChanged());
    EXPECT_FALSE(ripple.mixIsChanged());
    EffectLayer mixed(EffectKind::grain);
    mixed.mix = 0.9995;
    mixed.mixReach = -1;
    EXPECT_FALSE(mixed.mixIsChanged());
    // Unlike mix just above, spread has no slack: the smallest difference counts.
    mixed.spread = 0.5000001;
    EXPECT_TRUE(mixed.mixIsChanged());

    EffectLayer myc(EffectKind::mycelium);
    // Home is the kind's own, 0.92 for mycelium, with some slack: 0.001 away is still home. For
    // poppies 0.0015 beside the middle passes and 0.003 does not.
    myc.pointY = 0.921;
    EXPECT_TRUE(myc.pointIsHome());
    myc.pointY = 0.5;
    EXPECT_FALSE(myc.pointIsHome());
    EffectLayer pop(EffectKind::poppies);
    pop.pointX = 0.5015;
    EXPECT_TRUE(pop.pointIsHome());
    pop.pointX = 0.503;
    EXPECT_FALSE(pop.pointIsHome());
}

TEST(EffectLayerViews, StartSliderTextAndEntry) {
    struct Text {
        double start;
        const char* text;
    };
    // The two halves of the slider have different scales. Below 0.5 the share grown is (0.5 −
    // start) × 200, so 0.3 gives 40%; above it the wait is (start − 0.5) × 180, so 0.75 gives 45%
    // and the end 90%. At 0.498 the share is 0.4, which rounds to nothing and reads as "From 0%".
    const Text texts[] = {{0.5, "From 0%"}, {0.3, "Grown 40%"}, {0.497, "Grown 1%"}, {0.498, "From 0%"},
                          {1, "From 90%"},  {0, "Grown 100%"},  {0.75, "From 45%"},  {-3, "Grown 100%"}};
    for (const Text& t : texts) EXPECT_EQ(EffectLayer::startText(t.start), t.text) << t.start;

    struct Entry {
        const char* typed;
        std::optional<double> start;
    };
    // The word or a minus picks the half: "grown 40" and "-40" both give 0.5 − 40 / 200 = 0.3,
    // while a bare number counts as "From". Each half stops at its own end, so 95 and 120 both
    // give 1.0, past the 90% that the text can reach.
    const Entry entries[] = {{"From 45%", 0.75},
                             {"grown 40", 0.3},
                             {"-40", 0.3},
                             {"\u221240", 0.3},
                             {"120", 1.0},
                             {"Grown 150%", 0},
                             {"letters", std::nullopt},
                             {"4.5.6", std::nullopt},
                             {"", std::nullopt},
                             {"95", 1.0},
                             {"GROWN 100", 0.0}};
    for (const Entry& e : entries) {
        std::optional<double> v = EffectLayer::startValue(e.typed);
        ASSERT_EQ(v.has_value(), e.start.has_value()) << e.typed;
        if (v) {
            EXPECT_NEAR(*v, *e.start, 1e-12) << e.typed;
        }
    }
    // Typing back a start's text gives that start again, up to the text's rounding.
    for (double s : {0.0, 0.1, 0.3, 0.5, 0.6, 0.75, 1.0})
        EXPECT_NEAR(*EffectLayer::startValue(EffectLayer::startText(s)), s, 0.006) << s;
}

}  // namespace tessaron
