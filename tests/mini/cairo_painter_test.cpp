// The kit painter on Cairo: every kind of mark drawn on a small surface lands where the draw list puts
// it, in the same colour, and is recorded as on the draw list; a text takes the room the atlas measures.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/cairo_painter.h"
#include "kit/image_cache.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

constexpr int kSide = 64;
const RGB kRed{0.9, 0.2, 0.1};
const RGB kBlue{0.1, 0.3, 0.95};

// The box of the pixels brighter than black in the first `width` × `height`, or none.
struct Ink {
    int x0 = kSide, y0 = kSide, x1 = -1, y1 = -1;
};
Ink inkOf(const std::function<testkit::Rgb8(int, int)>& at, int width = kSide, int height = kSide) {
    Ink ink{width, height};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const testkit::Rgb8 c = at(x, y);
            if (c.r + c.g + c.b < 90) continue;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            ink.x1 = std::max(ink.x1, x);
            ink.y1 = std::max(ink.y1, y);
        }
    return ink;
}

TEST(CairoPainterTest, EachMarkLandsWhereTheDrawListPutsIt) {
    testkit::KitHarness h({kSide, kSide});
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
        std::vector<ImVec2> inked;  // points inside the mark, away from its edges
        int slack = 1;              // pixels the ink's box may differ by
    };
    // Across the whole polygon: the draw list shades its corners only.
    const std::vector<Painter::GradientStop> redToBlue{{0, {kRed, 1}}, {40, {kBlue, 1}}};
    const std::vector<Case> cases{
        {"circle",
         [](Painter& p) {
             p.circle({30, 30}, 12, kRed);
         },
         {{30, 30}, {22, 30}}},
        {"rounded rect",
         [](Painter& p) {
             p.rect({10, 12}, {50, 40}, kBlue, 1, 6);
         },
         {{30, 26}, {12, 26}}},
        {"line",
         [](Painter& p) {
             p.line({8, 30}, {56, 30}, kRed, 4);
         },
         {{30, 30}, {10, 30}}},
        {"radial",
         [](Painter& p) {
             p.radial({32, 32}, 20, {32, 32}, {{0, {kRed, 1}}, {14, {kBlue, 1}}});
         },
         {{32, 32}, {32, 49}, {47, 32}}},
        {"soft circle",
         [](Painter& p) {
             p.softCircle({32, 32}, 14, 3, kRed);
         },
         {{32, 32}, {32, 42}},
         2},
        {"polyline",
         [](Painter& p) {
             p.polyline({{10, 10}, {50, 10}, {50, 50}}, kBlue, 4);
         },
         {{30, 10}, {50, 30}, {50, 50}}},
        {"outline",
         [](Painter& p) {
             p.outline({10, 10}, {54, 54}, kRed, 3, 1, 8);
         },
         {{11, 32}, {32, 52}}},
        {"fill polygon",
         [&](Painter& p) {
             p.fillPolygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, {10, 0}, {50, 0}, redToBlue);
         },
         {{12, 30}, {30, 30}, {48, 30}}},
        {"stroke polygon",
         [&](Painter& p) {
             p.strokePolygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, true, 4, {10, 0}, {50, 0}, redToBlue);
         },
         {{10, 30}, {30, 10}, {50, 30}}},
        {"text",
         [](Painter& p) {
             p.text(Font::ui17(), {8, 20}, "HM", kRed);
         },
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Painter::Mark> drawn, painted;
        const gl::Image live = h.render([&] {
            Painter p = Painter::window();
            p.record(&drawn);
            c.draw(p);
        });
        ASSERT_EQ(live.width, kSide);

        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide), &cairo_surface_destroy);
        cairo_t* cr = cairo_create(surface.get());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        h.frame([&] {
            CairoPainter target(cr);
            target.painter().record(&painted);
            c.draw(target.painter());
        });
        cairo_destroy(cr);
        const PremultipliedImage picture = PremultipliedImage::fromCairo(surface.get());

        // The record is the draw list's.
        ASSERT_EQ(painted.size(), drawn.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(painted[i].kind, drawn[i].kind);
            EXPECT_EQ(painted[i].colour, drawn[i].colour);
            EXPECT_FLOAT_EQ(painted[i].min.x, drawn[i].min.x);
            EXPECT_FLOAT_EQ(painted[i].max.y, drawn[i].max.y);
        }
        auto pictureAt = [&](int x, int y) {
            const auto p = picture.at(x, y);
            return testkit::Rgb8{p[0], p[1], p[2]};
        };
        // The same colour inside the mark …
        for (const ImVec2& point : c.inked) {
            const int x = static_cast<int>(point.x), y = static_cast<int>(point.y);
            const testkit::Rgb8 expected = testkit::colourAt(live, x, y);
            EXPECT_GT(expected.r + expected.g + expected.b, 90) << point.x << ", " << point.y;
            EXPECT_TRUE(testkit::near(pictureAt(x, y), expected, 12)) << point.x << ", " << point.y;
        }
        // … and the ink over the same box.
        const Ink a = inkOf([&](int x, int y) { return testkit::colourAt(live, x, y); });
        const Ink b = inkOf(pictureAt);
        EXPECT_GE(a.x1, a.x0);
        EXPECT_NEAR(b.x0, a.x0, c.slack);
        EXPECT_NEAR(b.y0, a.y0, c.slack);
        EXPECT_NEAR(b.x1, a.x1, c.slack);
        EXPECT_NEAR(b.y1, a.y1, c.slack);
    }
}

