// One parameter of an effect card as its setting row on the Shape tab. `ParamRow` (the kinds that move
// with the music) shows a choice as a `ChoiceRow` and any other scale as a `LiveValueRow`; `PlainParamRow`
// (the grown kinds) is a slider and a value field with a clear column where the diamond would be, so its
// field lines up with other cards'. Every edit is one card edit, "Change " and the effect's title. A
// parameter the card holds no value or reacts entry for shows its initial value, not reacting, and its
// edits change nothing. Main thread, inside an ImGui frame.
#pragma once

#include <optional>
#include <string>

#include "app/app_model.h"
#include "cards/live_rows.h"
#include "model/effect_layer.h"
#include "model/param_scale.h"

namespace tessaron {

struct ParamRow {
    AppModel* model = nullptr;
    EffectLayer layer = {};
    int index = 0;
    ParamSpec spec = {};

    // The stored value (the initial one past the card's values), whether it reacts, its reach (1.0 past
    // the card's reaches).
    double value() const;
    bool reacts() const;
    double reach() const;

    // The rows it shows, for a choice and for any other scale.
    ChoiceRow choiceRow() const;
    LiveValueRow liveValueRow() const;

    void show(const char* id) const;
};

struct PlainParamRow {
    AppModel* model = nullptr;
    EffectLayer layer = {};
    int index = 0;
    ParamSpec spec = {};

    void show(const char* id) const;
};

}  // namespace tessaron
