// The in-window menu bar on the kit's harness: where it shows, that a click on an enabled item runs its
// action once and only after the frame, and that a disabled item's click runs nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit_harness.h"
#include "window/menu_bar_view.h"

namespace tessaron {
namespace {

using Placement = MenuBarView::Placement;

class MenuBarViewTest : public ::testing::Test {
protected:
    std::vector<Menu> menus() {
        return {{"Edit",
                 {MenuEntry::item(
                      "Undo Add Layer", [this] { ran.push_back("undo"); }, true, ctrl('z')),
                  MenuEntry::item(
                      "Redo", [this] { ran.push_back("redo"); }, false, ctrlShift('z')),
                  MenuEntry::divider(),
                  MenuEntry::toggle("Freeze Picture (hold F)", true, [this] { ran.push_back("freeze"); })}},
                {"Scenes", {MenuEntry::item("Scene 1  (1)", [this] { ran.push_back("scene"); })}}};
    }
    float frame(Placement placement = Placement::atop) {
        float taken = -1;
        harness.frame([&] { taken = bar.draw(menus(), placement); });
        bar.runChosen();
        return taken;
    }
    // A click (press, then release a frame later) at the middle of what the last frame drew as `title`.
    void click(const std::string& title) {
        ASSERT_TRUE(bar.drawnAt.count(title)) << title;
        const ImVec2 at = bar.drawnAt[title].centre();
        harness.pointer(at, true);
        frame();
        harness.pointer(at, false);
        frame();
    }

