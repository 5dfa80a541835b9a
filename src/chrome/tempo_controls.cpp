/*
 * Draws three keys in a row from the cursor and turns each click into a call of the model. show()
 * places the keys by absolute screen position through key(), then reserves the row as one item for
 * the caller's layout. The rectangles it collects go, with the frame number, into one record
 * shared by the whole process, so the latest row drawn replaces any earlier one. lastShown()
 * answers from that record until it is out of date.
 */
#include "chrome/tempo_controls.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr KeyStyle kTempoControlsStyle{.sunk = false,
                                       .padding = {.top = 0, .leading = 0, .bottom = 0, .trailing = 0}};
constexpr double kTempoControlsTooltipDelay = 0.5;

struct TempoControlsRecord {
    std::uint64_t frame = 0;
    TempoControls::Shown shown;
};
TempoControlsRecord& tempoControlsRecord() {
    static TempoControlsRecord r;
    return r;
}

// One key at `at` with `text` centred on a face `width` wide; true when clicked.
bool key(const char* id, ImVec2 at, float width, const char* text, const char* help, ImVec2& min,
         ImVec2& max) {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui13();
    const ImVec2 size = face.measure(text);
    ImGui::SetCursorScreenPos(at);
    const bool clicked = kTempoControlsStyle.button(id, {width, TempoControls::kKey}, [&](ImVec2 topLeft) {
        Painter::window().text(
            face, {topLeft.x + (width - size.x) / 2, topLeft.y + (TempoControls::kKey - size.y) / 2}, text,
            theme.ink);
    });
    // ImGui's item queries refer to the last item submitted, so these stay directly after the
    // button.
    min = ImGui::GetItemRectMin();
    max = ImGui::GetItemRectMax();
    // HoveredIdTimer belongs to the item now hovered, so moving to another key starts the wait
    // again.
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kTempoControlsTooltipDelay)
        ImGui::SetTooltip("%s", help);
    return clicked;
}

float tapWidth() { return Font::ui13().measure("Tap").x + 2 * TempoControls::kTapPadding; }

}  // namespace

ImVec2 TempoControls::size() { return {2 * kKey + kPairSpacing + kSpacing + tapWidth(), kKey}; }

void TempoControls::show(AppModel& model, const char* id) const {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    Shown shown;
    if (key("##earlier", origin, kKey, "\u2039", kEarlierHelp, shown.earlierMin, shown.earlierMax))
        model.nudgeBeat(-kNudge);
    const float laterLeft = origin.x + kKey + kPairSpacing;
    if (key("##later", {laterLeft, origin.y}, kKey, "\u203a", kLaterHelp, shown.laterMin, shown.laterMax))
        model.nudgeBeat(kNudge);
    if (key("##tap", {laterLeft + kKey + kSpacing, origin.y}, tapWidth(), "Tap", kTapHelp, shown.tapMin,
            shown.tapMax))
        model.tapTempo();
    ImGui::PopID();
    // Placing the keys moved the cursor; going back and adding one Dummy makes the layout advance
    // by exactly size().
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(size());
    tempoControlsRecord() = {KitContext::current().frame(), shown};
}

std::optional<TempoControls::Shown> TempoControls::lastShown() {
    const TempoControlsRecord& r = tempoControlsRecord();
    // Frame 0 means nothing was recorded. A row drawn in frame 10 is still answered in frame 11,
    // but not from frame 12 on.
    if (r.frame == 0 || r.frame + 1 < KitContext::current().frame()) return std::nullopt;
    return r.shown;
}

}  // namespace tessaron
