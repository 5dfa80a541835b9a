/*
 * Turns a list of presets into a row of clickable chips with tooltips, and gives the user's own
 * ones a delete menu. The row's closures point back at the PresetChips and look presets up by chip
 * index.
 */
#include "cards/preset_chips.h"

#include <imgui.h>

#include "app/app_model.h"
#include "cards/action_menu_items.h"

namespace tessaron {

std::string PresetChips::help(const EffectPreset& preset) {
    if (preset.mine) return "Yours. Click to add it.";
    return "Click to add " + std::string(title(preset.kind)) + " set this way";
}

std::vector<ActionSection> PresetChips::menu(const EffectPreset& preset) const {
    if (!preset.mine || !model) return {};
    return {{.items = {{.title = "Delete Preset",
                        .run = [model = model, preset] { model->deletePreset(preset); }}}}};
}

ChipRow PresetChips::row() const {
    ChipRow row{.clicked =
                    [this](std::size_t i) {
                        if (pick) pick(presets[i]);
                    },
                .after =
                    [this](std::size_t i) {
                        // IsItemHovered and BeginPopupContextItem both refer to the last item, so
                        // this has to run right after its chip is drawn.
                        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", help(presets[i]).c_str());
                        const auto sections = menu(presets[i]);
                        if (sections.empty()) return;
                        MenuPopupStyle style;
                        if (ImGui::BeginPopupContextItem("menu")) {
                            ActionMenuItems{sections}.show();
                            ImGui::EndPopup();
                        }
                    }};
    // Adds the chips in the order of presets, since both closures use the chip's index to find its
    // preset.
    for (const EffectPreset& preset : presets) row.chips.push_back({preset.name, preset.mine});
    return row;
}

void PresetChips::show(const char* id, float width) const { row().show(id, width); }

}  // namespace tessaron
