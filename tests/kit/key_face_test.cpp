// Key faces and button styles: the fill styles' values for every kind of theme, the fills a face shows,
// how a key rises and sinks under the pointer, the legends' colours, the quiet style's press, and the
// gradient and pressed colours in pixels.
#include "kit/key_face.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "dot_marks.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

const RGB kWhite{1, 1, 1};
const RGB kBlack{0, 0, 0};

// Works on a copy, so the shared theme passed in keeps its own keyTone and only the returned one
// takes the keyTone branch of the styles.
Theme withKeyTone(const Theme& base) {
    Theme t = base;
    t.keyTone = RGB::bytes(200, 60, 40);
    return t;
}

// Only sets ImGui's input for the next frame; nothing reacts until a frame is drawn. The values
// hold over the frames that follow, so one call with down set stands for a button held through
// many frames.
void keyFaceMouseAt(ImVec2 at, bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    io.MouseDown[0] = down;
}

TEST(Face, ShadowScaleHoldsBetweenItsLimits) {
    // Between the limits the scale is 0.07 of the size: 24 gives 1.68 and 30 gives 2.1. The sizes
    // 21.4 and 42.9 sit just outside the points where that line meets 1.5 and 3, since 21.4 * 0.07
    // = 1.498 is raised to 1.5 and 42.9 * 0.07 = 3.003 is cut to 3.
    const struct {
        double size;
        double scale;
    } cases[] = {{0, 1.5}, {21.4, 1.5}, {24, 1.68}, {30, 2.1}, {42.9, 3}, {52, 3}, {1000, 3}};
    for (const auto& c : cases) EXPECT_NEAR(Face::shadowScale(c.size), c.scale, 1e-3) << c.size;
}

