/*
 * Draws the rows that set how one media layer is laid over what is below it: the blend mode, the
 * mix and, while music moves the mix, which part of the music does so. The layer is only read
 * here; every change goes to the model under the layer's ID, and later frames draw what they are
 * given. The rows are placed by hand from a running height, then claimed as one block for the
 * surrounding layout. The slider's moving mark and the diamond take their level from the same
 * helper, so they beat together.
 */
#include "panel/blend_mix_rows.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/app_model.h"
#include "cards/live_rows.h"
#include "cards/plain_rows.h"
#include "cards/setting_rows.h"
#include "kit/diamond.h"
#include "kit/dot_slider.h"
#include "kit/kit_context.h"
#include "kit/presence.h"
#include "kit/tab_path.h"
#include "kit/value_field.h"
#include "kit/with_spring.h"
#include "model/param_scale.h"

namespace tessaron {

namespace {

constexpr float kBlendMixRowsRowSpacing = 4;  // points between the rows

double punch(const MediaLayer& layer, const LiveEngine::Frame& frame) {
    return frame.level(layer.mixPulse, Feel::punch);
}

}  // namespace

void labelledRow(const char* id, const std::string& title, const std::function<void()>& control) {
    // The effect cards' plain row: the label, then the control centred after it.
    TabsRow{.title = title, .help = {}, .tabs = control}.show(id);
}

// The set mix plus the push scaled by the music's level, held to 0 to 1. A mix of 0.6 with a push
// of 0.5 gives 0.8 at level 0.4, and at level 1 the sum 1.1 is held to 1. No value means the mix
// stands still.
std::optional<double> BlendMixRows::liveMix(const MediaLayer& layer, const LiveEngine::Frame& frame) {
    if (!layer.mixReacts) return std::nullopt;
    return std::clamp(layer.mix + layer.mixPush * punch(layer, frame), 0.0, 1.0);
}

std::string BlendMixRows::mixText(double mix) {
    // Rounds to the nearest whole percent, so 0.456 reads "46%". A value that isn't finite reads
    // "0%", because converting it to an integer would be undefined.
    const double percent = std::isfinite(mix) ? std::round(mix * 100) : 0.0;
    return std::to_string(static_cast<long long>(percent)) + "%";
}

std::string BlendMixRows::diamondHelp(const MediaLayer& layer) {
    if (!layer.mixReacts) return "Click so the music moves this layer in and out";
    return "Mix moves with " + std::string(title(layer.mixPulse)) + ". Click to hold it still.";
}

// The layer's ID keeps the names of two layers' mix rows apart when one of them is held.
std::string BlendMixRows::heldTitle(const MediaLayer& layer) { return "Mix " + layer.id.text(); }

void BlendMixRows::show(AppModel& model, const MediaLayer& layer) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    AppModel* m = &model;
    // The callbacks below take this copy and not `layer`, so they don't depend on the caller's
    // reference still being good when they run.
    const Uuid id = layer.id;
    ImGui::PushID(id.text().c_str());
    const ImVec2 at = ImGui::GetCursorScreenPos();
    float y = at.y;
    auto next = [&] {
        y += SettingRowLayout::kHeight + kBlendMixRowsRowSpacing;
        ImGui::SetCursorScreenPos({at.x, y});
    };

    // Blend: three modes in the row, the rest behind "More ›".
    labelledRow("blend", "Blend", [&] {
        std::vector<std::string> options;
        // An option's index is its `BlendMode` value. The selection and the index handed to
        // `setMediaBlend` rely on that, and the detail lines have to follow the same order.
        for (int i = 0; i < 9; ++i) options.emplace_back(title(static_cast<BlendMode>(i)));
        const auto& lines = ChoiceRow::blendDetails();
        ChoicesWithMore{.options = std::move(options),
                        .inlineCount = 3,
                        .selection = static_cast<int>(layer.blend),
                        .details = std::vector<std::string>(lines.begin(), lines.end()),
                        .onSelect = [m, id](int index) { m->setMediaBlend(id, index); }}
            .show("modes");
    });
    next();

