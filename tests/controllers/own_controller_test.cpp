// Tessaron's own controller in its finishes, the finishes catalogue it is drawn from, and the drawing of
// an unknown controller laid out from the keys heard so far.
#include <gtest/gtest.h>

#include "controllers/controller_profile.h"
#include "kit/theme.h"

namespace tessaron {
namespace {

using OwnPartCase = ControllerPart::Kind::Case;

// Components are stored as fractions of 1 and compared on the 0 to 255 scale. The tolerance of
// 1e-9 absorbs floating-point rounding but not a step of one colour level, and fractional levels
// such as 72.8 are checked as they are, without rounding to whole ones.
void expectColour(const RGB& c, double r, double g, double b, const char* what) {
    EXPECT_NEAR(c.r * 255, r, 1e-9) << what;
    EXPECT_NEAR(c.g * 255, g, 1e-9) << what;
    EXPECT_NEAR(c.b * 255, b, 1e-9) << what;
}

// Order is part of the contract: the three app palettes come first and the seven device finishes
// after them, and graphite is reached by position below. Lookup compares ids exactly, so a change
// of case finds nothing, and an absent id gives an absent finish instead of a default.
TEST(FinishesCatalogue, TenFinishesInOrderFoundByExactId) {
    std::vector<std::string> ids;
    for (const Theme& t : Theme::finishes()) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"paper", "graphite", "dusk", "device.lemon", "device.signal",
                                             "device.sage", "device.pool", "device.billiard",
                                             "device.oxblood", "device.silver"}));
    EXPECT_EQ(Theme::appPalettes().size(), 3u);
    EXPECT_EQ(Theme::deviceFinishes().size(), 7u);
    EXPECT_EQ(Theme::appPalettes()[1], Theme::graphite());
    EXPECT_EQ(Theme::finish("device.pool")->name, "Dorian");
    EXPECT_EQ(Theme::finish("DEVICE.POOL"), std::nullopt);
    EXPECT_EQ(Theme::finish("slate"), std::nullopt);
    EXPECT_EQ(Theme::finish(std::nullopt), std::nullopt);
    // A device finish must carry a key tone, because the pool checks further down dereference it
    // without testing. Five sources and five palette colours are required of each as well.
    for (const Theme& d : Theme::deviceFinishes()) {
        EXPECT_TRUE(d.keyTone) << d.id;
        EXPECT_EQ(d.sources.size(), 5u) << d.id;
        EXPECT_EQ(d.palette.size(), 5u) << d.id;
    }
}

