// The covered pixels of a frame's draw data: triangles clipped to their commands' rectangles, at the
// framebuffer's scale, pictures apart from fills.
#include "platform/window/draw_coverage.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

namespace tessaron {
namespace {

// Checks the coverage sums by hand-worked areas, first for single triangles against one rectangle,
// then for a draw list built without an ImGui frame. No GL is involved: the texture ids only have
// to differ, so that picture pixels can be told from atlas ones.
TEST(DrawCoverage, TriangleAreaInsideAClipRectangle) {
    struct Case {
        const char* what;
        ImVec2 a, b, c;
        ImVec2 min, max;
        double area;
    };
    // Legs of 10 give an area of 50. A cut at x = 5 takes off a corner with legs of 5, which is
    // 12.5, and leaves 37.5; a clip starting at (2, 2) leaves legs of 6, which is 18.
    const Case cases[] = {
        {"wholly inside", {0, 0}, {10, 0}, {0, 10}, {-5, -5}, {20, 20}, 50},
        {"either winding", {0, 0}, {0, 10}, {10, 0}, {-5, -5}, {20, 20}, 50},
        {"cut by one side", {0, 0}, {10, 0}, {0, 10}, {-5, -5}, {5, 20}, 37.5},
        {"cut by two sides", {0, 0}, {10, 0}, {0, 10}, {2, 2}, {20, 20}, 18},
        {"rectangle inside the triangle", {0, 0}, {100, 0}, {0, 100}, {10, 10}, {20, 30}, 200},
        {"wholly outside", {0, 0}, {10, 0}, {0, 10}, {20, 20}, {30, 30}, 0},
        {"empty rectangle", {0, 0}, {10, 0}, {0, 10}, {5, 5}, {5, 8}, 0},
        {"degenerate triangle", {0, 0}, {10, 10}, {20, 20}, {-5, -5}, {30, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(DrawCoverage::clippedArea(c.a, c.b, c.c, c.min, c.max), c.area, 1e-3);
    }
}

TEST(DrawCoverage, SumsEachCommandWithinItsClipAndTheDisplayAtTheFramebufferScale) {
    ImDrawListSharedData shared;
    ImDrawList list(&shared);
    list._ResetForNewFrame();
    list._OwnerName = "##column";
    const auto atlas = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(3));
    const auto picture = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(7));
    list.PushTextureID(atlas);
    list.PushClipRect({0, 0}, {100, 80});
    list.AddRectFilled({10, 10}, {30, 20}, IM_COL32_WHITE);  // 200 points, inside
    list.AddRectFilled({90, 0}, {110, 10}, IM_COL32_WHITE);  // 100 of its 200 inside the clip
    list.AddRectFilled({0, 70}, {10, 90}, IM_COL32_WHITE);   // 50 inside the clip and the display
    list.PopClipRect();
    list.PushTextureID(picture);
    list.PushClipRect({0, 0}, {25, 50});
    list.AddImage(picture, {0, 0}, {50, 50});  // 1250 points inside its clip
    list.PopClipRect();
    list.PopTextureID();

    ImDrawList* lists[] = {&list};
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = lists;
    data.CmdListsCount = 1;
    data.DisplayPos = {0, 0};
    // The display ends at y = 75, above the clip's 80, so the rectangle starting at y = 70 keeps 5
    // rows of 10 points.
    data.DisplaySize = {100, 75};
    data.FramebufferScale = {2, 2};  // four pixels a square point

    const DrawCoverage coverage = DrawCoverage::of(data, atlas);
    // Overlap is not merged: the image covers part of the first rectangle, yet both areas count in
    // full.
    EXPECT_NEAR(coverage.pixels, 4 * (200 + 100 + 50 + 1250), 1e-3);
    EXPECT_NEAR(coverage.picturePixels, 4 * 1250, 1e-3);
    ASSERT_EQ(coverage.lists.size(), 1u);
    EXPECT_EQ(coverage.lists[0].owner, "##column");
    EXPECT_NEAR(coverage.lists[0].pixels, coverage.pixels, 1e-3);
}

}  // namespace
}  // namespace tessaron
