// The tempo number's two menus. `TempoMenu` is its dropdown: a field to type the tempo in (Return sets
// it), "Half tempo", "Double tempo" and, while the user has set the tempo, "Back to heard". `TempoChoices`
// are the items of its right-click menu: halving, doubling and going back to the heard tempo. Both act
// only through the model's tempo operations. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chrome/menu_anchor.h"

namespace tessaron {

class AppModel;

struct TempoMenu {
    static constexpr float kWidth = 220;  // points
    static constexpr float kInset = 6;    // points above the first row and under the last
    static constexpr float kRowHeight = 32;
    static constexpr float kPadX = 14;   // the tempo row's inset at both sides
    static constexpr float kField = 52;  // the field's width
    static constexpr float kRuleMargin = 4;

    // What the menu keeps while it is open.
    struct State {
        std::string typed;     // the field's text
        bool focused = false;  // the field has taken the keyboard once
    };
    // A fresh state as the menu opens: the tempo in use (120 when none is known) in the field, which is
    // to take the keyboard.
    static State opened(const AppModel& model);
    // A tempo as the field writes it: shortest general form with 6 significant digits ("128",
    // "127.5"), never a locale's comma.
    static std::string text(double bpm);
    // Return in the field: the text trimmed, its commas read as decimal points; a tempo read from it is
    // set, anything else is dropped. The menu is closed either way, after setting.
    static void commit(AppModel& model, const std::string& typed, const std::function<void()>& close);

    // Draws the menu at the cursor. `close` closes it; the rows close it before they act.
    static void show(AppModel& model, State& state, const std::function<void()>& close);

    // The menu as last drawn, for tests (points).
    struct Shown {
        ImVec2 min, max;
        std::string field;                        // the field's text
        bool fieldActive = false;                 // the field is being typed in
        std::map<std::string, ImVec2> rows;       // each row's centre by title
        std::map<std::string, std::string> keys;  // each row's shortcut text
        int rules = 0;
    };
    static std::optional<Shown> lastShown();
};

struct TempoChoices {
    // "Half Tempo (÷2)", "Double Tempo (×2)", a divider, and "Back to Heard Tempo (124)" (without the
    // number when no tempo is heard), enabled only while the user has set the tempo.
    static std::vector<ActionItem> items(AppModel& model);
};

}  // namespace tessaron
