// Glass, milled caps and grain: the pane's layers read from its image, the screen's theme and clicks,
// the grain tiles byte for byte, which tile a theme shows, how a speck blends over a colour in pixels,
// and the cap's rim.
#include "kit/glass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dot_marks.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;
using testkit::Recorder;

std::array<int, 4> pixel(const Grain::Tile& tile, int i) {
    const std::size_t k = static_cast<std::size_t>(i) * 4;
    return {tile[k], tile[k + 1], tile[k + 2], tile[k + 3]};
}

TEST(Grain, TilesFromTheFixedGenerator) {
    // The generator's first state and its middle bits.
    const std::uint32_t first = 42435u * 1103515245u + 12345u;
    EXPECT_EQ(first, 3935972928u);
    EXPECT_EQ((first >> 8) & 65535u, 39470u);

    const Grain::Tile& dark = Grain::darkTile();
    const Grain::Tile& light = Grain::lightTile();
    const std::array<std::array<int, 4>, 6> darkStart{
        {{4, 4, 4, 4}, {0, 0, 0, 8}, {0, 0, 0, 2}, {0, 0, 0, 8}, {0, 0, 0, 13}, {6, 6, 6, 6}}};
    const std::array<std::array<int, 4>, 6> lightStart{
        {{4, 4, 4, 4}, {0, 0, 0, 4}, {0, 0, 0, 1}, {0, 0, 0, 4}, {0, 0, 0, 6}, {7, 7, 7, 7}}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pixel(dark, i), darkStart[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(pixel(light, i), lightStart[static_cast<std::size_t>(i)]) << i;
    }
    // Where the generator's value is above 0 both tiles have a white speck (r = g = b = a), elsewhere a
    // black one; largest alphas as the strengths give.
    std::uint32_t state = 42435;
    int white = 0, darkMax = 0, lightMax = 0;
    for (int i = 0; i < Grain::kPixels * Grain::kPixels; ++i) {
        state = state * 1103515245u + 12345u;
        const bool up = static_cast<double>((state >> 8) & 65535u) / 65535.0 > 0.5;
        white += up;
        for (const auto& p : {pixel(dark, i), pixel(light, i)}) {
            if (up) {
                EXPECT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]) << i;
            } else {
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << i;
            }
        }
        darkMax = std::max(darkMax, pixel(dark, i)[3]);
        lightMax = std::max(lightMax, pixel(light, i)[3]);
    }
    EXPECT_EQ(white, 2034);
    EXPECT_EQ(darkMax, 18);
    EXPECT_EQ(lightMax, 20);
    EXPECT_EQ(Grain::noiseTile(0.14, 0.12), dark);
    EXPECT_EQ(Grain::tilesMade(), 2);
}

TEST(Grain, AThemeSwitchShowsTheOtherTileAtOnce) {
    KitHarness h;
    Recorder rec;
    for (const Theme* theme : {&Theme::paper(), &Theme::dusk(), &Theme::paper(), &Theme::graphite()}) {
        h.frame(
            [&] {
                Grain::draw(rec.fresh(), {0, 0}, {40, 40}, KitContext::current().theme());
            },
            KitHarness::kFrame, *theme);
        ASSERT_EQ(rec.marks.size(), 1u);
        EXPECT_EQ(rec.marks[0].image, theme->isLight ? &Grain::lightTile() : &Grain::darkTile()) << theme->id;
    }
    EXPECT_EQ(Grain::tilesMade(), 2);
}