TEST(Face, StylesReadTheirTablesForEveryKindOfTheme) {
    using K = FaceShadow::Kind;
    // Local copies rather than references, and the table below points at them, so all four themes
    // must stay alive for the whole loop.
    const Theme paper = Theme::paper(), graphite = Theme::graphite();
    const Theme lightTone = withKeyTone(paper), darkTone = withKeyTone(graphite);
    // One row for each pairing of light or dark with and without a keyTone. Only the light theme
    // without a keyTone casts its shadows in ink; the other three use black.
    const struct {
        const Theme* theme;
        double top, topLifted, bottom;      // moved towards white; darkened
        double highlight, edge, cast, rim;  // raised opacities
        double close, deep, lip;            // sunk opacities
        bool ink;                           // the shadows are ink rather than black
    } cases[] = {
        {&paper, 0.45, 0.65, 0.025, 0.95, 0.07, 0.12, 0.7, 0.22, 0.08, 0.9, true},
        {&graphite, 0.06, 0.1, 0.08, 0.16, 0.35, 0.45, 0.07, 0.6, 0.4, 0.12, false},
        {&lightTone, 0.1, 0.18, 0.06, 0.42, 0.12, 0.16, 0.2, 0.3, 0.14, 0.32, false},
        {&darkTone, 0.1, 0.18, 0.06, 0.16, 0.32, 0.4, 0.06, 0.55, 0.36, 0.12, false},
    };
    // Three different channels, so a swapped channel would show, and a colour passed in by hand,
    // so the styles must work from their argument rather than from the theme's own key colour.
    const RGB base = RGB::bytes(120, 110, 100);
    for (const auto& c : cases) {
        const Theme& t = *c.theme;
        SCOPED_TRACE(t.id + (t.keyTone ? " keyTone" : ""));
        const RGB shade = c.ink ? t.ink : kBlack;
        for (const bool lifted : {false, true}) {
            // The lift enters the shadow sums as 0 or 1, so a single expected list serves both
            // states.
            const double l = lifted ? 1 : 0;
            const FaceStyle raised = Face::raisedStyle(lifted, base, 30, t);  // s = 2.1
            EXPECT_EQ(raised.top, base.movedTowards(kWhite, lifted ? c.topLifted : c.top));
            EXPECT_EQ(raised.bottom, base.darkened(c.bottom));
            // The order counts, as the shadows are compared by index: highlight, edge, contact,
            // cast, rim. With s = 2.1 the cast shadow has radius 2.1 * 2.6 * 0.8 = 4.368 at rest
            // and 5.368 lifted, and its y offset goes from 3.465 to 4.265.
            const std::vector<FaceShadow> expected{
                {K::inner, {kWhite, c.highlight}, 0.4, {0.4f, 0.9f}},
                {K::inner, {shade, c.edge}, 0.6, {-0.4f, -0.9f}},
                {K::drop, t.keyShadow(), 0.3, {0.2f, static_cast<float>(1.6 + 0.6 * l)}},
                {K::drop,
                 {shade, c.cast},
                 2.1 * 2.6 * 0.8 + l,
                 {static_cast<float>(0.7 * 2.1), static_cast<float>(1.65 * 2.1 + 0.8 * l)}},
                {K::drop, {kWhite, c.rim}, 2, {-1, -1}},
            };
            // An assertion rather than an expectation, because the loop below indexes both lists
            // and a shorter one would be read past its end.
            ASSERT_EQ(raised.shadows.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const FaceShadow& a = raised.shadows[i];
                EXPECT_EQ(a.kind, expected[i].kind) << i;
                EXPECT_EQ(a.colour.rgb, expected[i].colour.rgb) << i;
                // Opacities, radii and offsets come out of floating-point sums, partly in float,
                // so they get a tolerance; the kind and the base colour must match exactly.
                EXPECT_NEAR(a.colour.opacity, expected[i].colour.opacity, 1e-12) << i;
                EXPECT_NEAR(a.radius, expected[i].radius, 1e-6) << i;
                EXPECT_NEAR(a.offset.x, expected[i].offset.x, 1e-5) << i;
                EXPECT_NEAR(a.offset.y, expected[i].offset.y, 1e-5) << i;
            }
        }
        // Size 10 would scale to 0.7, so the lower limit of 1.5 applies and the deep shadow's
        // radius is 2.6 * 1.5 = 3.9. Top and bottom are both the plain base, which makes a sunk
        // face flat where a raised one has a gradient.
        const FaceStyle sunk = Face::sunkStyle(base, 10, t);  // c = 1.5
        EXPECT_EQ(sunk.top, base);
        EXPECT_EQ(sunk.bottom, base);
        const std::vector<FaceShadow> expected{
            {K::inner, {shade, c.close}, 0.6, {0.6f, 1.1f}},
            {K::inner, {shade, c.deep}, 2.6 * 1.5, {1.5f, 1.5f}},
            {K::inner, {kWhite, c.lip}, 0.8, {-0.6f, -0.8f}},
            {K::drop, {kWhite, c.lip}, 0.4, {0.4f, 0.9f}},
        };
        ASSERT_EQ(sunk.shadows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(sunk.shadows[i].colour, expected[i].colour) << i;
            EXPECT_NEAR(sunk.shadows[i].radius, expected[i].radius, 1e-9) << i;
            EXPECT_EQ(sunk.shadows[i].offset.x, expected[i].offset.x) << i;
            EXPECT_EQ(sunk.shadows[i].kind, expected[i].kind) << i;
        }
    }

    // Dark without keyTone: lifting changes the gradient's top, the contact and the cast shadow only.
    const FaceStyle rest = Face::raisedStyle(false, graphite.keyColour(), 24, graphite);
    // The differences below are the same at size 24 as in the table at size 30: the lift adds
    // fixed amounts (1 to the cast radius, 0.6 and 0.8 to the y offsets) that do not grow with the
    // shadow scale.
    const FaceStyle lifted = Face::raisedStyle(true, graphite.keyColour(), 24, graphite);
    EXPECT_EQ(rest.top, graphite.keyColour().movedTowards(kWhite, 0.06));
    EXPECT_EQ(lifted.top, graphite.keyColour().movedTowards(kWhite, 0.1));
    EXPECT_EQ(rest.bottom, lifted.bottom);
    for (std::size_t i : {0u, 1u, 4u}) EXPECT_EQ(rest.shadows[i], lifted.shadows[i]) << i;
    EXPECT_NEAR(lifted.shadows[2].offset.y - rest.shadows[2].offset.y, 0.6, 1e-5);
    EXPECT_NEAR(lifted.shadows[3].radius - rest.shadows[3].radius, 1, 1e-9);
    EXPECT_NEAR(lifted.shadows[3].offset.y - rest.shadows[3].offset.y, 0.8, 1e-5);
    EXPECT_EQ(lifted.shadows[3].offset.x, rest.shadows[3].offset.x);
}

