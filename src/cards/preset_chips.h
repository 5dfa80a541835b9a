// The presets of one effect kind as a flowing row of chips (built-in and the user's own, the user's in
// full ink): a click hands the preset to the owner; the user's own can be deleted from the chip's
// context menu. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "cards/menu_row.h"
#include "model/effect_preset.h"

namespace tessaron {

class AppModel;

struct PresetChips {
    AppModel* model = nullptr;
    std::vector<EffectPreset> presets = {};
    std::function<void(const EffectPreset&)> pick = nullptr;

    // The help shown while the pointer rests on the preset's chip.
    static std::string help(const EffectPreset& preset);
    // The chip's context menu: "Delete Preset" for the user's own, nothing for a built-in one.
    std::vector<ActionSection> menu(const EffectPreset& preset) const;

    // The chips as a row to draw (alone or inside a menu row): a click calls `pick`, each chip shows its
    // help while the pointer rests on it and its context menu. The row refers to this; keep it while
    // the row is drawn.
    ChipRow row() const;
    // Draws the chips at the cursor, `width` points wide. `id` names them.
    void show(const char* id, float width) const;
};

}  // namespace tessaron
