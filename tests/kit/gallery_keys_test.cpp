// The kit gallery's keys and selection controls, under each theme (columns): chips off, on, on but
// raised and with a glyph; hold keys off and on; glyph buttons plain and dim; lamps off and on; the
// five pulse dots bright, half and faded; a key tray with its lamp; checkboxes off, mixed and on; radio
// dials; a select-all row; tiles of single and multiple choice; and the indicators over a picture. With
// TESSARON_KIT_GALLERY naming a file, this picture is written beside it (".keys.ppm" added) to be
// looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/selection_controls.h"
#include "kit/values/dot_icon.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kGalleryKeysColumn = 260;  // points per theme
constexpr float kHeight = 452;
constexpr float kLampRow = 104;     // top of the lamps' and dots' row
constexpr float kPictureRow = 396;  // top of the picture under the indicators

void galleryKeysDrawColumn(const Theme& theme, float left) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kGalleryKeysColumn, kHeight}, theme.bg);
    ThemeScope scope(theme);
    const auto at = [&](float x, float y) { ImGui::SetCursorScreenPos({left + x, y}); };

    at(8, 8);
    ToggleChip{.title = "Loop"}.show("chip off");
    at(62, 8);
    ToggleChip{.title = "Loop", .isOn = true}.show("chip on");
    at(116, 8);
    ToggleChip{.title = "Loop", .isOn = true, .litColour = theme.live, .down = false}.show("chip raised");
    at(178, 4);
    ToggleChip{.title = "Freeze", .isOn = true, .glyph = KeyGlyph{KeyGlyph::Kind::freeze}}.show("chip glyph");

    at(8, 48);
    HoldKey{.title = "Strobe"}.show("hold off");
    at(76, 48);
    HoldKey{.title = "Strobe", .isOn = true}.show("hold on");
    at(150, 52);
    GlyphButton{.glyph = "+"}.show("glyph");
    at(170, 52);
    GlyphButton{.glyph = "\u00d7", .dim = true}.show("glyph dim");

    at(12, kLampRow);
    PanelLamp{.on = false, .size = 14}.show("lamp off");
    at(42, kLampRow);
    PanelLamp{.on = true, .size = 14}.show("lamp on");
    const double brightness[] = {1, 0.5, 0};
    for (int row = 0; row < 3; ++row)
        for (int p = 0; p < 5; ++p) {
            at(90 + 12.0f * p, kLampRow + 10.0f * row - 4);
            PulseDot{.pulse = static_cast<Pulse>(p), .brightness = brightness[row]}.show();
        }

    at(8, 140);
    KeyTray<int>{
        .items = {{0, "Aura", &DotIcon::placeholder(), "Aura"}, {1, "Space", &DotIcon::shapeTab(), "Space"}},
        .selection = 1,
        .lamp = true}
        .show("tray");

    at(8, 190);
    Checkbox{.title = "Off", .state = CheckState::off}.show("check off");
    at(70, 190);
    Checkbox{.title = "Some", .state = CheckState::mixed}.show("check mixed");
    at(145, 190);
    Checkbox{.title = "On", .state = CheckState::on}.show("check on");
    at(200, 190);
    RadioDial{.on = false}.show("dial off");
    at(224, 190);
    RadioDial{.on = true}.show("dial on");

    at(8, 214);
    SelectAllHeader{.title = "Videos", .count = 5, .total = 12}.show("all", kGalleryKeysColumn - 16);

    const auto content = [](ImVec2 topLeft) {
        Painter::window().text(Font::ui13(), {topLeft.x, topLeft.y + 56}, "Square",
                               KitContext::current().theme().ink);
    };
    at(8, 252);
    SelectionTile{.selected = true, .mode = SelectionMode::single}.show("tile single", {100, 120}, content);
    at(136, 252);
    SelectionTile{.selected = false, .mode = SelectionMode::multiple}.show("tile multiple", {100, 120},
                                                                           content);

    // The indicators over a picture: a dark-to-light band.
    const ImVec2 min{left + 8, kPictureRow}, max{left + kGalleryKeysColumn - 8, kPictureRow + 48};
    ImGui::GetWindowDrawList()->AddRectFilledMultiColor(
        min, max, IM_COL32(20, 40, 90, 255), IM_COL32(250, 200, 120, 255), IM_COL32(250, 200, 120, 255),
        IM_COL32(20, 40, 90, 255));
    const CheckState states[] = {CheckState::off, CheckState::on, CheckState::mixed};
    for (int i = 0; i < 3; ++i) {
        at(20 + 70.0f * i, kPictureRow + 16);
        CheckboxBox{.state = states[i], .size = 15, .overPicture = true}.show(
            ("picture box" + std::to_string(i)).c_str());
        at(44 + 70.0f * i, kPictureRow + 16);
        RadioDial{.on = i == 1, .size = 15, .overPicture = true}.show(
            ("picture dial" + std::to_string(i)).c_str());
    }
}

gl::Image galleryKeysDrawGallery() {
    KitHarness h({kGalleryKeysColumn * 5, kHeight});
    const auto draw = [] { eachThemeColumn(kGalleryKeysColumn, galleryKeysDrawColumn); };
    h.frame(draw);  // on screen, then settled a second later
    return h.render(draw, 1, 1.0);
}

TEST(KitGallery, KeysAndSelectionControlsInEveryTheme) {
    const gl::Image first = galleryKeysDrawGallery();
    for (std::size_t t = 0; t < Theme::all().size(); ++t) {
        const Theme& theme = *Theme::all()[t];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kGalleryKeysColumn * t);
        EXPECT_EQ(testkit::colourAt(first, left + 2, 2), testkit::bytesOf(theme.bg));
        // The lit lamp glows in live around its housing; the dark one does not.
        const int lampY = static_cast<int>(kLampRow) + 7;
        const testkit::Rgb8 lit = testkit::colourAt(first, left + 42 - 3, lampY);
        const testkit::Rgb8 dark = testkit::colourAt(first, left + 12 - 3, lampY);
        EXPECT_TRUE(testkit::near(dark, testkit::bytesOf(theme.bg), 2));
        EXPECT_FALSE(testkit::near(lit, testkit::bytesOf(theme.bg), 6));
        // The bright pulse dots are their source colours.
        for (int p = 0; p < 5; ++p) {
            const testkit::Rgb8 dot =
                testkit::colourAt(first, left + 90 + 12 * p + 3, static_cast<int>(kLampRow) - 1);
            EXPECT_TRUE(testkit::near(dot, testkit::bytesOf(theme.sources[static_cast<std::size_t>(p)]), 3))
                << p;
        }
        // The checked box over the picture is white with its black mark's corner left of it.
        const testkit::Rgb8 box =
            testkit::colourAt(first, left + 20 + 70 + 7, static_cast<int>(kPictureRow) + 16 + 2);
        EXPECT_TRUE(testkit::near(box, {255, 255, 255}, 3));
    }
    const gl::Image second = galleryKeysDrawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY")) {
        EXPECT_TRUE(testkit::writePpm(first, std::string(path) + ".keys.ppm"));
    }
}

}  // namespace
}  // namespace tessaron
