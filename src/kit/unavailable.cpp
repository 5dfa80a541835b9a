/*
 * Draws the caller's control through a fade kept per ID in the kit's state, then times and shows
 * the help by hand. shownOpacity() finds that same state only when called in the same ImGui ID
 * scope. The start of the hover is kept apart from it, in the current window's ImGui storage.
 */
#include "kit/unavailable.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/kit_context.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

constexpr double kUnavailableHelpDelay = 0.5;  // seconds the pointer rests before the help shows

struct State {
    Animated opacity{1};
};

}  // namespace

double Unavailable::shownOpacity(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = ImGui::GetID(id);
    if (!kit.onScreen(key)) return 1;
    return kit.state<State>(key).opacity.value();
}

void unavailable(const char* id, bool off, const std::string& help, const std::function<void()>& control) {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    State& state = kit.state<State>(ImGui::GetID(id), &appeared);
    const double target = Unavailable::opacity(off);
    // A control that first appears unavailable starts at 0.35 instead of fading down from 1.
    if (appeared || kit.reduceMotion()) {
        state.opacity.jump(target);
    } else if (state.opacity.target() != target) {
        state.opacity.animate(target, Animation::uiSpring);
    }
    state.opacity.step(kit.deltaTime());

    ImGui::PushID(id);
    // Multiplied so that fades nest: 0.35 within a surrounding alpha of 0.5 draws at 0.175.
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                        ImGui::GetStyle().Alpha * static_cast<float>(state.opacity.value()));
    // Disabled items take neither clicks nor hovering; the dimming is ours, not ImGui's.
    ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginDisabled(off);
    // The group turns whatever control() draws into one item, whose rectangle the hover test below
    // reads.
    ImGui::BeginGroup();
    if (control) control();
    ImGui::EndGroup();
    ImGui::EndDisabled();
    ImGui::PopStyleVar(2);
    ImGui::PopID();

    const std::string text = Unavailable::helpText(off, help);
    if (text.empty()) return;
    const bool over = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                      ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGuiStorage* storage = ImGui::GetStateStorage();
    ImGui::PushID(id);
    const ImGuiID since = ImGui::GetID("help since");
    ImGui::PopID();
    if (!over) {
        storage->SetFloat(since, -1);
        return;
    }
    // -1 means the pointer is not over the control; the first frame over it stores the time.
    float& start = *storage->GetFloatRef(since, -1);
    if (start < 0) start = static_cast<float>(ImGui::GetTime());
    if (ImGui::GetTime() - start >= kUnavailableHelpDelay) ImGui::SetTooltip("%s", text.c_str());
}

}  // namespace tessaron
