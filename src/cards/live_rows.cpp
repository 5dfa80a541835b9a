// Each row is laid out by hand from the width it is offered: the label at the left, the diamond's
// column at the right edge, the value field before it, and the slider (or the picker) filling what is
// left. The pieces are centred in the row's 30 points and the row then claims its whole rectangle.
#include "cards/live_rows.h"

#include <algorithm>

#include "cards/setting_rows.h"
#include "kit/diamond.h"
#include "kit/dot_slider.h"
#include "kit/kit_context.h"
#include "kit/tab_path.h"
#include "kit/value_field.h"

namespace tessaron {

namespace {

// The row's top-left corner in screen points and its width, taken once before any piece moves the
// cursor, so that every later position is worked out from the same origin.
struct RowFrame {
    ImVec2 at;
    float width = 0;
};

RowFrame beginRow() {
    // The width is held to at least 1 point, since the room left in a window can shrink to
    // nothing.
    return {ImGui::GetCursorScreenPos(), std::max(ImGui::GetContentRegionAvail().x, 1.0f)};
}

// Puts the cursor where a piece `height` points high starts at `x`, centred in the row.
void placeAt(const RowFrame& row, float x, float height) {
    // A piece 20 points high starts (30 − 20) / 2 = 5 points below the row's top; one taller than
    // the row sticks out equally above and below.
    ImGui::SetCursorScreenPos({x, row.at.y + (SettingRowLayout::kHeight - height) / 2});
}

// The pieces have left the cursor wherever the last one ended. Going back to the corner and
// submitting one item of the full size makes the layout continue below the whole row.
void endRow(const RowFrame& row) {
    ImGui::SetCursorScreenPos(row.at);
    ImGui::Dummy({row.width, SettingRowLayout::kHeight});
}

float diamondX(const RowFrame& row) { return row.at.x + row.width - SettingRowLayout::kDiamondColumn; }

}  // namespace

// [SECTION] LiveValueRow

std::string LiveValueRow::sliderHelp() const { return reacts ? help + kRingHelp : help; }

std::string LiveValueRow::diamondHelp(Pulse pulse, bool reacts, double reach) {
    // A reach of exactly 0 still reads as "Moves with", because just a negative one counts as
    // pulling down; inverted() draws the same line.
    const std::string name(tessaron::title(pulse));
    if (!reacts) return "Click to move this with " + name;
    if (reach < 0) return name + " pulls this down. Click to hold still.";
    return "Moves with " + name + ". Click to hold still.";
}

void LiveValueRow::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    const RowFrame row = beginRow();
    const RowLabel label{title};
    const ImVec2 labelSize = label.size();
    placeAt(row, row.at.x, labelSize.y);
    label.show("label");

    // The slider gets what the fixed pieces leave. In a row 400 wide with a label of 80, it starts
    // at 92, the field at 400 − 22 − 12 − 52 = 314, and the slider is 314 − 12 − 92 = 210 wide. In
    // a very narrow row it keeps 8 points and may run under the field.
    const float sliderX = row.at.x + labelSize.x + SettingRowLayout::kSpacing;
    const float fieldX = diamondX(row) - SettingRowLayout::kSpacing - SettingRowLayout::kField;
    const float sliderWidth = std::max(fieldX - SettingRowLayout::kSpacing - sliderX, 8.0f);

    // The slider shows the music's value only while the setting reacts; only then is the frame asked.
    RowFocus* focus = RowFocus::current();
    // Dragging reports to the row focus that was current when the row was drawn, which may be
    // null. The closure copies the title, so it does not depend on this row object staying alive.
    DotSlider slider{.value = value,
                     .push = layer.amount,
                     .accent = theme.live,
                     .label = sliderHelp(),
                     .detent = detent,
                     .onChange = onChange,
                     .onReset = onReset,
                     .onReach = onReach,
                     .onDragging = [focus, name = title](bool dragging) {
                         if (focus) RowFocus::hold(*focus, name, dragging);
                     }};
    if (reacts) {
        // Without a `live` closure a reacting row shows its stored value as the moving one. A row
        // that does not react leaves both fields at the slider's defaults.
        slider.live = live ? live(kit.musicFrame()) : value;
        slider.reach = reach;
    }
    placeAt(row, sliderX, DotSlider::kHeight);
    slider.show("slider", sliderWidth);

    placeAt(row, fieldX, ImGui::GetTextLineHeight());
    // Typing goes out through the same onChange as dragging, so the owner has one path for new
    // values. With no `format` the text is empty.
    ValueField{.text = format ? format(value) : std::string(),
               .parse = parse,
               .onCommit = onChange,
               .width = SettingRowLayout::kField,
               .alignment = Alignment::trailing(),
               .value = value,
               .format = format}
        .show("field");

