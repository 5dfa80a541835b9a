// The setting rows of the Music tab, the source card and the space rows, laid out from the kit's
// pieces: a `SliderRow` (label, dot slider, value field, then the diamond or a clear 22-point column)
// and a `TabsRow` (label, tabs, flexible space). Neither edits anything: every change goes out through
// the closures its builder hands it. A drag holds the row in the RowFocus in scope. Both are 30 points
// high, their pieces centred and 12 points apart; a row's help shows over the whole row. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/diamond.h"
#include "kit/theme.h"

namespace tessaron {

struct SliderRow {
    std::string title = {};  // the label, and the name the row is held under
    double value = 0;
    std::optional<RGB> accent = std::nullopt;
    std::string label = {};  // the slider's help
    std::optional<double> detent = std::nullopt;
    std::function<std::string(double)> format = nullptr;
    std::function<std::optional<double>(const std::string&)> parse = nullptr;
    std::function<void(double)> onChange = nullptr;
    std::function<void()> onReset = nullptr;
    float fieldWidth = 52;                          // points
    std::optional<Diamond> diamond = std::nullopt;  // none: a clear column
    std::string help = {};                          // over the whole row

    // Draws the row at the cursor across what the window offers. `id` names its state.
    void show(const char* id) const;
};

struct TabsRow {
    std::string title = {};
    std::string help = {};
    std::function<void()> tabs = nullptr;  // draws the tabs at the cursor

    void show(const char* id) const;
};

// Shows `help` as the tooltip while the pointer rests over the rectangle and nothing is dragged.
void rowHelp(ImVec2 min, ImVec2 max, const std::string& help);

}  // namespace tessaron
