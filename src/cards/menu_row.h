// What the actions menu and the effect picker draw alike: a row of an icon box and a text column (title,
// marks, wrapping detail, chips) behind which lies the highlight, and the small capsule chips of choices
// and presets in a flow row. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

// A small capsule naming a choice or a preset: 10.5-point text, 7 points of padding left and right and 2
// above and below, in ink when `mine` and dimmed otherwise, outlined in the theme's key shadow.
struct ChoiceChip {
    std::string title;
    bool mine = false;

    ImVec2 size() const;
    // Draws the chip at the cursor as an ImGui item; true on the frame it is clicked. `id` names it.
    bool show(const char* id) const;
};

// The search row atop a list that is found by typing: the "⌕" mark and a borderless field showing `hint`
// while empty, `height` points tall and `width` wide at `origin`, with a rule under it. The field takes the
// keyboard on the first frame (`focused` records it). Draws with `painter`; Main thread.
struct SearchRow {
    bool entered = false;  // Return was pressed in the field this frame
    bool active = false;   // the field is being typed in
};
SearchRow showSearchRow(Painter& painter, ImVec2 origin, float width, float height, const char* hint,
                        std::string& text, bool& focused);

// Chips in a flow row, 6 points apart and lines 4 apart.
struct ChipRow {
    std::vector<ChoiceChip> chips = {};
    std::function<void(std::size_t)> clicked = nullptr;
    // Runs right after chip i is drawn, so that it can ask about that item (hover, context menu).
    std::function<void(std::size_t)> after = nullptr;

    ImVec2 size(float width) const;
    // Draws the row at the cursor, `width` points wide.
    void show(const char* id, float width) const;
};

// One row of a menu list, drawn at the cursor across `width` points: 12 points of padding left and right
// and 6 above and below, the 16-point icon box 1 point down, 10 points of space, then the text column.
struct MenuRow {
    std::string_view title;
    RGB titleColour = {};
    std::string_view detail = {};
    std::optional<std::string_view> keys = std::nullopt;
    bool checked = false;
    bool lit = false;  // highlighted
    std::function<void(Painter&, ImVec2 topLeft)> icon = nullptr;
    const ChipRow* chips = nullptr;  // none or empty: no chips

    struct Result {
        float height = 0;
        bool pointerIn = false;
        bool clicked = false;  // on the row itself, not on one of its chips
    };
    // Moves the cursor to the row's bottom-left corner.
    Result show(const char* id, float width) const;
};

}  // namespace tessaron