// Views measure and cut their texts with the atlas (a title cut to fit beside a readout): painted on
// Cairo, a text must run as wide as that measure and sit on the same baseline, in every face and at
// the scales the pictures are painted at.
TEST(CairoPainterTest, TextTakesTheRoomTheAtlasMeasures) {
    constexpr int kWidth = 400, kHeight = 56;
    testkit::KitHarness h({kWidth, kHeight});
    const RGB kInk{1, 1, 1};
    struct Case {
        const char* name;
        FontFace face;
        const char* text;
        float scale = 1;  // pixels a point
    };
    const std::vector<Case> cases{
        {"ui 17", Font::ui17(), "Avalanche \u2014 Live at Wembley (2019)"},
        {"ui 15", Font::ui15(), "The Quick Brown Fox Jumps Over"},
        {"ui 13", Font::ui13(), "Midnight City \u00b7 M83 \u00b7 0:42 / 3:57"},
        {"ui 10.5", Font::ui10_5(), "AVALANCHE \u2014 LIVE AT WEMBLEY, TAKE TWO"},
        {"mono 12", Font::mono12(), "0:42 / 3:57  120 BPM  A minor"},
        {"display 17", Font::glyphic(17), "Waveforms \u2192 Wavy Fields"},
        {"display 24 from 34", Font::glyphic(24), "Avalanche \u2014 Live"},
        {"display 34", Font::glyphic(34), "Tessaron 2:41"},
        {"ui 13 at 2 pixels a point", Font::ui13(), "Midnight City \u00b7 M83", 2},
        {"display 17 at 3 pixels a point", Font::glyphic(17), "Avalanche", 3},
        {"a face at a size between its atlas's", FontFace{Font::ui17().font, 14.5f}, "Kids \u2014 MGMT"},
        {"two lines, a size apart", Font::ui13(), "Scene 4\nWavy Fields \u2192 Tunnel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImVec2 at{6.4f, 9.7f};
        const float measured = c.face.measure(c.text).x;
        ASSERT_LT(at.x + measured, static_cast<float>(kWidth) / c.scale);
        const gl::Image live = h.render([&] { Painter::window().text(c.face, at, c.text, kInk); }, c.scale);
        const int width = live.width, height = live.height;

        std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), &cairo_surface_destroy);
        cairo_t* cr = cairo_create(surface.get());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_scale(cr, c.scale, c.scale);
        h.frame([&] {
            CairoPainter target(cr);
            target.painter().text(c.face, at, c.text, kInk);
        });
        cairo_destroy(cr);
        const PremultipliedImage picture = PremultipliedImage::fromCairo(surface.get());

        const Ink drawn = inkOf([&](int x, int y) { return testkit::colourAt(live, x, y); }, width, height);
        const Ink painted = inkOf(
            [&](int x, int y) {
                const auto p = picture.at(x, y);
                return testkit::Rgb8{p[0], p[1], p[2]};
            },
            width, height);
        ASSERT_GE(drawn.x1, drawn.x0);
        // The painted ink spans the drawn ink, within a pixel or so of the glyphs' own drawing …
        const double slack = 1.5 * c.scale;
        EXPECT_NEAR(painted.x0, drawn.x0, slack);
        EXPECT_NEAR(painted.x1, drawn.x1, slack);
        EXPECT_NEAR(painted.y0, drawn.y0, slack);
        EXPECT_NEAR(painted.y1, drawn.y1, slack);
        // … and stays inside the measured room.
        EXPECT_LE(painted.x1 + 1, std::ceil((std::floor(at.x) + measured) * c.scale) + slack);
    }
}

}  // namespace
}  // namespace tessaron