TEST(Face, ExactlyOneFillShows) {
    // The three weights are raised, lifted and pressed, in that order. Being down wins over being
    // lifted, so a key held under the pointer shows the pressed fill alone.
    const struct {
        bool down, lifted;
        Face::Fills fills;
    } cases[] = {{false, false, {1, 0, 0}},
                 {false, true, {0, 1, 0}},
                 {true, false, {0, 0, 1}},
                 {true, true, {0, 0, 1}}};
    for (const auto& c : cases) {
        const Face::Fills f = Face::fills(c.down, c.lifted);
        EXPECT_EQ(f.raised, c.fills.raised);
        EXPECT_EQ(f.lifted, c.fills.lifted);
        EXPECT_EQ(f.pressed, c.fills.pressed);
    }
}

TEST(KeyStyle, HoverLiftsAndPressSinksOnTheSpring) {
    KitHarness h;
    bool sunk = false;
    int clicks = 0;
    // Captures sunk by reference, so setting it later in the test changes the key from the next
    // frame on. The button covers 20 to 60 by 20 to 36, which puts the pointer position used
    // below, (40, 30), inside it.
    auto draw = [&] {
        ImGui::SetCursorScreenPos({20, 20});
        if (KeyStyle{.sunk = sunk}.button("key", {40, 16}, {})) ++clicks;
    };
    // ImGui hashes an id with the current window's id stack, so it has to be asked for inside a
    // frame, in the same place as the button. The pointer is moved away first so that the key's
    // first frame is at rest.
    const ImGuiID id = [&] {
        ImGuiID found = 0;
        keyFaceMouseAt({-FLT_MAX, -FLT_MAX});
        h.frame([&] {
            found = ImGui::GetID("key");
            draw();
        });
        return found;
    }();
    // Forty frames let the spring come within the 1e-3 that the checks allow; a single frame would
    // catch it on its way.
    auto settle = [&] {
        for (int i = 0; i < 40; ++i) h.frame(draw);
    };
    KeyStyle::Look look = KeyStyle::look(id);
    EXPECT_EQ(look.offset, 0);
    EXPECT_EQ(look.fills.raised, 1);

    keyFaceMouseAt({40, 30});
    h.frame(draw);
    look = KeyStyle::look(id);
    // Negative is upwards, as y grows down the screen. After one frame the offset must lie
    // strictly between 0 and -0.5, which shows that the key moves there instead of jumping.
    EXPECT_LT(look.offset, 0);
    EXPECT_GT(look.offset, -0.5);  // on its way
    settle();
    look = KeyStyle::look(id);
    EXPECT_NEAR(look.offset, -0.5, 1e-3);
    EXPECT_NEAR(look.fills.lifted, 1, 1e-3);
    EXPECT_NEAR(look.fills.raised, 0, 1e-3);

    // The pointer stays on the key, so it travels from -0.5 to 1 and the lifted fill must fade out
    // although the key is still hovered.
    keyFaceMouseAt({40, 30}, true);
    settle();
    look = KeyStyle::look(id);
    EXPECT_NEAR(look.offset, 1, 1e-3);
    EXPECT_NEAR(look.fills.pressed, 1, 1e-3);
    EXPECT_NEAR(look.fills.lifted, 0, 1e-3);
    keyFaceMouseAt({40, 30}, false);
    // The click is counted on the frame that sees the button released over the key, so one frame
    // is enough, and the forty frames of holding must not have added any.
    h.frame(draw);
    EXPECT_EQ(clicks, 1);

    // Sunk: pressed without a press, and never lifted, hovered or not.
    sunk = true;
    settle();
    look = KeyStyle::look(id);
    EXPECT_NEAR(look.offset, 1, 1e-3);
    EXPECT_NEAR(look.fills.pressed, 1, 1e-3);
    EXPECT_NEAR(look.fills.lifted, 0, 1e-3);
    // Takes the pointer off the key again, using the position ImGui reads as no mouse at all.
    keyFaceMouseAt({-FLT_MAX, -FLT_MAX});
}

