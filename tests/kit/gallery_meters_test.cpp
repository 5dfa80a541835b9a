// The kit gallery's meters and knobs: a ring meter with its number and marks, a dot ring with the
// music's live value and a peak, a dot matrix meter, and knobs of 22, 30 and 32 points at rest,
// hovered, dragging and focused, with a grip, under each theme (columns). With TESSARON_KIT_GALLERY
// naming a file, this picture is written beside it (".meters.ppm" added) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/dot_matrix_meter.h"
#include "kit/knob.h"
#include "kit/painter.h"
#include "kit/ring_meter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kGalleryMetersColumn = 210;  // points per theme
constexpr float kRings = 30;                 // top of the rings' row
constexpr float kMatrix = 92;                // top of the matrix meter
constexpr float kKnobs = 150;                // top of the knobs' rows
constexpr float kGalleryMetersHeight = kKnobs + 36 + 44 + 46 + 3 * 8 + 8;

void galleryMetersDrawColumn(const Theme& theme, float left) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kGalleryMetersColumn, kGalleryMetersHeight}, theme.bg);
    ThemeScope scope(theme);
    painter.text(Font::ui13(), {left + 8, 8}, theme.name, theme.ink);

    ImGui::SetCursorScreenPos({left + 8, kRings});
    RingMeter{.value = 0.5,
              .colour = theme.live,
              .number = "64",
              .size = 40,
              .marks = {0.25, 0.75},
              .label = "Level",
              .holdsPeak = true,
              .now = KitContext::current().now()}
        .show("meter");
    ImGui::SetCursorScreenPos({left + 70, kRings});
    DotRing{.value = 0.3,
            .live = 0.55,
            .size = 40,
            .on = theme.ink,
            .off = theme.orbEmpty,
            .pushed = {theme.live.movedTowards(theme.bg, 0.2), 1},
            .swell = 0.4,
            .peak = 0.85}
        .show();

    ImGui::SetCursorScreenPos({left + 8, kMatrix});
    DotMatrixMeter{.levels = {0.25, 0.5, 0.75, 1, 0.625, 0.375, 0.55, 0.1},
                   .rows = 8,
                   .dot = 4,
                   .pitch = 6,
                   .now = KitContext::current().now()}
        .show("matrix");

    // Knobs: at rest, hovered, dragging and focused, for each size.
    float y = kKnobs;
    for (const float size : {22.0f, 30.0f, 32.0f}) {
        const Knob knob{.value = 0.6, .live = 0.75, .accent = theme.live, .size = size};
        const Knob::Look looks[] = {{.value = 0.6},
                                    {.value = 0.6, .lifted = 1},
                                    {.value = 0.6, .pressed = 1},
                                    {.value = 0.6, .focused = true}};
        float x = left + 8;
        for (const Knob::Look& look : looks) {
            knob.draw(painter, {x, y}, look);
            x += size + Knob::kMargin + 4;
        }
        if (size == 22) Grip{}.draw(painter, {x + 4, y + 11});
        y += size + Knob::kMargin + 8;
    }
}

gl::Image galleryMetersDrawGallery() {
    KitHarness h({kGalleryMetersColumn * 5, kGalleryMetersHeight});
    return h.render([] { eachThemeColumn(kGalleryMetersColumn, galleryMetersDrawColumn); }, 2);
}

TEST(KitGallery, MetersAndKnobsInEveryTheme) {
    const gl::Image first = galleryMetersDrawGallery();
    for (std::size_t t = 0; t < Theme::all().size(); ++t) {
        const Theme& theme = *Theme::all()[t];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kGalleryMetersColumn * t) * 2;
        // The matrix meter's full dots: 2 + 4 + 6 + 8 + 5 + 3 + 4 in ink, besides the partial ones.
        const auto ink = testkit::dots(
            first, theme.bg, theme.ink,
            {left + 16, static_cast<int>(kMatrix) * 2, left + 16 + 96, static_cast<int>(kMatrix + 48) * 2});
        int full = 0;
        for (const auto& d : ink)
            if (d.area > 34) ++full;  // partial ones are smaller
        EXPECT_EQ(full, 32);
        // The ring meter lights dots 0 to 12 of 25 in the live colour; the top 15 points of its square
        // hold those within 61° of straight up: dots 7 to 12.
        const auto lit = testkit::dots(
            first, theme.bg, theme.live,
            {left + 16, static_cast<int>(kRings) * 2, left + 16 + 108, static_cast<int>(kRings) * 2 + 30});
        EXPECT_EQ(lit.size(), 6u);
        EXPECT_EQ(testkit::colourAt(first, left + 4, 4), testkit::bytesOf(theme.bg));
    }
    const gl::Image second = galleryMetersDrawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, std::string(path) + ".meters.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
