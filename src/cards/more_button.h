// The "⋯" button: a small text button that opens a searchable list of actions in a dropdown, its right
// edge on the button's. The owner gives it a help text and a function that makes the list's sections;
// they are made afresh at each opening, so the actions follow the state of that moment. Picking an
// action closes the dropdown before the action runs. Effect cards use it in their header and their
// preset bar, the panel's media layer cards and group headers for their own menus. Main thread, inside
// an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "kit/theme.h"

namespace tessaron {

struct MoreButton {
    static constexpr float kMinWidth = 16;    // points
    static constexpr float kListWidth = 340;  // points

    std::string help = {};
    std::function<std::vector<ActionSection>()> sections = nullptr;

    // The "⋯" colour: ink under the pointer, else ink moved 38 % towards bg.
    static RGB colour(const Theme& theme, bool hovering);
    // Its size in the current font: the sign's, at least 16 points wide.
    static ImVec2 size();

    // Draws it at the cursor; a click opens (or closes) its list.
    void show(const char* id) const;
};

}  // namespace tessaron