    // Mix: the slider, the typed percentage and the diamond, from the row's right edge back.
    labelledRow("mix", "Mix", [&] {
        const ImVec2 start = ImGui::GetCursorScreenPos();
        // The slider and the diamond have different heights, so each is placed by its middle on
        // the middle of the text line.
        const float middle = start.y + ImGui::GetTextLineHeight() / 2;
        const float right = start.x + std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const float diamondX = right - SettingRowLayout::kDiamondColumn;
        const float fieldX = diamondX - SettingRowLayout::kSpacing - SettingRowLayout::kField;
        // The slider gets what the diamond, the field and two gaps leave over. In a very narrow
        // panel it keeps 8 points, which may then run under the field.
        const float sliderWidth = std::max(fieldX - SettingRowLayout::kSpacing - start.x, 8.0f);

        RowFocus* focus = RowFocus::current();
        DotSlider slider{.value = layer.mix,
                         .push = 1,
                         .accent = theme.live,
                         .label = kMixHelp,
                         .detent = 1.0,
                         .onChange = [m, id](double v) { m->changeMediaMix(id, v); },
                         .onReset = [m, id] { m->resetMediaMix(id); },
                         .onReach = [m, id](double v) { m->setMediaMixPush(id, v); },
                         .onDragging =
                             [focus, name = heldTitle(layer)](bool dragging) {
                                 // The row focus is looked up while drawing and may be null, in
                                 // which case dragging works without holding any row.
                                 if (focus) RowFocus::hold(*focus, name, dragging);
                             }};
        // Only while the music moves the mix is the frame of the moment asked for.
        if (layer.mixReacts) {
            slider.live = liveMix(layer, kit.musicFrame());
            slider.reach = layer.mixPush;
        }
        ImGui::SetCursorScreenPos({start.x, middle - DotSlider::kHeight / 2});
        slider.show("slider", sliderWidth);

        ImGui::SetCursorScreenPos({fieldX, start.y});
        // Shows the set mix and not the one the music is moving, so the number stays still to be
        // edited. A typed value goes through the same model call as a drag.
        ValueField{.text = mixText(layer.mix),
                   .parse = [](const std::string& t) { return ParamScale::percent().position(t); },
                   .onCommit = [m, id](double v) { m->changeMediaMix(id, v); },
                   .width = SettingRowLayout::kField,
                   .alignment = Alignment::trailing()}
            .show("field");

        ImGui::SetCursorScreenPos({diamondX, middle - Diamond::kFrame / 2});
        // The level closure carries its own copy of the layer, so it can be asked for a frame's
        // level without the caller's reference.
        const MediaLayer copy = layer;
        Diamond{
            .on = layer.mixReacts,
            .colour = theme.live,
            .level = [copy](const LiveEngine::Frame& frame) { return punch(copy, frame); },
            .inverted = false,
            .help = diamondHelp(layer),
            .action =
                [m, id] { Animation::withSpring(Animation::uiSpring, [&] { m->toggleMediaMixReacts(id); }); }}
            .show("diamond");
    });

    // Moves with, while the music moves the mix; it fades out in its place when the music lets go.
    const Presence pulse = presence("pulseFade", layer.mixReacts);
    // Stays true during the fade-out, so the row keeps its height until it is gone and what lies
    // below doesn't jump at once.
    if (pulse.drawn()) {
        next();
        FadingScope fade(pulse);
        labelledRow("pulse", "Moves with", [&] {
            TabPath<Pulse>{.items = {Pulse::low, Pulse::mid, Pulse::high, Pulse::hit, Pulse::beat},
                           .title = [](const Pulse& p) { return std::string(title(p)); },
                           .selection = layer.mixPulse,
                           .onSelect = [m, id](const Pulse& p) { m->setMediaMixPulse(id, p); }}
                .show("tabs");
        });
    }
    // `y` is the top of the last row drawn, so this adds that row's height without a gap after it:
    // two rows take two heights and 4 points, three take three heights and 8.
    y += SettingRowLayout::kHeight;
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({std::max(ImGui::GetContentRegionAvail().x, 1.0f), y - at.y});
    ImGui::PopID();
}

}  // namespace tessaron
