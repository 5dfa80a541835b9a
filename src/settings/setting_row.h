// One setting of a pane: its title, an optional explanation under it, and the control (a switch, keys,
// a button) at the row's trailing end, with a rule under the row unless it ends its group. The texts
// wrap in the width the control leaves them, so a long explanation makes the row taller and the control
// stays centred against the texts. Keeps no state. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

struct SettingRow {
    static constexpr float kPadding = 14;     // points above and below the line
    static constexpr float kSpacing = 24;     // points between the texts, the spacer and the control
    static constexpr float kTextSpacing = 3;  // points between the title and the detail

    std::string title;                                 // drawn as it stands, at 13 points in ink
    std::optional<std::string> detail = std::nullopt;  // at 10.5 points in ink 38 % towards bg
    bool last = false;                                 // the group's last row: no rule under it
    // The control: its size in points, and what draws it at the cursor. None for a row that only titles
    // what follows it.
    ImVec2 controlSize = {0, 0};
    std::function<void()> control = nullptr;

    // Where things fall in a row `width` points wide, from the row's top-left corner.
    struct Layout {
        float textWidth = 0;  // points the texts wrap in
        std::vector<std::string_view> titleLines;
        std::vector<std::string_view> detailLines;
        float textHeight = 0;
        ImVec2 text;       // the texts' top-left corner
        ImVec2 control;    // the control's top-left corner
        float height = 0;  // the padded line, without the rule
    };
    Layout layout(float width) const;

    // Its height in a row `width` points wide, with the rule unless last.
    float height(float width) const;
    // Draws it at the cursor, `width` points wide (what the window offers when not positive), and
    // moves the cursor below it.
    void show(const char* id, float width = 0) const;
};

}  // namespace tessaron