// One finish is derived from each theme, and the themes are picked to reach different branches:
// graphite has full metal and no glow, paper is light with rubber pads, and the device finishes
// colour their pads in their own ways.
TEST(OwnController, FinishFollowsThePalette) {
    const ControllerProfile graphite = ControllerProfile::own(Theme::graphite());
    const ControllerFinish& g = graphite.finish;
    expectColour(g.body, 36, 36, 36, "body");
    expectColour(g.pad, 72.8, 72.8, 72.8, "pad");
    expectColour(g.knob, 72.8, 72.8, 72.8, "knob");
    expectColour(g.print, 163.72, 163.72, 163.72, "print");
    expectColour(*g.collar, 77, 77, 79, "collar");
    EXPECT_EQ(g.metal, 1);
    EXPECT_EQ(g.padGlow, 0);
    EXPECT_FALSE(g.light);
    EXPECT_EQ(g.palette, Theme::graphite().palette);
    EXPECT_EQ(g.padLive, std::nullopt);

    const ControllerFinish paper = ControllerProfile::own(Theme::paper()).finish;
    EXPECT_TRUE(paper.light);
    EXPECT_TRUE(paper.rubberPads);
    EXPECT_EQ(paper.metal, 0.35);
    EXPECT_EQ(paper.padGlow, 1.9);
    expectColour(paper.pad, 245, 242, 237, "paper pad");
    expectColour(*paper.collar, 199, 199, 197, "paper collar");

    // Pool shows a played pad by colour: it has live colours for pads and keys and a glow of 0.
    // Silver, below, is the opposite case, with a glow of 0.9 and no live colours.
    const Theme poolTheme = *Theme::finish("device.pool");
    const ControllerFinish pool = ControllerProfile::own(poolTheme).finish;
    EXPECT_EQ(pool.pad, *poolTheme.keyTone);
    EXPECT_EQ(pool.padInk, poolTheme.ink);
    expectColour(*pool.padLive, 46, 125, 242, "pool padLive");
    expectColour(*pool.keyLive, 156, 195, 242, "pool keyLive");
    EXPECT_EQ(pool.padGlow, 0);
    // The order of the two steps matters: halfway from the background to the key tone first, then
    // a tenth of the way to white. Lightening first would halve the effect of the white. The
    // comparison is exact, so the expected value repeats the same operations in the same order.
    EXPECT_EQ(pool.collar, poolTheme.bg.movedTowards(*poolTheme.keyTone, 0.5).movedTowards({1, 1, 1}, 0.1));

    const ControllerFinish silver = ControllerProfile::own(*Theme::finish("device.silver")).finish;
    EXPECT_EQ(silver.padGlow, 0.9);
    expectColour(silver.pad, 246.75, 246.9, 247.2, "silver pad");
    EXPECT_EQ(silver.padLive, std::nullopt);
    EXPECT_EQ(silver.keyLive, std::nullopt);

    const ControllerFinish lemon = ControllerProfile::own(*Theme::finish("device.lemon")).finish;
    expectColour(*lemon.padInk, 92, 71, 8, "lemon padInk");
    EXPECT_EQ(lemon.padGlow, 0.9);

    for (const char* id : {"paper", "graphite", "device.pool"}) {
        // Works on a copy, so the catalogue's own theme is untouched. Matte overrides the metal
        // the palette would otherwise give: paper drops from 0.35 and graphite from 1 to the same
        // 0.04.
        Theme matte = *Theme::finish(id);
        matte.matte = true;
        EXPECT_EQ(ControllerProfile::own(matte).finish.metal, 0.04) << id;
    }
}

// Parts are addressed by position from here on, so inserting or reordering one shifts the indexes
// below. The count is an ASSERT because reading parts[37] from a shorter list would be undefined.
TEST(OwnController, PartsAndCaptions) {
    const ControllerProfile own = ControllerProfile::own(Theme::dusk());
    EXPECT_EQ(own.model, "Tessaron");
    EXPECT_EQ(own.summary, "16 pads \u00b7 3 keys \u00b7 4 dials");
    ASSERT_EQ(own.parts.size(), 38u);
    EXPECT_EQ(own.form.edge.size(), 24u);
    EXPECT_EQ(own.parts[24].label, "Nudge \u2212");
    EXPECT_EQ(own.parts[37].label, "A \u2194 B");
    EXPECT_EQ(own.parts[12].frame, (ControllerPart::Frame{90, 52.9, 24, 3}));
    EXPECT_EQ(own.parts[35].frame, (ControllerPart::Frame{167, 109.4, 28, 3.4}));
    EXPECT_TRUE(own.parts[29].milled);
    // The bottom edge is a sum of two doubles, so it is compared with a tolerance rather than
    // exactly.
    EXPECT_NEAR(own.parts[29].frame.y + own.parts[29].frame.height, 55, 1e-9);
    for (std::size_t i : {12u, 14u, 26u, 31u, 37u}) EXPECT_EQ(own.parts[i].ink, own.finish.print) << i;
    // Every MIDI controller Tessaron does not know plays by these keys: notes 36 to 54, control changes
    // 70 to 73.
    for (int n = 36; n <= 54; ++n) EXPECT_TRUE(own.partIndex(MIDIControlKey::note(n))) << n;
    // The key ranges agree with the summary: 16 pads and 3 keys make the 19 notes from 36 to 54,
    // and the 4 dials take the control changes from 70 to 73. Note 55, the first beyond the range,
    // must find no part.
    for (int n = 70; n <= 73; ++n) EXPECT_TRUE(own.partIndex(MIDIControlKey::cc(n))) << n;
    EXPECT_FALSE(own.partIndex(MIDIControlKey::note(55)));
}

