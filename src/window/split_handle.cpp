/*
 * Turns a strip of the window into a draggable divider and computes the panel width such a drag
 * asks for. Each frame `show` lays an invisible button over the strip, reports a changed drag
 * distance, the release or a double click through its callbacks, then eases and draws the line.
 * `changed` turns distances measured from the press into widths, so the width kept in `widthFrom`
 * must be cleared by `ended` before the next drag.
 */
#include "window/split_handle.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/colour.h"
#include "kit/kit_context.h"
#include "kit/spring.h"

namespace tessaron {

namespace {

constexpr double kSplitHandleTooltipDelay =
    0.5;                           // seconds the pointer rests on the handle before its help shows
constexpr float kMinimumDrag = 1;  // points before a press becomes a drag

struct HandleState {
    Animated strength;  // 0 at rest, 1 while hovered or dragged
    bool dragging = false;
    double lastDx = 0;
};

SplitHandle::Drawn& splitHandleDrawn() {
    static SplitHandle::Drawn value;
    return value;
}

}  // namespace

PanelWidthDrag::Step PanelWidthDrag::changed(double dx, bool panelHidden, double shown, double limit) {
    // Kept for the whole drag, so a panel that reappears midway causes no jump in width. From 600,
    // a `dx` of -100 gives 700.
    if (!widthFrom) widthFrom = panelHidden ? 480.0 : shown;
    Step step;
    step.showPanel = panelHidden && dx < -kRevealDistance;
    double width = *widthFrom - dx;
    if (width <= 480) width = 480;
    // Checked last, so a `limit` below 480 wins over the minimum.
    if (width > limit) width = limit;
    step.width = width;
    return step;
}

const char* SplitHandle::helpText(bool panelHidden) {
    return panelHidden ? "Double-click or drag left to bring the panel back (Alt+Shift+S)"
                       : "Drag to give the stage more room. Double-click to put the panel away (Alt+Shift+S)";
}

SplitHandle::Drawn SplitHandle::lastDrawn() { return splitHandleDrawn(); }

void SplitHandle::show(ImVec2 min, ImVec2 max) const {
    KitContext& kit = KitContext::current();
    const ImGuiID id = ImGui::GetID("##split handle");
    bool appeared = false;
    HandleState& state = kit.state<HandleState>(id, &appeared);

    ImGui::SetCursorScreenPos(min);
    // ImGui asserts on an invisible button with a zero side, so a collapsed area still gets one
    // point.
    const ImVec2 size(std::max(1.0f, max.x - min.x), std::max(1.0f, max.y - min.y));
    ImGui::InvisibleButton("##split handle", size);
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();

    if (active && ImGui::IsMouseDragging(ImGuiMouseButton_Left, kMinimumDrag)) {
        // The zero threshold returns the full distance since the press; the default would give 0
        // for the first few points.
        const double dx = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0).x;
        // The first change is reported even at `dx` 0, as in a purely vertical drag; after that an
        // unmoved pointer calls nothing.
        if (!state.dragging || dx != state.lastDx) {
            state.dragging = true;
            state.lastDx = dx;
            if (onDrag) onDrag(dx);
        }
    } else if (state.dragging && !active) {
        state.dragging = false;
        state.lastDx = 0;
        if (onEnd) onEnd();
    }
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) && onToggle) onToggle();

    const bool strong = hovered || state.dragging;
    if (strong) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (hovered && !state.dragging && ImGui::GetCurrentContext()->HoveredIdTimer >= kSplitHandleTooltipDelay)
        ImGui::SetTooltip("%s", helpText(panelHidden));

    if (appeared) {
        state.strength.jump(strong ? 1 : 0);
    } else if (state.strength.target() != (strong ? 1 : 0)) {
        state.strength.animate(strong ? 1 : 0, Animation::tapSpring);
    }
    state.strength.step(kit.deltaTime());
    const double s = std::clamp(state.strength.value(), 0.0, 1.0);
    const double t = kFaint + (kStrong - kFaint) * s;
    const double lineWidth = 1 + s;
    const Theme& theme = kit.theme();
    const RGB colour = theme.ink.movedTowards(theme.bg, t);
    const float middle = (min.x + max.x) / 2;
    const float half = static_cast<float>(lineWidth / 2);
    ImGui::GetWindowDrawList()->AddRectFilled({middle - half, min.y}, {middle + half, max.y},
                                              toImColour(colour, ImGui::GetStyle().Alpha));
    splitHandleDrawn() = {t, lineWidth, hovered, state.dragging};
}

}  // namespace tessaron
