/*
 * Builds the setting row of one effect parameter and turns what the user does on it into edits of
 * the card in the model. ParamRow reads the stored number, reacting flag and reach from its own
 * copy of the layer and packs them with closures into a choice row or a live value row;
 * PlainParamRow draws label, slider and field itself. The closures copy the model pointer, card id
 * and index, and an edit looks its entry up again in the card the model passes it.
 */
#include "cards/param_rows.h"

#include <algorithm>
#include <cstddef>

#include "cards/setting_rows.h"
#include "kit/dot_slider.h"
#include "kit/value_field.h"
#include "model/live_frame.h"

namespace tessaron {

namespace {

// A card edit of parameter `index` (nothing past the card's lists, so nothing is recorded).
void editValue(AppModel* model, const Uuid& id, int index, double value) {
    if (!model) return;
    model->editCard(id, std::nullopt, [index, value](EffectLayer& card) {
        // Tested against the card being edited, whose lists may differ in length from those in the
        // row's copy.
        if (index >= 0 && static_cast<std::size_t>(index) < card.values.size())
            card.values[static_cast<std::size_t>(index)] = value;
    });
}

// Turns a negative index into 0, so at(-3) is 0, and is no bounds test: value(), reacts() and
// reach() check the sign first, or a negative index would read the first entry.
std::size_t at(int index) { return static_cast<std::size_t>(std::max(index, 0)); }

}  // namespace

double ParamRow::value() const {
    return index >= 0 && at(index) < layer.values.size() ? layer.values[at(index)] : spec.initial;
}

bool ParamRow::reacts() const {
    return index >= 0 && at(index) < layer.reacts.size() && layer.reacts[at(index)];
}

double ParamRow::reach() const {
    return index >= 0 && at(index) < layer.reach.size() ? layer.reach[at(index)] : 1.0;
}

ChoiceRow ParamRow::choiceRow() const {
    AppModel* m = model;
    const Uuid id = layer.id;
    const int i = index;
    const int n = static_cast<int>(spec.scale.choices.size());
    const bool on = reacts();
    const EffectLayer card = layer;
    // Option k of n is stored as k / (n - 1): of four options, picking the second (k = 1) stores
    // 1/3 and the last stores 1. With fewer than two options 0 is stored, which avoids dividing by
    // 0. optionIndex gets a count of at least 1 even when the scale lists no choices.
    return ChoiceRow{
        .layer = layer,
        .title = spec.name,
        .options = spec.scale.choices,
        .selection = ParamScale::optionIndex(std::max(n, 1), value()),
        .steps = on,
        .live =
            [card, i, n, on, v = value()](const LiveFrame& frame) {
                // A reacting parameter follows the music through the copied layer; otherwise the
                // option stays the one stored when the row was built.
                return ParamScale::optionIndex(std::max(n, 1), on ? card.liveValue(i, frame) : v);
            },
        .onSelect = [m, id, i,
                     n](int k) { editValue(m, id, i, n < 2 ? 0.0 : static_cast<double>(k) / (n - 1)); },
        .onToggle =
            [m, id, i] {
                if (!m) return;
                m->editCard(id, std::nullopt, [i](EffectLayer& c) {
                    // Flips the flag the model's card holds at that moment, not the one read when
                    // the row was built.
                    if (at(i) < c.reacts.size()) c.reacts[at(i)] = !c.reacts[at(i)];
                });
            }};
}

LiveValueRow ParamRow::liveValueRow() const {
    AppModel* m = model;
    const Uuid id = layer.id;
    const int i = index;
    const ParamScale scale = spec.scale;
    const double initial = spec.initial;
    const EffectLayer card = layer;
    const bool on = reacts();
    // The row works on stored positions throughout: scale.text turns one into what is shown,
    // scale.position turns typed text back. Reset writes spec.initial, the same number the detent
    // marks.
    return LiveValueRow{.layer = layer,
                        .title = spec.name,
                        .value = value(),
                        .reacts = on,
                        .reach = reach(),
                        .detent = initial,
                        .format = [scale](double v) { return scale.text(v); },
                        .parse = [scale](const std::string& text) { return scale.position(text); },
                        .live = [card, i, on, v = value()](
                                    const LiveFrame& frame) { return on ? card.liveValue(i, frame) : v; },
                        .help = spec.name,
                        .onChange = [m, id, i](double v) { editValue(m, id, i, v); },
                        .onReset = [m, id, i, initial] { editValue(m, id, i, initial); },
                        .onToggle =
                            [m, id, i] {
                                if (!m) return;
                                m->editCard(id, std::nullopt, [i](EffectLayer& c) {
                                    if (at(i) < c.reacts.size()) c.reacts[at(i)] = !c.reacts[at(i)];
                                });
                            },
                        .onReach =
                            [m, id, i](double r) {
                                if (!m) return;
                                m->editCard(id, std::nullopt, [i, r](EffectLayer& c) {
                                    if (at(i) < c.reach.size()) c.reach[at(i)] = r;
                                });
                            }};
}

void ParamRow::show(const char* id) const {
    if (spec.scale.isOptions()) {
        choiceRow().show(id);
    } else {
        liveValueRow().show(id);
    }
}

void PlainParamRow::show(const char* id) const {
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = SettingRowLayout::kHeight;
    const auto placeAt = [&](float x, float h) {
        ImGui::SetCursorScreenPos({x, origin.y + (height - h) / 2});
    };

    const RowLabel label{spec.name};
    const ImVec2 labelSize = label.size();
    placeAt(origin.x, labelSize.y);
    label.show("label");

    const double v = index >= 0 && at(index) < layer.values.size() ? layer.values[at(index)] : spec.initial;
    AppModel* m = model;
    const Uuid card = layer.id;
    const int i = index;
    const ParamScale scale = spec.scale;
    const double initial = spec.initial;
    RowFocus* focus = RowFocus::current();
    // Laid out from the right edge inwards: in a row 400 points wide the 22-point column starts at
    // 378 and, 12 points before it, the field ends at 366. The slider takes what is left, at least
    // 8 points, so a very narrow row overlaps its pieces instead of asking for a negative width.
    const float diamondX = origin.x + width - SettingRowLayout::kDiamondColumn;
    const float fieldX = diamondX - SettingRowLayout::kSpacing - SettingRowLayout::kField;
    const float sliderX = origin.x + labelSize.x + SettingRowLayout::kSpacing;
    placeAt(sliderX, DotSlider::kHeight);
    DotSlider{.value = v,
              .push = 0,
              .label = spec.name,
              .detent = initial,
              .onChange = [m, card, i](double nv) { editValue(m, card, i, nv); },
              .onReset = [m, card, i, initial] { editValue(m, card, i, initial); },
              .onDragging =
                  [focus, name = spec.name](bool dragging) {
                      // Held under the name the label has, so the label lights up while the slider
                      // is dragged.
                      if (focus) RowFocus::hold(*focus, name, dragging);
                  }}
        .show("slider", std::max(fieldX - SettingRowLayout::kSpacing - sliderX, 8.0f));

    placeAt(fieldX, ImGui::GetTextLineHeight());
    ValueField{.text = scale.text(v),
               .parse = [scale](const std::string& text) { return scale.position(text); },
               .onCommit = [m, card, i](double nv) { editValue(m, card, i, nv); },
               .width = SettingRowLayout::kField,
               .alignment = Alignment::trailing(),
               .value = v,
               .format = [scale](double x) { return scale.text(x); }}
        .show("field");

    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, height});
    ImGui::PopID();
}

}  // namespace tessaron
