/*
 * Places a tooltip before its window exists: the text is measured first, the box that results is
 * given a corner, and only then is the ImGui window opened there. showTipBesideItem() supplies the
 * last item's rectangle to showTipBeside(), which makes the ImGui calls and asks tipPlace() for
 * the corner. Since the corner rests on the measured size, measuring and drawing have to share one
 * wrap width and the style's window padding.
 */
#include "kit/tip_beside.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "kit/fonts.h"
#include "kit/shaped_text.h"

namespace tessaron {
namespace {

TipSide opposite(TipSide side) {
    switch (side) {
        case TipSide::below:
            return TipSide::above;
        case TipSide::above:
            return TipSide::below;
        case TipSide::after:
            return TipSide::before;
        case TipSide::before:
            return TipSide::after;
    }
    return TipSide::above;
}

// `start` moved so that [start, start + length] lies in [low, high] where it can; the low end wins when
// the length is longer than the room.
float inside(float start, float length, float low, float high) {
    // The max comes last, so `low` wins: in a room from 4 to 96, a length of 30 at 90 moves to 66,
    // while a length of 120 gives -24 and then 4.
    return std::max(std::min(start, high - length), low);
}

}  // namespace

ImVec2 tipPlace(ImVec2 itemMin, ImVec2 itemMax, ImVec2 size, ImVec2 roomMin, ImVec2 roomMax, TipSide first) {
    const float midX = (itemMin.x + itemMax.x) / 2, midY = (itemMin.y + itemMax.y) / 2;
    // Only the coordinate along the side is moved inside the room; the other may fall outside it,
    // which is what fits() then rejects.
    const auto at = [&](TipSide side) -> ImVec2 {
        switch (side) {
            case TipSide::below:
                return {inside(midX - size.x / 2, size.x, roomMin.x, roomMax.x), itemMax.y + kTipGap};
            case TipSide::above:
                return {inside(midX - size.x / 2, size.x, roomMin.x, roomMax.x),
                        itemMin.y - kTipGap - size.y};
            case TipSide::after:
                return {itemMax.x + kTipGap, inside(midY - size.y / 2, size.y, roomMin.y, roomMax.y)};
            case TipSide::before:
                return {itemMin.x - kTipGap - size.x,
                        inside(midY - size.y / 2, size.y, roomMin.y, roomMax.y)};
        }
        return itemMax;
    };
    const auto fits = [&](ImVec2 p) {
        return p.x >= roomMin.x && p.y >= roomMin.y && p.x + size.x <= roomMax.x && p.y + size.y <= roomMax.y;
    };
    // `first` and its opposite come up again among the last four, where they merely fail a second
    // time.
    std::array<TipSide, 6> order{first,          opposite(first), TipSide::below,
                                 TipSide::above, TipSide::after,  TipSide::before};
    for (const TipSide side : order)
        if (const ImVec2 p = at(side); fits(p)) return p;
    // Here both axes are moved, so the tip may cover the item.
    const ImVec2 p = at(first);
    return {inside(p.x, size.x, roomMin.x, roomMax.x), inside(p.y, size.y, roomMin.y, roomMax.y)};
}

void showTipBeside(std::string_view text, ImVec2 itemMin, ImVec2 itemMax, TipSide first,
                   const std::optional<TipRoom>& room) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const TipRoom whole = room.value_or(
        TipRoom{viewport->Pos, {viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}});
    const ImVec2 roomMin{whole.min.x + kTipGap, whole.min.y + kTipGap};
    const ImVec2 roomMax{whole.max.x - kTipGap, whole.max.y - kTipGap};
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    // The text's room: the window's, less the tip's own padding.
    const float wrap = std::max(roomMax.x - roomMin.x - 2 * padding.x, 1.0f);
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const ImVec2 textSize = measureWrapped(face, text, wrap);
    const ImVec2 size{textSize.x + 2 * padding.x, textSize.y + 2 * padding.y};
    // Has to come before the tooltip begins, as it applies to the next window opened.
    ImGui::SetNextWindowPos(tipPlace(itemMin, itemMax, size, roomMin, roomMax, first));
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    // ImGui takes a wrap position in window coordinates, not a width, hence the cursor's x is
    // added.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    textUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void showTipBesideItem(std::string_view text, TipSide first, const std::optional<TipRoom>& room) {
    showTipBeside(text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), first, room);
}

}  // namespace tessaron
