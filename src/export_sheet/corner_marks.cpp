/*
 * Draws an L-shaped tick on each corner of a box as a three-point line, with a filled disc on both
 * free ends to round them.
 */
#include "export_sheet/corner_marks.h"

#include <algorithm>
#include <array>

#include "kit/colour.h"
#include "kit/painter.h"

namespace tessaron {

void CornerMarks::draw(Painter& painter, ImVec2 min, ImVec2 max, double opacity) const {
    // Each tick is its own open path: mitred at the corner, round at both ends.
    const float l = kArm;
    // Points run end, corner, end, so 0 and 2 are the free ends. A box starting at (10, 20) has
    // its first tick through (10, 32), (10, 20) and (22, 20).
    const std::array<std::array<ImVec2, 3>, 4> ticks = {{
        {{{min.x, min.y + l}, {min.x, min.y}, {min.x + l, min.y}}},
        {{{max.x - l, min.y}, {max.x, min.y}, {max.x, min.y + l}}},
        {{{max.x, max.y - l}, {max.x, max.y}, {max.x - l, max.y}}},
        {{{min.x + l, max.y}, {min.x, max.y}, {min.x, max.y - l}}},
    }};
    ImDrawList* list = painter.list();
    const double faded = opacity * (ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f);
    // Written as a negation so that an opacity that is not a number also draws nothing.
    if (!list || !(faded > 0)) return;
    const ImU32 packed = toImColour(colour, faded);
    for (const auto& tick : ticks) {
        list->AddPolyline(tick.data(), 3, packed, ImDrawFlags_None, kThickness);
        list->AddCircleFilled(tick[0], kThickness / 2, packed, 8);
        list->AddCircleFilled(tick[2], kThickness / 2, packed, 8);
    }
}

}  // namespace tessaron
