// The kit gallery's surfaces: keys at rest, hovered, pressed and sunk, with text and with a glyph; milled
// caps at rest, lifted and pressed, a patch of grain and a glass screen, under each theme (columns). With
// TESSARON_KIT_GALLERY naming a file, this picture is written beside it (".surfaces.ppm" added) to be
// looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/dot_digits.h"
#include "kit/glass.h"
#include "kit/key_face.h"
#include "kit/painter.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kGallerySurfacesColumn = 200;  // points per theme
constexpr float kGallerySurfacesHeight = 250;
constexpr float kGlassRow = 176;  // top of the glass screen
constexpr float kCapRow = 100;    // top of the caps' row
constexpr int kKeyRow = 10;       // top of the keys' rows

// A key drawn in a given state: the face with its fills, moved as KeyBody moves it, and the legend.
void key(ImVec2 at, ImVec2 size, bool down, bool lifted, const KeyLabel& label, const char* id) {
    const Theme& theme = KitContext::current().theme();
    const float dy = down ? 1.0f : lifted ? -0.5f : 0.0f;
    const ImVec2 min{at.x, at.y + dy}, max{at.x + size.x, at.y + size.y + dy};
    Face::draw(ImGui::GetWindowDrawList(), {min, max, KeyFace::kRadius}, Face::fills(down, lifted),
               KeyFace::kSize, theme);
    const ImVec2 inner = label.size();
    Painter painter = Painter::window();
    label.draw(painter, {min.x + (size.x - inner.x) / 2, min.y + (size.y - inner.y) / 2}, ImGui::GetID(id));
}

void gallerySurfacesDrawColumn(const Theme& theme, float left) {
    Painter::window().rect({left, 0}, {left + kGallerySurfacesColumn, kGallerySurfacesHeight}, theme.bg);
    ThemeScope scope(theme);
    const KeyLabel text{.title = "Loop", .lit = true};
    const KeyLabel unlit{.title = "Loop"};
    const struct { bool down, lifted; } states[] = {{false, false}, {false, true}, {true, false}};
    for (int i = 0; i < 3; ++i)
        key({left + 8 + 46.0f * i, kKeyRow}, {40, 24}, states[i].down, states[i].lifted,
            i == 0 ? unlit : text, ("text" + std::to_string(i)).c_str());
    ImGui::SetCursorScreenPos({left + 8 + 46.0f * 3, kKeyRow});
    KeyStyle{.sunk = true, .padding = {5, 6, 5, 6}}.button("sunk", text.size(), [&](ImVec2 at) {
        Painter painter = Painter::window();
        text.draw(painter, at, ImGui::GetID("sunk label"));
    });
    for (int i = 0; i < 4; ++i) {
        const KeyLabel glyph{.title = "Freeze",
                             .glyph = KeyGlyph{i < 2 ? KeyGlyph::Kind::freeze : KeyGlyph::Kind::loop},
                             .lit = i % 2 == 1,
                             .litColour = theme.live};
        key({left + 8 + 46.0f * i, kKeyRow + 40}, {36, 36}, i == 3, false, glyph,
            ("glyph" + std::to_string(i)).c_str());
    }
    Painter painter = Painter::window();
    for (int i = 0; i < 3; ++i)
        MilledCap{.size = 40, .down = i == 2, .lifted = i == 1}.draw(painter,
                                                                     {left + 8 + 46.0f * i, kCapRow});
    Grain::draw(painter, {left + 8 + 46.0f * 3, kCapRow}, {left + 8 + 46.0f * 3 + 40, kCapRow + 64}, theme);
    GlassScreen{.corner = 10, .sheen = 1, .inset = 8}.draw(
        {left + 8, kGlassRow}, {left + kGallerySurfacesColumn - 8, kGlassRow + 64}, [](ImVec2 min, ImVec2) {
            ImGui::SetCursorScreenPos({min.x + 4, min.y + 8});
            DotDigits{.text = "12:34", .pitch = 4, .dot = 3, .grid = true}.show();
        });
}

gl::Image gallerySurfacesDrawGallery() {
    KitHarness h({kGallerySurfacesColumn * 5, kGallerySurfacesHeight});
    return h.render([] { eachThemeColumn(kGallerySurfacesColumn, gallerySurfacesDrawColumn); }, 2);
}

TEST(KitGallery, SurfacesInEveryTheme) {
    const gl::Image first = gallerySurfacesDrawGallery();
    for (std::size_t t = 0; t < Theme::all().size(); ++t) {
        const Theme& theme = *Theme::all()[t];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kGallerySurfacesColumn * t) * 2;
        // The resting key's middle, beside its legend, is its face's gradient halfway.
        const FaceStyle raised = Face::raisedStyle(false, theme.keyColour(), KeyFace::kSize, theme);
        const testkit::Rgb8 rest =
            testkit::colourAt(first, left + 16 + 4, static_cast<int>(kKeyRow + 12) * 2);
        EXPECT_TRUE(testkit::near(rest, testkit::bytesOf(raised.top.movedTowards(raised.bottom, 0.5)), 3))
            << rest.r << " " << rest.g << " " << rest.b;
        // The pressed key, away from its legend and its shaded top-left edges, is the key edge colour.
        const testkit::Rgb8 pressed =
            testkit::colourAt(first, left + (8 + 92 + 37) * 2, (kKeyRow + 1 + 17) * 2);
        EXPECT_TRUE(testkit::near(pressed, testkit::bytesOf(theme.keyEdge()), 3))
            << pressed.r << " " << pressed.g << " " << pressed.b;
    }
    // Paper's glass screen shows its clock in the ink for dark surfaces.
    const Theme& paper = Theme::paper();
    const int paperLeft = static_cast<int>(kGallerySurfacesColumn * 4) * 2;
    const auto digits = testkit::dots(first, paper.stage, paper.onDark().ink,
                                      {paperLeft + 2 * 16, 2 * (static_cast<int>(kGlassRow) + 12),
                                       paperLeft + 2 * 120, 2 * (static_cast<int>(kGlassRow) + 50)});
    EXPECT_GT(digits.size(), 40u);
    const gl::Image second = gallerySurfacesDrawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, std::string(path) + ".surfaces.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
