// The panel's scroll state: how far the header's meters fold with the scroll, the room the column keeps
// while they are opened by hand and when they close again, that an unchanged position tells no one, and
// the anchor an added card is scrolled to.
#include "panel/panel_scroll.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

TEST(PanelScroll, FoldFollowsTheScroll) {
    const struct {
        const char* name;
        double meters, y, fold;
    } cases[] = {
        {"half the foldable height", 150, 55, 0.5},
        {"all of it", 150, 110, 1},
        {"past it", 150, 400, 1},
        {"pulled past the top", 150, -20, 0},
        {"no foldable height: y itself", 40, 0.25, 0.25},
        {"no foldable height, far down", 40, 30, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScroll scroll;
        scroll.metersHeight.set(c.meters);
        scroll.scrolled(c.y);
        EXPECT_DOUBLE_EQ(scroll.fold(), c.fold);
        EXPECT_EQ(scroll.room(), 0);
    }
}

TEST(PanelScroll, OpenedMetersKeepRoomUntilTheScrollMovesOn) {
    const struct {
        const char* name;
        double to;
        bool open;
    } cases[] = {
        {"a little further", 207, true},
        {"more than 8 down", 209, false},
        {"more than 8 up", 191, false},
        {"back at the top", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScroll scroll;
        scroll.scrolled(200);
        scroll.open();
        EXPECT_EQ(scroll.fold(), 0);
        EXPECT_EQ(scroll.room(), 110);
        scroll.scrolled(c.to);
        EXPECT_EQ(scroll.openedAt.get().has_value(), c.open);
        if (!c.open) {
            EXPECT_EQ(scroll.room(), 0);
        }
    }

    // Without a foldable height the room stays within a point.
    PanelScroll low;
    low.metersHeight.set(30);
    low.scrolled(200);
    low.open();
    EXPECT_EQ(low.room(), 1);
}

TEST(PanelScroll, AnUnchangedPositionTellsNoOneButStillCloses) {
    PanelScroll scroll;
    int told = 0;
    scroll.y.observe([&] { ++told; });
    scroll.scrolled(50);
    scroll.scrolled(50);
    EXPECT_EQ(told, 1);

    // Opened at a position the column then reports unchanged: still open; at the top, closed.
    scroll.open();
    scroll.scrolled(50);
    EXPECT_TRUE(scroll.openedAt.get());
    scroll.scrolled(0);
    scroll.open();
    scroll.scrolled(0);
    EXPECT_FALSE(scroll.openedAt.get());
}

TEST(PanelScroll, CardAnchor) {
    const struct {
        const char* name;
        double viewport, below, anchor;
    } cases[] = {
        {"under the header", 600, 100, 148.0 / 600},
        {"capped", 600, 300, 0.4},
        {"no viewport yet", 0, 100, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PanelScroll scroll;
        scroll.viewport.set(c.viewport);
        scroll.belowHeight.set(c.below);
        EXPECT_DOUBLE_EQ(scroll.cardAnchor(), c.anchor);
    }
}

}  // namespace
}  // namespace tessaron
