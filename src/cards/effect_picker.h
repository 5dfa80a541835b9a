// The searchable list from which the user chooses an effect kind, or one of its presets, to add to a
// layer: sections by family, a row per kind (its picture, title, description and preset chips), typing
// filters at once, Up and Down move a highlight, Return takes the highlighted kind. With `objects` it
// lists the family "3D" instead. It never closes itself: the opener does after a choice. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/effect_kind.h"
#include "model/effect_preset.h"

namespace tessaron {

class AppModel;

struct EffectPicker {
    static constexpr float kWidth = 340;  // points

    AppModel* model = nullptr;  // the presets of each kind; none offers none
    bool objects = false;
    std::function<void(EffectKind)> pick = nullptr;
    std::function<void(const EffectPreset&)> pickPreset = nullptr;

    // State, for as long as the picker is kept.
    std::string query = {};
    std::optional<EffectKind> highlighted = std::nullopt;
    std::optional<EffectKind> underPointer = std::nullopt;  // the row the pointer was last over
    std::optional<EffectKind> scrolledTo = std::nullopt;    // the highlight the list last scrolled to
    bool focused = false;                                   // the search field has had the keyboard once

    float height() const { return objects ? 320 : 420; }
    // The families shown as sections, in order.
    std::vector<EffectFamily> families() const;
    // The listed kinds: the pool (the kinds of those families, in catalogue order) narrowed by the
    // query's title, family title, description or a preset's name.
    std::vector<EffectKind> kinds() const;
    std::vector<std::pair<EffectFamily, std::vector<EffectKind>>> sections() const;
    // A new query: the highlight moves to the first listed kind, or none.
    void setQuery(std::string text);
    // Moves the highlight `step` kinds along the listed ones, stopping at the ends; from none (or one no
    // longer listed), the first. Nothing for an empty list.
    void moveHighlight(int step);
    // Return: `pick` with the highlighted kind, else the first listed; nothing when none is listed.
    void submit() const;

    // Draws the picker at the cursor, 340 × height() points. `id` names its state.
    void show(const char* id);
};

}  // namespace tessaron