TEST(KeyLabel, UnlitTextAndGlyphsAreMutedDifferently) {
    const Theme& paper = Theme::paper();
    // Unlit text goes 0.38 of the way from the ink to the background but a glyph only 0.28, so the
    // glyph stays the stronger of the two.
    const KeyLabel text{.title = "Loop"};
    EXPECT_EQ(text.colour(paper), paper.ink.movedTowards(paper.bg, 0.38));
    const KeyLabel glyph{.title = "Loop", .glyph = KeyGlyph{KeyGlyph::Kind::loop}};
    EXPECT_EQ(glyph.glyphColour(paper), paper.ink.movedTowards(paper.bg, 0.28));
    const KeyLabel lit{.title = "Loop", .lit = true, .litColour = RGB{1, 0, 0}};
    EXPECT_EQ(lit.colour(paper), (RGB{1, 0, 0}));
    // Without a litColour a lit label falls back to the theme's full ink.
    EXPECT_EQ(KeyLabel{.lit = true}.colour(paper), paper.ink);

    // The glyph: 18 points in a 28-point frame, the lit dim colour under a lit loop.
    KitHarness h;
    testkit::Recorder rec;
    h.frame(
        [&] {
            KeyLabel{.title = "Loop", .glyph = KeyGlyph{KeyGlyph::Kind::loop}, .lit = false}.draw(rec.fresh(),
                                                                                                  {0, 0}, 3);
        },
        KitHarness::kFrame, paper);
    // Centring 18 points in the 28-point frame leaves (28 - 18) / 2 = 5 on each side, hence the
    // origin at (5, 5).
    EXPECT_EQ(testkit::pictureOf(rec.marks, 18, {5, 5}), KeyGlyph{KeyGlyph::Kind::loop}.picture(false));
    EXPECT_EQ(rec.marks[0].colour, paper.dimInk());
}

TEST(QuietButtonStyle, PressFadesAndShrinks) {
    KitHarness h;
    ImGuiID id = 0;
    auto draw = [&] {
        ImGui::SetCursorScreenPos({10, 10});
        id = ImGui::GetID("quiet");
        QuietButtonStyle{}.button("quiet", {40, 20}, [](ImVec2) {});
    };
    // The pointer is at the button's centre with nothing pressed, so the exact 1 below shows that
    // this first hovered frame does not fade it.
    keyFaceMouseAt({30, 20});
    h.frame(draw);
    EXPECT_EQ(QuietButtonStyle::look(id).opacity, 1);
    // Holding settles at opacity 0.55 and scale 0.97, and letting go must bring the opacity back
    // to 1.
    keyFaceMouseAt({30, 20}, true);
    for (int i = 0; i < 40; ++i) h.frame(draw);
    EXPECT_NEAR(QuietButtonStyle::look(id).opacity, 0.55, 1e-3);
    EXPECT_NEAR(QuietButtonStyle::look(id).scale, 0.97, 1e-4);
    keyFaceMouseAt({30, 20}, false);
    for (int i = 0; i < 40; ++i) h.frame(draw);
    EXPECT_NEAR(QuietButtonStyle::look(id).opacity, 1, 1e-3);
    keyFaceMouseAt({-FLT_MAX, -FLT_MAX});
}

TEST(KeyFacePixels, RaisedGradientAndSunkCentre) {
    const Theme& theme = Theme::graphite();
    for (const bool down : {false, true}) {
        KitHarness h({100, 80});
        const gl::Image image = h.render(
            [&] {
                ImDrawList* list = ImGui::GetWindowDrawList();
                // An opaque, known backdrop under the key, against which the corner check at the
                // end can demand an exact match.
                list->AddRectFilled({0, 0}, {100, 80}, IM_COL32(128, 128, 128, 255));
                KeyFace{.down = down}.draw(list, {20, 20}, {80, 60}, theme);
            },
            1, KitHarness::kFrame, theme);
        if (!down) {
            const FaceStyle style = Face::raisedStyle(false, theme.keyColour(), KeyFace::kSize, theme);
            for (const double at : {0.25, 0.75}) {
                const int y = 20 + static_cast<int>(40 * at);
                // A pixel is sampled at its centre, hence the half: at 0.25 the row is y = 30 and
                // t = (30.5 - 20) / 40 = 0.2625, not 0.25. The gradient runs over the key's 40
                // points of height, from y = 20 to 60.
                const double t = (y + 0.5 - 20) / 40;
                EXPECT_TRUE(testkit::near(testkit::colourAt(image, 50, y),
                                          testkit::bytesOf(style.top.movedTowards(style.bottom, t)), 2))
                    << at;
            }
        } else {
            // The sunk face has no gradient, so its middle shows the plain key edge colour, clear
            // of the inner shadows along the sides.
            EXPECT_TRUE(
                testkit::near(testkit::colourAt(image, 50, 40), testkit::bytesOf(theme.keyEdge()), 2));
        }
        // The shadows stay near the key: the far corners of the picture keep the backdrop.
        EXPECT_TRUE(testkit::near(testkit::colourAt(image, 1, 78), {128, 128, 128}, 0));
    }
}

}  // namespace
}  // namespace tessaron
