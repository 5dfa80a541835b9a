// Menus from a control's anchor and at the pointer: where they open, what they draw, what choosing,
// Escape and clicks outside do, and what never opens or runs.
#include "chrome/menu_anchor.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "kit/dropdown.h"
#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

// Dropdown::shared() outlives each test, while the harness, anchor and drawn flag are rebuilt for
// each one.
struct Menus : ::testing::Test {
    KitHarness h{{400, 300}};
    MenuAnchor anchor;
    bool drawn = true;
    ImVec2 at{20, 20};
    // Runs once, inside the next frame and after the control has been drawn, so a menu call sees
    // that frame's anchor. std::exchange empties it before the call, so later frames don't open
    // the menu again.
    std::function<void()> onFrame;

    void frame(double seconds = KitHarness::kFrame) {
        h.frame(
            [&] {
                if (drawn) {
                    ImGui::SetCursorScreenPos(at);
                    ImGui::InvisibleButton("##control", {60, 20});
                    MenuAnchorView{anchor}.show();
                }
                if (onFrame) std::exchange(onFrame, nullptr)();
            },
            seconds);
    }
    // Press and release get a frame each, so the interface sees the button go down and then up.
    void click(ImVec2 p) {
        h.pointer(p, true);
        frame();
        h.pointer(p, false);
        frame();
    }
    // A menu left open by a failed assertion would otherwise reach the next test, along with items
    // that refer to locals now gone.
    void TearDown() override { Dropdown::shared().drop(); }
};

TEST_F(Menus, AControlNeverDrawnOrGoneOpensNothing) {
    drawn = false;
    // Starts true so that the false expected below can only come from popUpMenu's own result.
    bool opened = true;
    onFrame = [&] { opened = popUpMenu(anchor, {ActionItem{.title = "One"}}); };
    frame();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(menuIsOpen());

    drawn = true;
    frame();  // drawn at A
    drawn = false;
    frame();
    frame();  // gone, as when the window turns into the mini player
    onFrame = [&] { opened = popUpMenu(anchor, {ActionItem{.title = "One"}}); };
    frame();
    EXPECT_FALSE(opened);

    drawn = true;
    // B differs from A on both axes, so a stale position would show: A would give (20, 44), B
    // gives (120, 84).
    at = {120, 60};
    frame();  // drawn again at B
    onFrame = [&] { opened = popUpMenu(anchor, {ActionItem{.title = "One"}}); };
    frame();
    frame(0.2);
    ASSERT_TRUE(opened);
    const std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    EXPECT_FLOAT_EQ(menu->topLeft.x, 120);
    EXPECT_FLOAT_EQ(menu->topLeft.y, 60 + 20 + 4);  // 4 points under B's bottom-left corner
}

TEST_F(Menus, ItemsShowDetailsChecksAndRunOnlyWhenEnabledAfterClosing) {
    int runs = 0;
    // Starts true, so it turns false only if the item ran and found the menu already closed.
    bool openWhileRunning = true;
    onFrame = [&] {
        popUpMenu(anchor, {ActionItem{.title = "Auto",
                                      .detail = "Paper, or Graphite in Dark Mode",
                                      .run =
                                          [&] {
                                              ++runs;
                                              openWhileRunning = menuIsOpen();
                                          },
                                      .checked = true},
                           ActionItem::divider(), ActionItem{.title = "Plain", .run = [&] { ++runs; }},
                           ActionItem{.title = "Off", .run = [&] { ++runs; }, .enabled = false}});
    };
    frame();
    frame();
    frame(0.2);
    std::optional<MenuShown> menu = menuShown();
    ASSERT_TRUE(menu);
    // The divider has no entry here, so index 2 in these lists is "Off", although it is the fourth
    // item passed in.
    EXPECT_EQ(menu->titles, (std::vector<std::string>{"Auto", "Plain", "Off"}));
    EXPECT_EQ(menu->checked, (std::vector<bool>{true, false, false}));
    // The detail makes a second line under the title.
    EXPECT_GE(menu->heights[0], Font::ui13().measure("Auto").y + Font::ui10_5().measure("Paper").y);
    EXPECT_GT(menu->heights[0], menu->heights[1]);

    click(menu->rowCentres[2]);
    EXPECT_EQ(runs, 0) << "a disabled item never runs";
    EXPECT_TRUE(menuIsOpen());

    // The disabled click left the menu open, so the row centres read earlier still hold. A count
    // of exactly one also rules out a late run of "Off".
    click(menu->rowCentres[0]);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(openWhileRunning) << "the menu closes before the item runs";
    EXPECT_FALSE(menuIsOpen());
}

TEST_F(Menus, AContextMenuOpensAtThePointerAndEscapeOrAClickOutsideCloseIt) {
    // Each pass opens its own menu, so the first must end with it closed.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "a click outside");
        // contextMenu takes no position, so the pointer has to be in place before the frame that
        // calls it.
        h.pointer({200, 150});
        bool ran = false;
        onFrame = [&] { contextMenu({ActionItem{.title = "One", .run = [&] { ran = true; }}}); };
        frame();
        frame();
        frame(0.2);
        const std::optional<MenuShown> menu = menuShown();
        ASSERT_TRUE(menu);
        EXPECT_FLOAT_EQ(menu->topLeft.x, 200);
        EXPECT_FLOAT_EQ(menu->topLeft.y, 150);
        SDL_Event event{};
        if (escape) {
            event.type = SDL_KEYDOWN;
            event.key.keysym.sym = SDLK_ESCAPE;
        } else {
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_LEFT;
            // Inside the 400 by 300 window but left of the menu's edge at x = 200, so it is
            // outside whatever the menu's size.
            event.button.x = 10;
            event.button.y = 290;
        }
        // The event goes straight to the dropdown's filter, not through SDL's queue; the menu's
        // state is checked after one more frame.
        Dropdown::shared().filter(event);
        frame();
        EXPECT_FALSE(menuIsOpen());
        // Dismissing must not count as choosing the item.
        EXPECT_FALSE(ran);
    }
}

}  // namespace
}  // namespace tessaron
