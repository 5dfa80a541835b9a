// The kit gallery: each control in its states (rows) under each theme (columns), at a fixed clock,
// checked by its measures. With TESSARON_KIT_GALLERY naming a file, the picture is also written there
// (PPM) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/dot_digits.h"
#include "kit/dot_slider.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kGalleryColumn = 170;  // points per theme
constexpr float kSliders = 213;        // where the sliders' rows begin
constexpr float kGalleryHeight = kSliders + 5 * 26;

// One theme's column: its background and every row.
void galleryDrawColumn(const Theme& theme, float left) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kGalleryColumn, kGalleryHeight}, theme.bg);
    ThemeScope scope(theme);
    float y = 8;
    auto row = [&](float height) {
        ImGui::SetCursorScreenPos({left + 8, y});
        y += height + 8;
    };
    painter.text(Font::ui13(), {left + 8, y}, theme.name, theme.ink);
    y += 20;
    row(7 * 4);
    DotDigits{.text = "12:34", .pitch = 4, .dot = 3, .grid = true}.show();
    row(7 * 4);
    DotDigits{.text = "-7.5",
              .pitch = 4,
              .dot = 3,
              .colour = theme.live,
              .grid = true,
              .columns = 25,
              .alignment = DotDigits::Alignment::trailing}
        .show();
    row(7 * 4);
    DotDigits{.text = "88:88", .pitch = 4, .dot = 3, .grid = true, .lit = 13}.show();
    row(7 * 3);
    DotNumber{.value = 128, .pitch = 3, .dot = 2.5f, .grid = true}.show("bpm");
    painter.text(Font::glyphic(17), {left + 8, y}, "\u2039 \u22ef \u203a  Dots", theme.ink);
    painter.text(Font::mono12(), {left + 8, y + 24}, "0:07 \u2212 03/12 \u2713", theme.dimInk());

    // Sliders: at rest on a value with its detent; pushed up by the music within its reach; pulled down in
    // an accent; pressed under the lens with the tick flashing; keyboard focus.
    y = kSliders;
    constexpr float width = kGalleryColumn - 16;
    row(DotSlider::kHeight);
    DotSlider{.value = 0.6, .label = "Amount", .detent = 0.5}.show("rest", width);
    row(DotSlider::kHeight);
    DotSlider{.value = 0.3, .live = 0.45, .reach = 0.5, .push = 0.4}.show("pushed", width);
    row(DotSlider::kHeight);
    DotSlider{.value = 0.75, .live = 0.55, .reach = -0.6, .push = 0.5, .accent = theme.live}.show("pulled",
                                                                                                  width);
    row(DotSlider::kHeight);
    DotSlider::Row{
        .value = 0.4, .lens = 1, .hoverX = 0.4f * width, .dragging = true, .mark = 0.5, .tickLit = true}
        .draw(painter, ImGui::GetCursorScreenPos(), width, theme, std::nullopt);
    row(DotSlider::kHeight);
    KitContext::current().focus(ImGui::GetID("focused"));
    DotSlider{.value = 0.85}.show("focused", width);
}

gl::Image galleryDrawGallery() {
    KitHarness h({kGalleryColumn * 5, kGalleryHeight});
    const auto draw = [] { eachThemeColumn(kGalleryColumn, galleryDrawColumn); };
    h.frame(draw);  // on screen, then settled a second later
    return h.render(draw, 1, 1.0);
}

TEST(KitGallery, EveryThemesColumnDrawsItsControls) {
    const gl::Image first = galleryDrawGallery();
    ASSERT_EQ(first.width, static_cast<int>(kGalleryColumn * 5));
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        const Theme& theme = *Theme::all()[i];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kGalleryColumn * i);
        EXPECT_EQ(testkit::colourAt(first, left + 2, 2), testkit::bytesOf(theme.bg));
        EXPECT_EQ(testkit::colourAt(first, left + kGalleryColumn - 3, kGalleryHeight - 3),
                  testkit::bytesOf(theme.bg));
        // The clock row: 54 lit dots in the theme's ink.
        const auto clock = testkit::dots(first, theme.bg, theme.ink, {left + 8, 28, left + 8 + 100, 28 + 28});
        EXPECT_NEAR(static_cast<int>(clock.size()), 54, 2);
        if (!clock.empty()) {
            EXPECT_TRUE(testkit::near(clock[0].colour, testkit::bytesOf(theme.ink), 40));
        }
        // The lit limit: "88:88" lit to column 13 shows the first two eights and the colon, nothing after.
        const auto part = testkit::dots(first, theme.bg, theme.ink, {left + 8, 100, left + 8 + 100, 128});
        EXPECT_EQ(testkit::inkBounds(first, theme.bg, 60, {left + 8 + 13 * 4, 100, left + 108, 128}),
                  (std::array<int, 4>{}));
        EXPECT_GT(part.size(), 13u);
        // The resting slider (19 dots) lights 11 in ink; the focused one has its line along the bottom.
        const int slider = static_cast<int>(kSliders), sliderLeft = left + 8;
        const auto lit =
            testkit::dots(first, theme.bg, theme.ink,
                          {sliderLeft, slider, left + static_cast<int>(kGalleryColumn) - 8, slider + 13});
        EXPECT_EQ(lit.size(), 11u);
        EXPECT_TRUE(testkit::near(testkit::colourAt(first, sliderLeft + 40, slider + 4 * 26 + 17),
                                  testkit::bytesOf(theme.bg.movedTowards(theme.ink, 0.45)), 3));
    }
    const gl::Image second = galleryDrawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, path));
    }
}

}  // namespace
}  // namespace tessaron
