// The break test of WrapRow counts the spacing already added after the previous child, so a child fits
// when the line's earlier children, their gaps and its own width together stay within the limit.
#include "cards/flow_layouts.h"

#include <algorithm>
#include <limits>

namespace tessaron {

ImVec2 WrapRow::sizeThatFits(std::optional<float> width, std::span<const ImVec2> ideal) const {
    if (ideal.empty()) return {0, 0};
    const float limit = width.value_or(std::numeric_limits<float>::infinity());
    float x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const ImVec2& child : ideal) {
        // The x > 0 test keeps a child wider than the limit from leaving an empty line before it.
        // With limit 100, spacing 6 and widths 40, 50 and 30, the second fits (46 + 50 = 96) and
        // the third breaks (102 + 30).
        if (x > 0 && x + child.x > limit) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += child.x + spacing;
        lineHeight = std::max(lineHeight, child.y);
        // The gap after the last child is not part of the line's width, so it is taken off again.
        widest = std::max(widest, x - spacing);
    }
    return {std::min(limit, widest), y + lineHeight};
}

std::vector<LayoutPlace> WrapRow::place(ImVec2 min, ImVec2 max, std::span<const ImVec2> ideal) const {
    std::vector<LayoutPlace> places;
    places.reserve(ideal.size());
    float x = min.x, y = min.y, lineHeight = 0;
    for (const ImVec2& child : ideal) {
        // The same test as in sizeThatFits, measured from min.x. The two must break alike, or the
        // places would not fit the reported height.
        if (x > min.x && x + child.x > max.x) {
            y += lineHeight + lineSpacing;
            x = min.x;
            lineHeight = 0;
        }
        places.push_back({{x, y}, child});
        x += child.x + spacing;
        lineHeight = std::max(lineHeight, child.y);
    }
    return places;
}

ImVec2 EqualWidths::sizeThatFits(std::span<const ImVec2> ideal) {
    float widest = 0, tallest = 0;
    for (const ImVec2& child : ideal) {
        widest = std::max(widest, child.x);
        tallest = std::max(tallest, child.y);
    }
    // Widths 40, 60 and 50 give 180, room for three slots of the widest.
    return {widest * static_cast<float>(ideal.size()), tallest};
}

std::vector<LayoutPlace> EqualWidths::place(ImVec2 min, ImVec2 size, std::size_t count) {
    // Counting at least one slot avoids a division by zero; without children the result is simply
    // empty.
    const float slot = size.x / static_cast<float>(std::max<std::size_t>(count, 1));
    std::vector<LayoutPlace> places;
    places.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        places.push_back({{min.x + static_cast<float>(i) * slot, min.y}, {slot, size.y}});
    return places;
}

}  // namespace tessaron
