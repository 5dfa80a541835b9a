/*
 * Keeps one animated number per switch in the kit's state between frames and draws both knob and
 * dot from it. Each frame show() aims the number at the owner's `on`, steps it, draws inside the
 * button's callback, then handles the tooltip and the click. position() reads the same number by
 * the same key, so it needs the ID scope show() ran in.
 */
#include "kit/setting_switch.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kSettingSwitchTooltipDelay = 0.5;  // seconds of hovering before the help shows

struct SwitchState {
    Animated at;  // 0 off … 1 on
};

// The knob's state, beside the button's own under the switch's id.
ImGuiID knobId(const char* id) { return ImHashStr("knob", 0, ImGui::GetID(id)); }

}  // namespace

void SettingSwitch::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    bool appeared = false;
    SwitchState& state = kit.state<SwitchState>(knobId(id), &appeared);
    const double target = on ? 1 : 0;
    // A switch new to the kit starts at rest, so one first shown on does not slide over from off.
    if (appeared) {
        state.at.jump(target);
    } else if (state.at.target() != target) {
        state.at.animate(target, Animation::tapSpring);
    }
    state.at.step(kit.deltaTime());
    const double at = state.at.value();

    const bool clicked = QuietButtonStyle{}.button(id, kSize, [&](ImVec2 topLeft) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const ImVec2 end{topLeft.x + kSize.x, topLeft.y + kSize.y};
        Face::draw(list, {topLeft, end, kSize.y / 2}, Face::fills(true, false), 24, theme);
        Painter painter = Painter::window();
        painter.circle({topLeft.x + kDotInset + kDot / 2, topLeft.y + kSize.y / 2}, kDot / 2, theme.ink,
                       std::clamp(at, 0.0, 1.0));
        // 38 - 2 × 3 - 18 = 14 points, so the knob's left edge runs from 3 to 17. Its place uses
        // `at` unclamped; only the dot's opacity is held to 0…1.
        const float travel = kSize.x - 2 * kKnobInset - kKnob.x;
        const ImVec2 knob{topLeft.x + kKnobInset + travel * static_cast<float>(at),
                          topLeft.y + (kSize.y - kKnob.y) / 2};
        Face::draw(list, {knob, {knob.x + kKnob.x, knob.y + kKnob.y}, 5}, Face::fills(false, false), 18,
                   theme);
        Painter record(nullptr);
        record.record(kit.recording());
        record.rect(knob, {knob.x + kKnob.x, knob.y + kKnob.y}, theme.keyColour());
    });
    // IsItemHovered asks about the last item, so this has to follow the button directly.
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kSettingSwitchTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
    if (clicked) {
        kit.haptics().perform(Haptics::Pattern::generic);
        if (action) action(!on);
    }
}

double SettingSwitch::position(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = knobId(id);
    // A switch that is not on screen reads 0, the same as one resting at off.
    if (!kit.onScreen(key)) return 0;
    return kit.state<SwitchState>(key).at.value();
}

}  // namespace tessaron
