// Tips beside what they explain: the side a tip takes, and a real tooltip in a window as small as the mini
// player's, which stays inside it and off the key it explains.
#include "kit/tip_beside.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>

#include "kit_harness.h"

namespace tessaron {
namespace {

using testkit::KitHarness;

TEST(TipPlace, TheSideAskedWhereItFitsElseTheNextInsideTheRoom) {
    const ImVec2 roomMin{4, 4}, roomMax{316, 196};
    const struct {
        const char* what;
        ImVec2 itemMin, itemMax, size;
        TipSide first;
        ImVec2 topLeft;
    } cases[] = {
        {"below, centred on a key", {100, 100}, {140, 120}, {60, 20}, TipSide::below, {90, 124}},
        {"no room below: above", {100, 160}, {140, 180}, {60, 20}, TipSide::below, {90, 136}},
        {"above, as asked", {100, 160}, {140, 180}, {60, 20}, TipSide::above, {90, 136}},
        {"no room above: below", {100, 10}, {140, 30}, {60, 20}, TipSide::above, {90, 34}},
        {"centred past the left edge: moved in", {4, 60}, {24, 80}, {100, 20}, TipSide::below, {4, 84}},
        {"after a row", {20, 50}, {150, 70}, {80, 20}, TipSide::after, {154, 50}},
        {"no room after a row: before it", {180, 50}, {300, 70}, {80, 20}, TipSide::after, {96, 50}},
        {"a row across the room: below it", {4, 50}, {316, 70}, {80, 20}, TipSide::after, {120, 74}},
        {"too tall above and below: after", {100, 90}, {140, 110}, {60, 150}, TipSide::above, {144, 25}},
        {"wider than the room: above, from its left",
         {100, 90},
         {140, 110},
         {400, 20},
         TipSide::above,
         {4, 66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImVec2 p = tipPlace(c.itemMin, c.itemMax, c.size, roomMin, roomMax, c.first);
        EXPECT_FLOAT_EQ(p.x, c.topLeft.x);
        EXPECT_FLOAT_EQ(p.y, c.topLeft.y);
    }
}

// The tooltip window shown this frame, if any.
ImGuiWindow* shownTip() {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active && !window->Hidden) return window;
    return nullptr;
}

// A key at the lower right of a 240 × 150 window with a help longer than the window is wide: the tip is
// wrapped to its room, lies inside it and leaves the key uncovered. The room is the window, or the body of
// a device drawn in it, where the window's shape shows nothing else (the mini player). ImGui's own tip sat
// at the pointer, over the key, and ran off the window's edge.
TEST(TipBeside, AKeysTipInASmallWindowIsInsideItsRoomAndOffTheKey) {
    const ImVec2 keyMin{190, 100}, keyMax{222, 132};
    const std::string help = "Freeze the stage on the frame it shows now, and let it go with a second press.";
    const struct {
        const char* what;
        std::optional<TipRoom> room;
        ImRect inside;
    } cases[] = {
        {"the window", std::nullopt, {0, 0, 240, 150}},
        {"the body", TipRoom{{10, 10}, {228, 140}}, {10, 10, 228, 140}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KitHarness h({240, 150});
        const auto draw = [&] {
            ImGui::SetCursorScreenPos(keyMin);
            ImGui::InvisibleButton("key", {keyMax.x - keyMin.x, keyMax.y - keyMin.y});
            if (ImGui::IsItemHovered()) showTipBesideItem(help, TipSide::below, c.room);
        };
        h.frame(draw);
        h.pointer({206, 116});
        for (int i = 0; i < 8; ++i) h.frame(draw);
        const ImGuiWindow* tip = shownTip();
        ASSERT_TRUE(tip);
        const ImRect r = tip->Rect();
        EXPECT_TRUE(c.inside.Contains(r)) << r.Min.x << "," << r.Min.y << " " << r.Max.x << "," << r.Max.y;
        EXPECT_FALSE(r.Overlaps(ImRect(keyMin, keyMax))) << "the tip lies on the key";
        EXPECT_GE(r.GetHeight(), 2 * ImGui::GetFontSize()) << "the help is wrapped to its room";
    }
}

}  // namespace
}  // namespace tessaron