// The layout is a grid with a margin of 12. Pads are 24 wide and start 28 apart, knobs are 20 wide
// and start 26 apart, and the number of columns depends on how many controls were heard.
TEST(LearnedController, LaysOutWhatWasHeard) {
    auto notes = [](int count) {
        std::vector<MIDIControlKey> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(MIDIControlKey::note(static_cast<std::uint8_t>(40 + i)));
        return keys;
    };
    auto ccs = [](int count) {
        std::vector<MIDIControlKey> keys;
        for (int i = 0; i < count; ++i) keys.push_back(MIDIControlKey::cc(static_cast<std::uint8_t>(i)));
        return keys;
    };
    using Size = ControllerProfile::Size;
    using Frame = ControllerPart::Frame;

    // With nothing heard there are no parts, and the size is the smallest the drawing takes, 120
    // by 80. The summary then asks the player to act instead of counting controls.
    const ControllerProfile none = ControllerProfile::learned("Box", "Maker", {});
    EXPECT_TRUE(none.parts.empty());
    EXPECT_EQ(none.size, (Size{120, 80}));
    EXPECT_EQ(none.summary, "Press its pads and turn its knobs");
    EXPECT_EQ(none.model, "Box");
    EXPECT_EQ(none.maker, "Maker");
    EXPECT_EQ(none.source, "Drawn as you play it");

    // Heard in a mixed order: knobs come first, each list in the order heard.
    const std::vector<MIDIControlKey> mixed{MIDIControlKey::note(36), MIDIControlKey::cc(1),
                                            MIDIControlKey::note(38), MIDIControlKey::cc(7),
                                            MIDIControlKey::note(37)};
    // The knobs fill the row at y 12 and the pads begin below it at 46. Note 37 was heard last and
    // so stays last, after 38. Three pads need a width of 12 + 2 * 28 + 24 + 12 = 104, which is
    // raised to the minimum of 120, and the height is 46 + 24 + 12 = 82.
    const ControllerProfile small = ControllerProfile::learned("Box", "", mixed);
    ASSERT_EQ(small.parts.size(), 5u);
    EXPECT_EQ(small.parts[0].kind, OwnPartCase::knob);
    EXPECT_EQ(small.parts[0].frame, (Frame{12, 12, 20, 20}));
    EXPECT_EQ(small.parts[1].frame, (Frame{38, 12, 20, 20}));
    EXPECT_EQ(small.parts[1].key, MIDIControlKey::cc(7));
    EXPECT_EQ(small.parts[2].kind, OwnPartCase::pad);
    EXPECT_EQ(small.parts[2].frame, (Frame{12, 46, 24, 24}));
    EXPECT_EQ(small.parts[3].frame, (Frame{40, 46, 24, 24}));
    EXPECT_EQ(small.parts[4].frame, (Frame{68, 46, 24, 24}));
    EXPECT_EQ(small.parts[4].key, MIDIControlKey::note(37));
    EXPECT_EQ(small.size, (Size{120, 82}));
    EXPECT_EQ(small.summary, "3 pads \u00b7 2 knobs so far");
    for (const ControllerPart& part : small.parts) {
        EXPECT_FALSE(part.role);
        EXPECT_FALSE(part.label);
    }

    // Five pads go four to a row, so the fifth starts a second row at y 12 + 28 = 40. The width is
    // 12 + 3 * 28 + 24 + 12 = 132. The height would be 40 + 24 + 12 = 76 and is raised to 80.
    const ControllerProfile five = ControllerProfile::learned("", "", notes(5));
    EXPECT_EQ(five.parts[4].frame, (Frame{12, 40, 24, 24}));
    EXPECT_EQ(five.size, (Size{132, 80}));

    // Seventeen pads go eight to a row, which puts the last alone in the third row at 12 + 2 * 28
    // = 68. The width becomes 12 + 7 * 28 + 24 + 12 = 244 and the height 68 + 24 + 12 = 104.
    const ControllerProfile seventeen = ControllerProfile::learned("", "", notes(17));
    EXPECT_EQ(seventeen.parts[16].frame, (Frame{12, 68, 24, 24}));
    EXPECT_EQ(seventeen.size, (Size{244, 104}));

    // Knobs wrap after twelve, with rows 30 apart, so the thirteenth sits at y 42.
    const ControllerProfile thirteen = ControllerProfile::learned("", "", ccs(13));
    EXPECT_EQ(thirteen.parts[12].frame, (Frame{12, 42, 20, 20}));
    EXPECT_EQ(thirteen.size, (Size{332, 88}));
}

}  // namespace
}  // namespace tessaron