TEST(GrainPixels, SpecksBlendOnceAndTheTileRepeatsEvery32Points) {
    KitHarness h({80, 80});
    const RGB flat = RGB::bytes(100, 120, 140);
    const gl::Image image = h.render(
        [&] {
            Painter painter = Painter::window();
            painter.rect({0, 0}, {80, 80}, flat);
            Grain::draw(painter, {0, 0}, {80, 80}, Theme::dusk());
        },
        2);
    const Grain::Tile& tile = Grain::darkTile();
    const testkit::Rgb8 c = testkit::bytesOf(flat);
    int whites = 0;
    for (int y = 0; y < 160; y += 7)
        for (int x = 0; x < 160; x += 5) {
            const auto p = pixel(tile, (y % 64) * 64 + x % 64);
            const double a = p[3] / 255.0;
            auto over = [&](int channel, int speck) {
                return static_cast<int>(std::lround(speck * 1.0 + channel * (1 - a)));
            };
            const testkit::Rgb8 expected{over(c.r, p[0]), over(c.g, p[1]), over(c.b, p[2])};
            whites += p[0] > 0;
            EXPECT_TRUE(testkit::near(testkit::colourAt(image, x, y), expected, 1)) << x << "," << y;
        }
    EXPECT_GT(whites, 50);
}

TEST(MilledCap, RimHalvesWhilePressed) {
    EXPECT_EQ(MilledCap::rimOpacity(true), 0.5);
    EXPECT_EQ(MilledCap::rimOpacity(false), 1);
    const auto dark = MilledCap::rimStops(Theme::dusk());
    const auto light = MilledCap::rimStops(Theme::paper());
    EXPECT_EQ(dark[0].colour, (RGBA{{1, 1, 1}, 0.42}));
    EXPECT_EQ(light[0].colour, (RGBA{{1, 1, 1}, 1}));
    EXPECT_EQ(dark[2].colour, (RGBA{{0, 0, 0}, 0.3}));
    EXPECT_EQ(light[1].at, 0.4);

    // In pixels: the rim's top reads brighter than the face just inside it, less so when pressed.
    auto rimLift = [](bool down) {
        KitHarness h({60, 60});
        const Theme& theme = Theme::graphite();
        const gl::Image image = h.render(
            [&] {
                Painter painter = Painter::window();
                painter.rect({0, 0}, {60, 60}, theme.bg);
                MilledCap{.size = 40, .down = down}.draw(painter, {10, 10});
            },
            4, KitHarness::kFrame, theme);
        // Column 30 points; the rim at 10.35 points, the face below it at 13.
        const testkit::Rgb8 rim = testkit::colourAt(image, 120, static_cast<int>(10.35 * 4));
        const testkit::Rgb8 face = testkit::colourAt(image, 120, 13 * 4);
        return rim.g - face.g;
    };
    const int up = rimLift(false), pressed = rimLift(true);
    EXPECT_GT(up, 10);
    EXPECT_GT(up, pressed);
}

TEST(GlassPane, SheenRimAndCorner) {
    // A 100 × 60 point pane at 2 pixels a point: the inner area runs from 1.5 to 98.5 by 1.5 to 58.5.
    const ImVec2 size{100, 60};
    const GlassPane::Image bright = GlassPane::render(size, 10, 1, false, 2);
    const GlassPane::Image dull = GlassPane::render(size, 10, 0, false, 2);
    ASSERT_EQ(bright.width, 200);
    ASSERT_EQ(bright.height, 120);
    // The glare near the top-left, inside the rim: there with sheen, gone without.
    EXPECT_GT(bright.at(30, 20)[3], 15);
    EXPECT_EQ(dull.at(30, 20)[3], 0);
    // The streak crosses the middle; the corner shade darkens the far corner's inside.
    EXPECT_GT(bright.at(static_cast<int>(2 * (1.5 + 0.37 * 97)), 60)[3], 5);
    EXPECT_EQ(dull.at(static_cast<int>(2 * (1.5 + 0.37 * 97)), 60)[3], 0);
    EXPECT_GT(bright.at(180, 100)[3], 0);
    EXPECT_EQ(bright.at(180, 100)[0], 0);  // black
    // Rim and lower line stay: the rim's top-left is dark, the lower line white at its middle.
    for (const GlassPane::Image* image : {&bright, &dull}) {
        const auto rimTopLeft = image->at(60, 3);  // 0.4 points inside the top edge
        EXPECT_GT(rimTopLeft[3], 40);
        if (image == &dull) {
            EXPECT_EQ(rimTopLeft[0], 0);  // black (with sheen the glare lies over it)
        }
        const int lineY = static_cast<int>(2 * (1.5 + 57 - 1.4));
        const int lineX = static_cast<int>(2 * (1.5 + (0.22 * 97 + 97 - 8) / 2));
        const auto line = image->at(lineX, lineY);
        EXPECT_GT(line[3], 20);
        if (image == &dull) {
            EXPECT_EQ(line[0], line[3]);  // premultiplied white
        }
    }

    // The rim's far end: white at 0.6 under a light theme, 0.16 under a dark one. With corner 1.5 the
    // glass is square-cornered, so its last pixel is rim.
    const GlassPane::Image light = GlassPane::render(size, 1.5, 0, true, 2);
    const GlassPane::Image dark = GlassPane::render(size, 1.5, 0, false, 2);
    EXPECT_EQ(GlassPane::innerRadius(1.5), 0);
    EXPECT_EQ(GlassPane::innerRadius(0.5), 0);
    EXPECT_EQ(GlassPane::innerRadius(10), 8.5);
    const auto lightEnd = light.at(196, 116), darkEnd = dark.at(196, 116);
    EXPECT_NEAR(lightEnd[3], 0.6 * 255, 12);
    EXPECT_NEAR(darkEnd[3], 0.16 * 255, 6);
    EXPECT_EQ(lightEnd[0], lightEnd[3]);
    // The square corner's own pixel is rim too; a rounded one leaves it clear.
    EXPECT_GT(light.at(3, 3)[3], 0);
    EXPECT_EQ(GlassPane::render(size, 10, 0, true, 2).at(3, 3)[3], 0);
}