    placeAt(row, diamondX(row), Diamond::kFrame);
    Diamond{.on = reacts,
            .colour = theme.live,
            .level = [pulse = layer.pulse,
                      feel = layer.feel](const LiveEngine::Frame& frame) { return frame.level(pulse, feel); },
            .inverted = inverted(),
            .help = diamondHelp(),
            .action = onToggle}
        .show("diamond");

    endRow(row);
    ImGui::PopID();
}

// [SECTION] ChoiceRow

const std::array<std::string_view, 9>& ChoiceRow::blendDetails() {
    static const std::array<std::string_view, 9> lines{
        "Laid on top, as it is.",
        "Only its lights show; its blacks drop away.",
        "Only its darks show; its whites drop away.",
        "More contrast: darks darker, lights lighter.",
        "Lights add up and burn bright.",
        "Whichever is lighter, pixel by pixel.",
        "Whichever is darker, pixel by pixel.",
        "Inverts where it's bright. Psychedelic.",
        "A gentle Overlay, like a tint of light.",
    };
    return lines;
}

std::string ChoiceRow::stepWord(StepRate rate) {
    switch (rate) {
        case StepRate::beat:
            return "beat";
        case StepRate::bar:
            return "bar";
        case StepRate::fourBars:
            return "4 bars";
    }
    // Reached just for a value outside the three named rates, which then reads as a bar.
    return "bar";
}

std::string ChoiceRow::diamondHelp(StepRate rate, bool steps) {
    if (!steps) return "Click to step this every " + stepWord(rate);
    return "Steps to the next option every " + stepWord(rate) + ". Click to hold still.";
}

std::int64_t ChoiceRow::stored(int k, std::int64_t stepCount) const {
    const auto n = static_cast<std::int64_t>(options.size());
    if (!steps || n == 0) return k;
    // Undoes the steps already passed. With 4 options, k = 1 and 6 steps, (1 − 6) % 4 is −1 in
    // C++, and adding 4 before the second % gives 3; six steps on from 3 is option 1 again. The
    // check above keeps an empty list from dividing by zero.
    return ((k - stepCount) % n + n) % n;
}

void ChoiceRow::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGui::PushID(id);
    const RowFrame row = beginRow();
    const RowLabel label{title};
    const ImVec2 labelSize = label.size();
    placeAt(row, row.at.x, labelSize.y);
    label.show("label");

    // While stepping, the option on show and the steps passed come from the frame of the moment.
    int shown = selection;
    std::int64_t count = 0;
    if (steps) {
        // One copy of the frame feeds both the option shown and the step count, so the two cannot
        // come from different moments. Without `live` the stored option stays on show.
        const LiveEngine::Frame frame = kit.musicFrame();
        if (live) shown = live(frame);
        count = layer.stepCount(frame.beats);
    }
    // The picker speaks in options as shown; this turns the clicked one into the option to store,
    // using the step count of the frame being drawn.
    const auto select = [this, count](int k) {
        if (onSelect) onSelect(static_cast<int>(stored(k, count)));
    };
    placeAt(row, row.at.x + labelSize.x + SettingRowLayout::kSpacing, ImGui::GetTextLineHeight());
    if (inlineCount) {
        std::vector<std::string> details;
        // The detail lines hang on this exact title, so renaming the row drops them; other titles
        // pass an empty list.
        if (title == "Blend") details.assign(blendDetails().begin(), blendDetails().end());
        ChoicesWithMore{.options = options,
                        .inlineCount = std::max(*inlineCount, 0),
                        .selection = shown,
                        .details = std::move(details),
                        .onSelect = select}
            .show("picker");
    } else {
        // The tabs carry indexes rather than names, so two options with the same name stay
        // distinct and a click yields the index directly.
        std::vector<int> items(options.size());
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<int>(i);
        TabPath<int>{.items = std::move(items),
                     .title = [this](const int& i) { return options[static_cast<std::size_t>(i)]; },
                     .selection = shown,
                     .onSelect = [&](const int& k) { select(k); }}
            .show("picker");
    }

    placeAt(row, diamondX(row), Diamond::kFrame);
    Diamond{.on = steps,
            .colour = theme.live,
            .level =
                [](const LiveEngine::Frame& frame) {
                    return frame.pulses.size() > 4 ? frame.pulses[4] : 0.0;  // the beat's pulse
                },
            .help = diamondHelp(layer.step, steps),
            .action = onToggle}
        .show("diamond");

    endRow(row);
    ImGui::PopID();
}

}  // namespace tessaron
