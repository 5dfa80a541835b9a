// The card tab bar: a recessed well of three equal segments (shape, layer, music), each its dot icon and
// the title the card gives it, with a raised key that slides on the tap spring to the chosen segment.
// The bar only shows the card's choice and reports a new one: clicking another segment gives an alignment
// tap and then `onSelect`; clicking the chosen one does nothing. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>

#include "model/view_choices.h"

namespace tessaron {

struct CardTabBar {
    static constexpr float kInset = 2;        // points between the well's edge and the segments
    static constexpr float kWellRadius = 7;   // points
    static constexpr float kKeyRadius = 5;    // points
    static constexpr double kPressed = 0.6;   // a pressed segment's label opacity
    static constexpr float kIconSpacing = 6;  // points between a segment's icon and title
    static constexpr float kPadTop = 4;       // a segment's padding, points
    static constexpr float kPadBottom = 4;
    static constexpr float kPadLeading = 10;
    static constexpr float kPadTrailing = 12;

    CardTab selection = CardTab::shape;
    std::function<std::string(CardTab)> title = {};  // each segment's text, from the card
    std::function<void(CardTab)> onSelect = {};      // another tab was picked

    // The key's rectangle in a bar `size` points large, `index` segments from the left (fractions while
    // it slides): a third of the width inside the inset, the height less the inset, never below 0.
    static ImVec2 keyMin(ImVec2 barMin, ImVec2 size, double index);
    static ImVec2 keyMax(ImVec2 barMin, ImVec2 size, double index);

    // Draws the bar at the cursor, its segments in the current font.
    void show(const char* id) const;
};

}  // namespace tessaron
