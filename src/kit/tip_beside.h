// Tips beside what they explain. ImGui puts a tooltip just below and right of the pointer, which lays it
// over the text under the pointer, over the keys next to a key, and past the edge of a small window. A tip
// shown here lies clear of the item it explains: on the side asked for where it fits, else the opposite
// side, else one of the other two; it is wrapped to the window's width and kept inside the window.
// Main thread (tipPlace: any thread).
#pragma once

#include <imgui.h>

#include <optional>
#include <string_view>

namespace tessaron {

// The side of an item a tip is tried on first.
enum class TipSide { below, above, after, before };

// The points between a tip and the item it explains, and between a tip and the window's edge.
inline constexpr float kTipGap = 4;

// Where the top-left corner of a tip of `size` goes beside the item [itemMin, itemMax], inside the room
// [roomMin, roomMax] (points, y down). Sides are tried in this order: `first`, its opposite, then the two
// others in the order below, above, after, before; a tip on a side is `kTipGap` points off the item and,
// along that side, centred on the item and moved inside the room. The first side where the whole tip fits
// in the room wins; when none does, the tip goes on `first`, moved inside the room as far as it can (its
// top-left corner stays inside). Pure.
ImVec2 tipPlace(ImVec2 itemMin, ImVec2 itemMax, ImVec2 size, ImVec2 roomMin, ImVec2 roomMax, TipSide first);

// The part of the window a tip may cover (screen points), for a window whose shape shows less than all of
// it (the mini player shows its device's outline).
struct TipRoom {
    ImVec2 min, max;
};

// ImGui's tooltip (in place of any other this frame) holding `text`, beside the item [itemMin, itemMax]
// (screen points) as tipPlace() places it inside `room` (the whole window when none), less `kTipGap` at
// each edge. A text wider than that room is wrapped to it. Main thread, inside an ImGui frame.
void showTipBeside(std::string_view text, ImVec2 itemMin, ImVec2 itemMax, TipSide first = TipSide::below,
                   const std::optional<TipRoom>& room = std::nullopt);
// The same beside the last item ImGui drew.
void showTipBesideItem(std::string_view text, TipSide first = TipSide::below,
                       const std::optional<TipRoom>& room = std::nullopt);

}  // namespace tessaron
