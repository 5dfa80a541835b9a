// The kit gallery's tabs, choices, rules and value fields under each theme (columns), with a dropdown
// list open under the first column's last row, checked by its measures. With TESSARON_KIT_GALLERY_MENUS
// naming a file, the picture is also written there (PPM) to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cards/actions_list.h"
#include "kit/dropdown.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/value_field.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::eachThemeColumn;
using testkit::KitHarness;

constexpr float kGalleryMenusColumn = 170;  // points per theme
constexpr float kGalleryMenusHeight = 420;  // the open list fits below its label
constexpr float kTabs = 30, kMore = 54, kNone = 78, kRule = 102, kValue = 112, kTyping = 136, kMenu = 160;

ActionsList menu() {
    return {.sections = {{.title = "More",
                          .items = {{.title = "Overlay",
                                     .detail = "Lights the lights, darkens the darks",
                                     .icon = "Blend"},
                                    {.title = "Soft light", .icon = "Blend", .checked = true},
                                    {.title = "Difference", .detail = "What differs shows"}}}},
            .width = 240};
}

void galleryMenusDrawColumn(const Theme& theme, float left, bool& menuShown) {
    Painter painter = Painter::window();
    painter.rect({left, 0}, {left + kGalleryMenusColumn, kGalleryMenusHeight}, theme.bg);
    ThemeScope scope(theme);
    painter.text(Font::ui13(), {left + 8, 8}, theme.name, theme.ink);
    ImGui::SetCursorScreenPos({left + 8, kTabs});
    TabPath<std::string>{
        .items = {"Low", "Mid", "High"}, .title = [](const std::string& s) { return s; }, .selection = "Mid"}
        .show("tabs");
    const std::vector<std::string> blends{"Screen", "Add", "Multiply", "Overlay", "Soft"};
    ImGui::SetCursorScreenPos({left + 8, kMore});
    ChoicesWithMore{.options = blends, .inlineCount = 2, .selection = 3}.show("more");
    ImGui::SetCursorScreenPos({left + 8, kNone});
    ChoicesWithMore{.options = blends, .inlineCount = 2, .selection = -1}.show("none");
    ImGui::SetCursorScreenPos({left + 8, kRule});
    Rule{}.show(kGalleryMenusColumn - 16);
    ImGui::SetCursorScreenPos({left + 8, kValue});
    ValueField{.text = "120 bpm",
               .width = 80,
               .value = 120,
               .format = [](double v) { return std::to_string(std::lround(v)) + " bpm"; }}
        .show("value");
    ImGui::SetCursorScreenPos({left + 8, kTyping});
    ValueField{.text = "0.50", .width = 80, .alignment = Alignment::leading()}.show("typing");
    ImGui::SetCursorScreenPos({left + 8, kMenu});
    painter.text(Font::ui13(), {left + 8, kMenu}, "Blend", theme.ink);
    ImGui::Dummy({40, 16});
    if (left == 0) DropdownPresenter{.panel = [] { menu().show("menu"); }}.attach("menu", menuShown);
}

gl::Image galleryMenusDrawGallery() {
    KitHarness h({kGalleryMenusColumn * 5, kGalleryMenusHeight});
    bool menuShown = false;
    const auto draw = [&] {
        eachThemeColumn(kGalleryMenusColumn, [&](const Theme& theme, float left) {
            galleryMenusDrawColumn(theme, left, menuShown);
        });
    };
    h.frame(draw);
    menuShown = true;
    h.frame(draw);
    const gl::Image image = h.render(draw, 1, 1.0);  // settled a second later
    Dropdown::shared().close();
    return image;
}

TEST(KitGallery, TabsChoicesRulesValuesAndAnOpenList) {
    const gl::Image first = galleryMenusDrawGallery();
    ASSERT_EQ(first.width, static_cast<int>(kGalleryMenusColumn * 5));
    for (std::size_t i = 0; i < Theme::all().size(); ++i) {
        const Theme& theme = *Theme::all()[i];
        SCOPED_TRACE(theme.id);
        const int left = static_cast<int>(kGalleryMenusColumn * i);
        EXPECT_EQ(testkit::colourAt(first, left + kGalleryMenusColumn - 3, kGalleryMenusHeight - 3),
                  testkit::bytesOf(theme.bg));
        // One underline under the tabs (Mid) and one under "Overlay ›"; none on the row with nothing chosen.
        const auto underlineRow = [&](float top) {
            int lit = 0;
            for (int y = static_cast<int>(top) + 14; y < static_cast<int>(top) + 19; ++y)
                for (int x = left + 8; x < left + static_cast<int>(kGalleryMenusColumn) - 8; ++x)
                    lit += testkit::near(testkit::colourAt(first, x, y), testkit::bytesOf(theme.ink), 3);
            return lit;
        };
        EXPECT_GT(underlineRow(kTabs), 15);
        EXPECT_GT(underlineRow(kMore), 30);
        EXPECT_EQ(underlineRow(kNone), 0);
        EXPECT_TRUE(testkit::near(testkit::colourAt(first, left + 60, static_cast<int>(kRule)),
                                  testkit::bytesOf(theme.ink.movedTowards(theme.bg, 0.84)), 1));
        // The value ends at its slot's right edge; its ink is the theme's.
        const auto value = testkit::inkBounds(
            first, theme.bg, 60,
            {left + 8, static_cast<int>(kValue), left + 100, static_cast<int>(kValue) + 12});
        EXPECT_NEAR(value[2], left + 88, 2);
    }
    // The list under the first column's last row, in the first theme's colours.
    const Theme& dusk = *Theme::all()[0];
    EXPECT_EQ(testkit::colourAt(first, 20, static_cast<int>(kMenu) + 16 + 4 + 60), testkit::bytesOf(dusk.bg));
    const auto listInk = testkit::inkBounds(
        first, dusk.bg, 60, {8, static_cast<int>(kMenu) + 20, 248, static_cast<int>(kGalleryMenusHeight)});
    EXPECT_GT(listInk[3] - listInk[1], 80) << "three rows of text";

    const gl::Image second = galleryMenusDrawGallery();
    EXPECT_EQ(first.rgba, second.rgba) << "two runs differ";
    if (const char* path = std::getenv("TESSARON_KIT_GALLERY_MENUS")) {
        EXPECT_TRUE(testkit::writePpm(first, path));
    }
}

}  // namespace
}  // namespace tessaron
