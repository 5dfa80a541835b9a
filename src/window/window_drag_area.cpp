/*
 * Turns a left press on the window's bare background into a drag or a title-bar action. handle()
 * reads the press from ImGui, decide() picks the action from plain values, and perform() runs the
 * matching callback if one is set.
 */
#include "window/window_drag_area.h"

#include <imgui.h>

namespace tessaron {

WindowDragArea::Action WindowDragArea::decide(int clickCount, double fromTop,
                                              const std::optional<std::string>& doubleClickAction) {
    if (clickCount != 2) return Action::drag;
    // The negated comparison also sends a NaN height here. The edge itself belongs to the band: 96
    // acts, 96.5 does not.
    if (!(fromTop <= kTopBand)) return Action::none;
    if (doubleClickAction == "minimize") return Action::minimise;
    if (doubleClickAction == "none") return Action::none;
    return Action::toggleMaximised;
}

WindowDragArea::Action WindowDragArea::handle(const Window& window, float top) {
    const int count = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
    // ImGui reports a count above zero just in the frame the button goes down, so a held button
    // does not act again.
    if (count <= 0) return Action::none;
    // The bare background only: the window under the pointer is this one (not a child, a popup or a
    // window over it) and no control takes the press.
    if (!ImGui::IsWindowHovered() || ImGui::IsAnyItemHovered() || ImGui::IsAnyItemActive())
        return Action::none;
    const double fromTop = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left].y - top;
    const Action action =
        decide(count, fromTop, window.doubleClickAction ? window.doubleClickAction() : std::nullopt);
    perform(action, window);
    // This is the action decided, even where its callback is empty and nothing ran.
    return action;
}

void WindowDragArea::perform(Action action, const Window& window) {
    switch (action) {
        case Action::drag:
            if (window.moveWithPointer) window.moveWithPointer();
            break;
        case Action::minimise:
            if (window.minimise) window.minimise();
            break;
        case Action::toggleMaximised:
            if (window.toggleMaximised) window.toggleMaximised();
            break;
        case Action::none:
            break;
    }
}

}  // namespace tessaron
