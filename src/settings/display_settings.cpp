// "This window only" cannot be switched off by itself: the way out is to switch a display on. Its
// switch still gives its tap, as every switch does on a click.
#include "settings/display_settings.h"

#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "settings/section_title.h"
#include "settings/setting_row.h"

namespace tessaron {

namespace {

// The texts are file-level constants so that drawing a row each frame builds no new wording.
constexpr const char* kWindowOnlyDetail = "The stage only in Tessaron's window.";
constexpr const char* kDisplayDetail = "The stage full screen on this display, the controls here.";
constexpr const char* kNote = "Connect another display or a projector to show the stage on it.";

}  // namespace

void DisplaySettings::show(float width) const {
    AppModel& m = model;
    // Fetched once, so the rows, the last-row marks and the note agree on one list for the whole
    // frame.
    const std::vector<WindowControl::Display> displays = m.otherScreens();
    SectionTitle{"Displays"}.show();

    // A null output counts as on. A tap asking for off falls through the `if`, so the model stays
    // as it was and the switch reads on again next frame.
    const SettingSwitch windowOnly{
        .on = m.output.get() == nullptr, .label = "This window only", .action = [&m](bool on) {
            if (on) m.setOutputScreen(std::nullopt);
        }};
    SettingRow{.title = "This window only",
               .detail = kWindowOnlyDetail,
               .last = displays.empty(),
               .controlSize = SettingSwitch::kSize,
               .control = [&windowOnly] { windowOnly.show("switch"); }}
        .show("window only", width);

    // Rows are identified by position.
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const WindowControl::Display& display = displays[i];
        // Switching on hands the model this one display in place of the former choice; switching
        // off hands it none, the same request that "This window only" makes. The action holds its
        // own copy of the display.
        const SettingSwitch toggle{
            .on = m.outputScreenIsCurrent(display), .label = display.name, .action = [&m, display](bool on) {
                m.setOutputScreen(on ? std::optional(display) : std::nullopt);
            }};
        // Each row reuses the ids "display" and "switch", so the index on the ImGui id stack is
        // what tells them apart. The push and the PopID must stay paired.
        ImGui::PushID(static_cast<int>(i));
        SettingRow{.title = display.name,
                   .detail = kDisplayDetail,
                   .last = i + 1 == displays.size(),
                   .controlSize = SettingSwitch::kSize,
                   .control = [&toggle] { toggle.show("switch"); }}
            .show("display", width);
        ImGui::PopID();
    }

    if (displays.empty()) {
        const Theme& theme = KitContext::current().theme();
        const FontFace small = Font::ui10_5();
        ImGui::Dummy({1, kNoteAbove});
        const ImVec2 at = ImGui::GetCursorScreenPos();
        Painter::window().text(small, at, kNote, theme.ink.movedTowards(theme.bg, 0.66));
        // The note is painted straight at a screen position, so this empty item claims its room in
        // the pane's layout.
        ImGui::Dummy({small.measure(kNote).x, small.size});
    }
}

}  // namespace tessaron
