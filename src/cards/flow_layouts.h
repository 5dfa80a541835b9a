// Two layouts the cards share, as plain functions of their children's ideal sizes (each child's size
// when nothing is proposed): `WrapRow` lays children out left to right and starts a new line when the
// next would overflow, like words in a paragraph (the preset chips); `EqualWidths` gives every child the
// widest child's width, side by side without gaps (the card tab bar). Neither keeps anything between
// passes. Sizes and places are in points.
#pragma once

#include <imgui.h>

#include <optional>
#include <span>
#include <vector>

namespace tessaron {

// Where a layout puts one child: its top-left corner and the size proposed to it.
struct LayoutPlace {
    ImVec2 at;
    ImVec2 proposed;
};

struct WrapRow {
    float spacing = 0;      // between neighbours on a line
    float lineSpacing = 0;  // between lines

    // The row's size for a proposed width (none: unbounded); the proposed height is not needed. A
    // child wider than the width still takes a line of its own, yet the size stays within the width.
    // No children give 0 × 0.
    ImVec2 sizeThatFits(std::optional<float> width, std::span<const ImVec2> ideal) const;
    // Each child's place inside the bounds from `min` to `max`, lines filled from the leading edge,
    // every child proposed its ideal size.
    std::vector<LayoutPlace> place(ImVec2 min, ImVec2 max, std::span<const ImVec2> ideal) const;
};

struct EqualWidths {
    // The widest ideal width times the number of children by the tallest ideal height, whatever is
    // proposed; 0 × 0 without children.
    static ImVec2 sizeThatFits(std::span<const ImVec2> ideal);
    // Equal slots across the granted `size` from `min`, each child proposed its slot's width and the
    // whole height.
    static std::vector<LayoutPlace> place(ImVec2 min, ImVec2 size, std::size_t count);
};

}  // namespace tessaron