    testkit::KitHarness harness{{640, 400}};
    MenuBarView bar;
    std::vector<std::string> ran;
};

TEST_F(MenuBarViewTest, AClickRunsAnEnabledItemOnceAfterTheFrame) {
    frame();
    click("Edit");
    ASSERT_TRUE(bar.drawnAt.count("Undo Add Layer"));  // the menu is open
    EXPECT_GT(bar.drawnAt["Undo Add Layer"].min.y, bar.drawnAt["Edit"].min.y);

    // The disabled item takes the click and runs nothing.
    click("Redo");
    EXPECT_TRUE(ran.empty());

    // The chosen action waits for runChosen: not during the frame that chose it.
    const ImVec2 at = bar.drawnAt["Undo Add Layer"].centre();
    harness.pointer(at, true);
    frame();
    harness.pointer(at, false);
    harness.frame([&] { bar.draw(menus(), Placement::atop); });
    EXPECT_TRUE(ran.empty());
    bar.runChosen();
    bar.runChosen();
    EXPECT_EQ(ran, std::vector<std::string>{"undo"});
    frame();
    EXPECT_FALSE(bar.drawnAt.count("Undo Add Layer"));  // the menu closed
}

// Esc closes an open menu (a tap between two frames reaches ImGui as a key down over one frame; the window
// host's tests hold that), and every other popup over the window with it, but neither a sheet nor what lies
// under the sheet.
TEST_F(MenuBarViewTest, EscClosesTheOpenMenusButNotASheet) {
    const auto menuShows = [this] { return bar.drawnAt.count("Undo Add Layer") == 1; };
    const auto escape = [this] {
        harness.holdKey(SDL_SCANCODE_ESCAPE);
        frame();
        harness.holdKey(SDL_SCANCODE_ESCAPE, false);
    };
    frame();
    EXPECT_FALSE(MenuBarView::popupOpen());
    click("Edit");
    frame();
    ASSERT_TRUE(menuShows());
    EXPECT_TRUE(MenuBarView::popupOpen());
    escape();
    frame();
    EXPECT_FALSE(menuShows());
    EXPECT_FALSE(MenuBarView::popupOpen());

    // A sheet with a popup of its own over it.
    bool sheetShows = false, popupShows = false;
    const auto sheetFrame = [&](bool open) {
        harness.frame([&] {
            ImGui::SetNextWindowPos({100, 100});
            ImGui::Begin("under");
            if (open) ImGui::OpenPopup("sheet");
            sheetShows = ImGui::BeginPopupModal("sheet", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
            if (sheetShows) {
                ImGui::TextUnformatted("A sheet");
                if (open) ImGui::OpenPopup("picker");
                popupShows = ImGui::BeginPopup("picker");
                if (popupShows) {
                    ImGui::TextUnformatted("A picker");
                    ImGui::EndPopup();
                }
                ImGui::EndPopup();
            }
            ImGui::End();
            bar.draw(menus(), Placement::atop);
        });
    };
    sheetFrame(true);
    sheetFrame(false);
    ASSERT_TRUE(sheetShows && popupShows);
    EXPECT_TRUE(MenuBarView::popupOpen());
    harness.holdKey(SDL_SCANCODE_ESCAPE);
    sheetFrame(false);
    harness.holdKey(SDL_SCANCODE_ESCAPE, false);
    sheetFrame(false);
    EXPECT_TRUE(sheetShows);
    EXPECT_FALSE(popupShows);
    EXPECT_FALSE(MenuBarView::popupOpen());  // the sheet alone takes no keys as a menu
    harness.holdKey(SDL_SCANCODE_ESCAPE);
    sheetFrame(false);
    harness.holdKey(SDL_SCANCODE_ESCAPE, false);
    sheetFrame(false);
    EXPECT_TRUE(sheetShows);
}

// Atop it takes its strip from the window; floating it shows only with the pointer at the top edge and
// stays while the pointer is on it; in the mini player there is none.
TEST_F(MenuBarViewTest, WhereTheBarShows) {
    EXPECT_GT(frame(Placement::atop), 10.0f);
    EXPECT_TRUE(bar.drawnAt.count("Scenes"));

    harness.pointer({300, 200});
    EXPECT_EQ(frame(Placement::floating), 0.0f);
    EXPECT_FALSE(bar.drawnAt.count("Edit"));
    harness.pointer({300, 1});
    frame(Placement::floating);
    EXPECT_TRUE(bar.floatingShown());
    EXPECT_TRUE(bar.drawnAt.count("Edit"));
    harness.pointer({300, MenuBarView::height() / 2});  // down onto the bar: it stays
    frame(Placement::floating);
    EXPECT_TRUE(bar.drawnAt.count("Edit"));
    harness.pointer({300, 200});
    frame(Placement::floating);
    EXPECT_FALSE(bar.floatingShown());

    harness.pointer({300, 1});
    EXPECT_EQ(frame(Placement::none), 0.0f);
    EXPECT_TRUE(bar.drawnAt.empty());
}

// An effect's item shows the kind's glyph in the menu's icon column before its title, where an item of
// the same menu without a glyph leaves the column empty, and is chosen like any item.
TEST_F(MenuBarViewTest, EffectItemsShowTheirGlyph) {
    const std::vector<Menu> effects{
        {"Effects",
         {MenuEntry::submenu("Add Effect",
                             {MenuEntry::section("Lens & screen"),
                              MenuEntry::effectItem(EffectKind::crt, [this] { ran.push_back("crt"); }),
                              MenuEntry::item("Plain", [this] { ran.push_back("plain"); })})}}};
    // Rendered frames throughout: the glyph's texture needs the GL context the first render makes.
    gl::Image shot;
    const auto frame = [&] {
        shot = harness.render([&] { bar.draw(effects, Placement::atop); });
        bar.runChosen();
    };
    const auto click = [&](const std::string& title) {
        ASSERT_TRUE(bar.drawnAt.count(title)) << title;
        const ImVec2 at = bar.drawnAt[title].centre();
        harness.pointer(at, true);
        frame();
        harness.pointer(at, false);
        frame();
    };
    frame();
    click("Effects");
    harness.pointer(bar.drawnAt["Add Effect"].centre());
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_TRUE(bar.drawnAt.count("CRT") && bar.drawnAt.count("Plain"));

    const MenuBarView::Box crt = bar.drawnAt["CRT"], plain = bar.drawnAt["Plain"];
    // The icon column's middle: inside the popup's border, short of the titles, clear of the rows around.
    const auto column = [](const MenuBarView::Box& row) {
        const int x = static_cast<int>(row.min.x), y = static_cast<int>(row.centre().y);
        return std::array<int, 4>{x + 2, y - 4, x + 14, y + 4};
    };
    const testkit::Rgb8 bg =
        testkit::colourAt(shot, static_cast<int>(plain.max.x) - 4, static_cast<int>(plain.centre().y));
    const RGB background{bg.r / 255.0, bg.g / 255.0, bg.b / 255.0};
    EXPECT_NE(testkit::inkBounds(shot, background, 24, column(crt)), (std::array<int, 4>{}));
    EXPECT_EQ(testkit::inkBounds(shot, background, 24, column(plain)), (std::array<int, 4>{}));

    click("CRT");
    EXPECT_EQ(ran, std::vector<std::string>{"crt"});
}

}  // namespace
}  // namespace tessaron
