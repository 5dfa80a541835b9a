// The built-in themes, their derived colours and the variant for dark surfaces.
#include "kit/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaron {
namespace {

// Addresses are compared, not contents: a lookup hands back the shared built-in theme itself. The
// case of the letters counts, so "Paper" falls back to dusk just as an empty or unknown id does.
TEST(Theme, NamedFindsExactIdsAndFallsBackToDusk) {
    const struct {
        const char* id;
        const Theme* expected;
    } cases[] = {{"paper", &Theme::paper()},
                 {"night", &Theme::night()},
                 {"Paper", &Theme::dusk()},
                 {"", &Theme::dusk()},
                 {"device.pool", &Theme::dusk()}};
    for (const auto& c : cases) EXPECT_EQ(&Theme::named(c.id), c.expected) << c.id;
}

TEST(Theme, ListsAndFlags) {
    const char* ids[] = {"dusk", "graphite", "slate", "night", "paper"};
    const char* letters[] = {"D", "G", "S", "N", "P"};
    ASSERT_EQ(Theme::all().size(), 5u);
    // The order is fixed: the four dark themes first, in the same order as darkThemes(), then
    // paper as the only light one. Both lists point to the same objects.
    for (std::size_t i = 0; i < 5; ++i) {
        const Theme& theme = *Theme::all()[i];
        EXPECT_EQ(theme.id, ids[i]);
        EXPECT_EQ(theme.letter, letters[i]);
        EXPECT_EQ(theme.isLight, theme.id == "paper");
        EXPECT_EQ(theme.stage, (RGB{0, 0, 0}));
        EXPECT_FALSE(theme.keyTone);
        EXPECT_FALSE(theme.matte);
        EXPECT_EQ(theme.sources.size(), 5u);
        EXPECT_EQ(theme.palette.size(), 5u);
        if (i < 4) {
            EXPECT_EQ(Theme::darkThemes()[i], Theme::all()[i]);
        }
    }
    EXPECT_EQ(Theme::paper().name, "Paper");
    EXPECT_EQ(Theme::night().sources, Theme::night().palette);
    EXPECT_EQ(Theme::slate().sources[3], RGB::bytes(201, 126, 120));
}

TEST(Theme, OnDarkLightensOnlyALightThemesInks) {
    // Ink, empty orb and sources change and the light flag goes off, while background, palette and
    // id stay. The id therefore cannot tell the variant from paper itself. A dark theme comes back
    // equal to what it was.
    const Theme dark = Theme::paper().onDark();
    EXPECT_FALSE(dark.isLight);
    EXPECT_EQ(dark.ink, RGB::bytes(232, 227, 219));
    EXPECT_EQ(dark.orbEmpty, RGB::bytes(52, 49, 48));
    EXPECT_EQ(dark.sources,
              (std::vector{RGB::bytes(176, 58, 18), RGB::bytes(240, 83, 28), RGB::bytes(243, 165, 121),
                           RGB::bytes(255, 255, 255), RGB::bytes(138, 131, 123)}));
    EXPECT_EQ(dark.bg, RGB::bytes(236, 232, 225));
    EXPECT_EQ(dark.palette, Theme::paper().palette);
    EXPECT_EQ(dark.id, "paper");
    for (const Theme* theme : Theme::darkThemes()) EXPECT_EQ(theme->onDark(), *theme) << theme->id;
}

TEST(Theme, DerivedColours) {
    EXPECT_EQ(Theme::paper().keyColour(), RGB::bytes(245, 242, 237));
    // A tenth of the way from 54 to 242 is 72.8, or about 0.2855 as a fraction of 255. The tight
    // tolerance shows that the result is not rounded to a whole byte.
    const double grey = (54 + (242 - 54) * 0.1) / 255;
    EXPECT_NEAR(Theme::graphite().keyColour().r, grey, 1e-12);
    EXPECT_NEAR(Theme::graphite().keyColour().b, grey, 1e-12);
    EXPECT_EQ(Theme::paper().keyEdge(), RGB::bytes(245, 242, 237).darkened(0.035));
    // Without a key tone the edge is darkened by 0.32 on a dark theme, but only by 0.035 on paper.
    EXPECT_EQ(Theme::dusk().keyEdge(), Theme::dusk().keyColour().darkened(0.32));
    EXPECT_EQ(Theme::graphite().softInk(), RGB::bytes(245, 90, 96).movedTowards(Theme::graphite().bg, 0.5));
    EXPECT_EQ(Theme::slate().softInk(), Theme::slate().ink.movedTowards(Theme::slate().bg, 0.5));
    EXPECT_EQ(Theme::paper().dimInk(), Theme::paper().ink.movedTowards(Theme::paper().bg, 0.28));
    // The shadow is black at 0.7 on a dark theme and the theme's own ink at 0.22 on a light one. A
    // key tone, below, replaces it with an opaque, darkened background.
    EXPECT_EQ(Theme::night().keyShadow(), (RGBA{{0, 0, 0}, 0.7}));
    EXPECT_EQ(Theme::paper().keyShadow(), (RGBA{Theme::paper().ink, 0.22}));

    // A copy, so the shared built-in theme stays as it is for other tests.
    Theme toned = Theme::dusk();
    toned.keyTone = RGB::bytes(100, 50, 25);
    EXPECT_EQ(toned.keyColour(), *toned.keyTone);
    EXPECT_EQ(toned.keyEdge(), toned.keyTone->darkened(0.25));
    EXPECT_EQ(toned.keyShadow(), (RGBA{toned.bg.darkened(0.5), 1}));
    // The flag alone changes how far the tone is darkened for the edge: 0.25 when dark, 0.08 when
    // light.
    toned.isLight = true;
    EXPECT_EQ(toned.keyEdge(), toned.keyTone->darkened(0.08));
}

TEST(Theme, MixedClampsItsAmount) {
    const RGB a = RGB::bytes(10, 20, 30), b = RGB::bytes(200, 100, 0);
    // Amounts above 1 give exactly the other colour, and amounts below 0 or a non-number give
    // exactly the first.
    EXPECT_EQ(a.mixed(b, 1.5), b);
    EXPECT_EQ(a.mixed(b, 1), b);
    EXPECT_EQ(a.mixed(b, -0.2), a);
    EXPECT_EQ(a.mixed(b, std::nan("")), a);
    EXPECT_EQ(a.mixed(b, 0.5), (RGB{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}));
}

TEST(Theme, EqualityComparesEveryField) {
    // Each copy differs from slate in one field of a different kind: a flag, the order within a
    // list, and an optional that is set instead of empty.
    Theme matte = Theme::slate();
    matte.matte = true;
    EXPECT_NE(matte, Theme::slate());
    Theme reordered = Theme::slate();
    std::swap(reordered.palette[0], reordered.palette[1]);
    EXPECT_NE(reordered, Theme::slate());
    Theme toned = Theme::slate();
    toned.keyTone = Theme::slate().chip;
    EXPECT_NE(toned, Theme::slate());
    EXPECT_EQ(Theme(Theme::slate()), Theme::slate());
}

}  // namespace
}  // namespace tessaron
