// The pane keeps nothing of its own: the Hear keys, the Input row, the dropdown's label and both
// sliders are worked out from the model and its listener each frame, so a choice the model refuses (the
// microphone not allowed, no input at all) leaves them showing what is really heard.
#include "settings/listening_settings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "cards/actions_list.h"
#include "cards/dot_picture.h"
#include "kit/dot_slider.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "settings/key_choices.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"
#include "settings/settings_button.h"
#include "sources/song_services.h"
#include "window/listening/input_menu_items.h"

namespace tessaron {

namespace {

constexpr const char* kListenDetail =
    "Whatever's playing on this computer, or coming in on an input, instead of a song in Tessaron. "
    "Ctrl+Shift+L";
constexpr const char* kHearDetail =
    "This computer: Spotify, a music player or anything else it plays. An input: a microphone, a mixer "
    "or an audio interface.";
constexpr const char* kInputDetail =
    "On an interface or a mixer, a pair of its channels: the one your music comes in on.";
constexpr const char* kSensitivityDetail =
    "How much the stage moves to what's heard, from gentle to punchy. The middle is as heard.";
constexpr const char* kComputerDetail =
    "Tessaron hears this computer through a recording stream. If listening stays silent, check that "
    "stream here.";
constexpr const char* kMicrophoneDetail = "If an input stays silent, check it here.";

// A slider and its word to the right, 10 points apart, the word trailing-aligned in its own width.
ImVec2 sliderRowSize() {
    // The room a row sets aside for its control. sliderRow() claims the same size at its end, so
    // the two cannot drift apart.
    return {
        ListeningSettings::kSliderWidth + ListeningSettings::kSliderSpacing + ListeningSettings::kWordWidth,
        DotSlider::kHeight};
}

// Draws the slider and then its word beside it. The word is painted after the style changes are
// undone, so a disabled row dims its slider while the word keeps its usual colour.
void sliderRow(const char* id, const DotSlider& slider, const std::string& word, bool enabled) {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Multiplied into the current alpha instead of replacing it, so a fade already applied to the
    // surrounding pane still carries through to the slider.
    ImGui::PushStyleVar(
        ImGuiStyleVar_Alpha,
        ImGui::GetStyle().Alpha * static_cast<float>(enabled ? 1.0 : ListeningSettings::kDimmed));
    // Disabled items take neither clicks nor hovering; the dimming is the pane's own.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(!enabled);
    slider.show(id, ListeningSettings::kSliderWidth);
    ImGui::EndDisabled();
    // Takes off both pushes above; the count has to follow if one is added or removed.
    ImGui::PopStyleVar(2);

    const FontFace mono = Font::mono12();
    const ImVec2 size = mono.measure(word);
    // The word's right edge is fixed and its start is found by going back its measured width, so
    // the edge holds still while the text changes from "On time" to "120 ms later".
    const float right = at.x + ListeningSettings::kSliderWidth + ListeningSettings::kSliderSpacing +
                        ListeningSettings::kWordWidth;
    Painter::window().text(mono, {right - size.x, at.y + (DotSlider::kHeight - size.y) / 2}, word,
                           theme.ink.movedTowards(theme.bg, 0.38));
    // Back to the start, so that the empty item covers slider and word together, whatever position
    // the slider left behind.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy(sliderRowSize());
}

}  // namespace

// While listening, the answer comes from the running listener and not from the preference: with no
// listener, or one without an input, it is false even if an input is preferred. The preference
// counts only while listening is off.
bool ListeningSettings::hearsInput(const AppModel& model) {
    if (model.listening.get()) {
        const ActiveListener* listener = activeListener(model);
        return listener && listener->input();
    }
    return model.preferredInput.get().has_value();
}

// Unlike hearsInput(), this falls back to the preferred input even while the computer's own sound
// is heard. An input can therefore be given here while hearsInput() is false, and the Hear keys
// use it to return to that input.
std::optional<InputChoice> ListeningSettings::shownInput(const AppModel& model) {
    if (const ActiveListener* listener = activeListener(model); listener && listener->input())
        return listener->input();
    return model.preferredInput.get();
}

// A device "Mixer" with the pair "3/4" reads "Mixer · 3/4"; without a pair the device name stands
// alone.
std::string ListeningSettings::inputName(const std::optional<InputChoice>& input) {
    if (!input) return "Pick one";
    return input->pair ? input->device + " \u00b7 " + *input->pair : input->device;
}

// The band round the middle is tested first, so 0.47 is "As heard", while 0.45 gives "Gentle" and
// 0.55 "Punchy".
std::string ListeningSettings::sensitivityWord(double sensitivity) {
    if (std::abs(sensitivity - 0.5) < 0.04) return "As heard";
    return sensitivity >= 0.5 ? "Punchy" : "Gentle";
}

// Rounded to whole milliseconds before the sign is looked at, so 0.0004 s is "On time" and never
// "0 ms later". −0.0126 s becomes −13 and reads "13 ms earlier", the sign being carried by the
// word.
std::string ListeningSettings::timingText(double seconds) {
    const auto ms = static_cast<long long>(std::llround(seconds * 1000));
    if (ms == 0) return "On time";
    if (ms < 0) return std::to_string(-ms) + " ms earlier";
    return std::to_string(ms) + " ms later";
}

// The name is used only while listening; otherwise the text asks the user to listen first,
// matching the slider, which is disabled then. Without a name the sentence simply closes after
// "beat".
std::string ListeningSettings::timingDetail(bool listening, const std::optional<std::string>& name) {
    if (!listening)
        return "Move the picture earlier or later to sit on the beat. Kept for each set of speakers; listen "
               "to "
               "set it.";
    std::string out = "Move the picture earlier or later to sit on the beat";
    if (name) out += " for " + *name;
    return out + ". Bluetooth speakers and headphones usually want it later.";
}

void ListeningSettings::show(float width) const {
    AppModel& m = model;
    const Theme& theme = KitContext::current().theme();
    const bool listening = m.listening.get();
    const bool hears = hearsInput(m);
    // Read once for the frame. The Hear action and the Input label below refer to this local by
    // reference, so they may run only while show() is still on the stack.
    const std::optional<InputChoice> shown = shownInput(m);
    SectionTitle{"Listening"}.show();

    // Listen: starts when off and stops when on, whatever the switch asks for.
    const SettingSwitch listen{.on = listening, .label = "Listen", .action = [&m](bool) {
                                   // The model is asked again at the moment of the tap, so the
                                   // action follows the state as it is then and not the value the
                                   // switch was drawn with.
                                   if (m.listening.get()) {
                                       m.stopListening();
                                   } else {
                                       m.startListening();
                                   }
                               }};
    SettingRow{.title = "Listen",
               .detail = kListenDetail,
               .controlSize = SettingSwitch::kSize,
               .control = [&listen] { listen.show("switch"); }}
        .show("listen", width);

    // The item is the answer to "is it an input?": false for the computer, true for an input.
    // Choosing an input tries the one from shownInput() first, then what `defaultInput` returns.
    // If that function is not set or finds nothing, the model is given no input, which is the same
    // request as choosing the computer.
    const KeyChoices<bool> hear{
        .items = {false, true},
        .title = [](const bool& input) { return std::string(input ? "An input" : "This computer"); },
        .chosen = hears,
        .onSelect =
            [&m, &shown, this](const bool& input) {
                if (!input) {
                    m.chooseInput(std::nullopt);
                    return;
                }
                // With none on this computer the choice stays with its own sound.
                m.chooseInput(shown ? shown : (defaultInput ? defaultInput() : std::nullopt));
            }};
    SettingRow{.title = "Hear",
               .detail = kHearDetail,
               .controlSize = hear.size(),
               .control = [&hear] { hear.show("keys"); }}
        .show("hear", width);

    // The row exists only while an input is heard or preferred, so the rows below it move up when
    // the computer is chosen.
    if (hears) {
        const FontFace face = Font::ui13();
        const float chevronWidth = face.measure(kChevron).x;
        // A long device name is cut so that the label keeps to half the row, leaving the row's texts
        // their room.
        const float nameRoom = std::max(
            width / 2 - (shown ? kPicture + kLabelSpacing : 0.0f) - kLabelSpacing - chevronWidth, 40.0f);
        // The room left for the name is at least 40 points, even when half a narrow pane less the
        // picture and chevron would come to less.
        const std::string name = tailTruncated(face, inputName(shown), nameRoom);
        // Measured on the cut name, since this width both sizes the label and places the chevron
        // after it.
        const float nameWidth = face.measure(name).x;
        const float height = std::max(kPicture, face.size);
        // This sum has to match the steps `x` takes in the label callback below: picture and gap,
        // name, gap, chevron. A piece added in one place only would be drawn outside the label's
        // size.
        const float labelWidth =
            (shown ? kPicture + kLabelSpacing : 0.0f) + nameWidth + kLabelSpacing + chevronWidth;
        // The menu's callbacks hold this weak handle instead of the reference, so a menu that
        // outlives the model finds nothing to lock and does nothing.
        AppModel::Weak weak = m.weak();
        const DropdownButton inputs{
            .trailing = true,
            .help = "Which input to hear",
            .labelSize = {labelWidth, height},
            .label =
                [&](ImVec2 at, bool) {
                    Painter painter = Painter::window();
                    // Picture, name and chevron are each centred on this line by their own height,
                    // with the chevron lifted a further 2 points.
                    const float mid = at.y + height / 2;
                    float x = at.x;
                    if (shown) {
                        DotPicture{.rows = shown->mic ? micDots() : jackDots(), .colour = theme.ink}.draw(
                            painter, {x, mid - kPicture / 2}, {kPicture, kPicture});
                        x += kPicture + kLabelSpacing;
                    }
                    painter.text(face, {x, mid - face.size / 2}, name, theme.ink);
                    x += nameWidth + kLabelSpacing;
                    painter.text(face, {x, mid - face.size / 2 - 2}, kChevron,
                                 theme.ink.movedTowards(theme.bg, 0.66));
                },
            .content =
                [weak,
                 list = std::make_shared<std::optional<ActionsList>>()](const Dropdown::CloseAction& close) {
                    // The list is built when the menu is first drawn and then reused. Copies of
                    // the callback share it through the shared pointer, so the menu keeps its
                    // state from frame to frame, and its items stay those of the moment it was
                    // built.
                    if (!*list) {
                        AppModel* opened = weak.lock();
                        // With the model gone nothing is drawn and the list stays empty.
                        if (!opened) return;
                        // The inputs and the current one are read afresh from the model here,
                        // because the locals of show() may be long gone when the menu is drawn.
                        ActionSection section{
                            .title = "Inputs",
                            .items = inputMenuItems(opened->inputChoices.get(), shownInput(*opened),
                                                    [weak](const InputChoice& c) {
                                                        if (AppModel* mm = weak.lock()) mm->chooseInput(c);
                                                    })};
                        *list = ActionsList{.sections = {std::move(section)},
                                            .searchable = false,
                                            .width = kMenuWidth,
                                            .done = close};
                    }
                    (*list)->show("inputs menu");
                }};
        SettingRow{.title = "Input",
                   .detail = kInputDetail,
                   .controlSize = inputs.labelSize,
                   .control = [&inputs] { inputs.show("inputs"); }}
            .show("input", width);
    }

    const double sensitivity = m.listenSensitivity.get();
    // The model's value goes to the slider unscaled. The detent, the reset value and the middle of
    // the "As heard" band are all 0.5 and belong together.
    const DotSlider sensitivitySlider{.value = sensitivity,
                                      .label = "Sensitivity",
                                      .detent = 0.5,
                                      .onChange = [&m](double v) { m.setListenSensitivity(v); },
                                      .onReset = [&m] { m.setListenSensitivity(0.5); }};
    SettingRow{
        .title = "Sensitivity",
        .detail = kSensitivityDetail,
        .controlSize = sliderRowSize(),
        .control = [&] { sliderRow("sensitivity", sensitivitySlider, sensitivityWord(sensitivity), true); }}
        .show("sensitivity", width);

    // −0.25, 0 and +0.25 seconds at the left end, the middle and the right end.
    const double sync = m.listenSync();
    // The two conversions undo each other: a sync of 0.1 s sits at 0.7, and 0.7 × 0.5 − 0.25 gives
    // 0.1 again. If only one were changed, the knob would jump away from where it was dragged.
    const DotSlider timingSlider{.value = 2 * sync + 0.5,
                                 .label = "Timing",
                                 .detent = 0.5,
                                 .onChange = [&m](double v) { m.setTimingSync(v * 0.5 - 0.25); },
                                 .onReset = [&m] { m.setTimingSync(0); }};
    // Out of listening the slider is dimmed and takes no input, but its position and word still
    // show the model's present value.
    SettingRow{.title = "Timing",
               .detail = timingDetail(listening, m.timingName()),
               .controlSize = sliderRowSize(),
               .control = [&] { sliderRow("timing", timingSlider, timingText(sync), listening); }}
        .show("timing", width);

    const SettingsButton openKey{"Open Settings"};
    // Each row records its click in its own flag, and the model is called only after both rows are
    // drawn, so opening the system's settings does not interrupt the pane's layout.
    bool computer = false, microphone = false;
    SettingRow{.title = "Computer sound",
               .detail = kComputerDetail,
               .controlSize = openKey.size(),
               .control = [&] { computer = openKey.show("open"); }}
        .show("computer", width);
    SettingRow{.title = "Microphone",
               .detail = kMicrophoneDetail,
               .last = true,
               .controlSize = openKey.size(),
               .control = [&] { microphone = openKey.show("open"); }}
        .show("microphone", width);
    if (computer) m.openScreenRecordingSettings();
    if (microphone) m.openMicrophoneSettings();
}

}  // namespace tessaron