TEST(GlassScreen, ContentSeesTheDarkThemeAndTakesClicksThroughTheGlass) {
    KitHarness h({200, 120});
    bool contentLight = true, wellLight = false;
    int clicks = 0;
    auto draw = [&] {
        wellLight = KitContext::current().theme().isLight;
        GlassScreen{.corner = 8, .sheen = 1, .inset = 6}.draw(
            {10, 10}, {190, 110}, [&](ImVec2 min, ImVec2 max) {
                contentLight = KitContext::current().theme().isLight;
                ImGui::SetCursorScreenPos(min);
                if (ImGui::InvisibleButton("inside", {max.x - min.x, max.y - min.y})) ++clicks;
            });
    };
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = {100, 60};
    io.MouseDown[0] = false;
    h.frame(draw, KitHarness::kFrame, Theme::paper());
    io.MouseDown[0] = true;
    h.frame(draw, KitHarness::kFrame, Theme::paper());
    io.MouseDown[0] = false;
    h.frame(draw, KitHarness::kFrame, Theme::paper());
    EXPECT_TRUE(wellLight);
    EXPECT_FALSE(contentLight);
    EXPECT_EQ(clicks, 1);
    io.MousePos = {-FLT_MAX, -FLT_MAX};

    // The pane is made once for its size and kept.
    const int made = GlassPane::imagesMade();
    for (int i = 0; i < 3; ++i) h.frame(draw, KitHarness::kFrame, Theme::paper());
    EXPECT_EQ(GlassPane::imagesMade(), made);
}

TEST(GlassPixels, TheWellIsTheStageColourUnderTheGlass) {
    KitHarness h({120, 80});
    const Theme& theme = Theme::graphite();
    const gl::Image image = h.render(
        [&] {
            Painter::window().rect({0, 0}, {120, 80}, theme.bg);
            GlassScreen{.corner = 8, .sheen = 1, .inset = 6}.draw({10, 10}, {110, 70}, {});
        },
        2, KitHarness::kFrame, theme);
    // Beside the middle, away from glare and streak: the stage colour, barely lifted.
    const testkit::Rgb8 inside = testkit::colourAt(image, 2 * 95, 2 * 40);
    EXPECT_TRUE(testkit::near(inside, testkit::bytesOf(theme.stage), 12)) << inside.r << " " << inside.g;
    // Near the top-left the glare lightens it.
    const testkit::Rgb8 glare = testkit::colourAt(image, 2 * 20, 2 * 18);
    EXPECT_GT(glare.g, inside.g + 8);
}

}  // namespace
}  // namespace tessaron
