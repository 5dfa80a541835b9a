// What the menus draw: the row of the actions menu and the effect picker (an icon box and a text column of
// title, marks, wrapping detail and chips, behind which lies the highlight), the plain row of the
// dropdown menus (the stage menu, the picture list and the other small menus: a check dot, the title and
// a shortcut text), and the small capsule chips of choices and presets in a flow row. Main thread.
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
//
// With `plain`, the row of the dropdown menus instead: exactly 28 points high with 14 of padding left and
// right, in the 13-point font, of the dot place (only when `dot` is given: a 4-point dot in ink, shown when
// true and left empty when false, then 8 points), the title in ink, and `keys` as the shortcut text at
// the right end in ink 66 % towards bg. Its background moves from bg to chip on the tap spring while the
// pointer is over it (it keeps that state under `id`, so it starts unlit each time the menu opens), and a
// click runs `action` once the row is drawn. `titleColour`, `detail`, `checked`, `lit`, `icon` and `chips`
// are not used.
struct MenuRow {
    std::string_view title;
    RGB titleColour = {};
    std::string_view detail = {};
    std::optional<std::string_view> keys = std::nullopt;
    bool checked = false;
    bool lit = false;  // highlighted
    std::function<void(Painter&, ImVec2 topLeft)> icon = nullptr;
    const ChipRow* chips = nullptr;  // none or empty: no chips
    bool plain = false;
    std::optional<bool> dot = std::nullopt;  // plain: none has no dot place; false an empty one
    std::function<void()> action = nullptr;  // plain: run on a click

    static constexpr float kPlainHeight = 28;  // points
    static constexpr float kPlainPadding = 14;
    // Where a plain row's title starts from its left edge: after the padding, and the dot place when given.
    static float plainTitleInset(bool hasDotPlace) { return kPlainPadding + (hasDotPlace ? 4 + 8 : 0); }

    struct Result {
        float height = 0;
        bool pointerIn = false;
        bool clicked = false;  // on the row itself, not on one of its chips
    };
    // Moves the cursor to the row's bottom-left corner.
    Result show(const char* id, float width) const;

private:
    Result showPlain(const char* id, float width) const;
};

}  // namespace tessaron
