// `SplitHandle`: the thin divider between the stage and the side panel. Dragging it sideways hands the
// drag's distance to the root view, which widens or narrows the panel (and brings a hidden panel back
// when dragged far enough left); a double click hides or shows the panel. It holds no width itself:
// `PanelWidthDrag` is the root view's side of the drag, measuring every change of one drag from the
// width at its start. Main thread; the view inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>

namespace tessaron {

// The panel width's drag, as the root view keeps it.
struct PanelWidthDrag {
    static constexpr double kRevealDistance = 24;  // points left (strictly more) that show a hidden panel

    std::optional<double> widthFrom;  // the width at the drag's first change; none between drags

    struct Step {
        double width = 0;        // to store as the panel's width
        bool showPanel = false;  // the hidden panel comes back
    };
    // A change of the drag to `dx` points (positive to the right), in a layout whose panel shows
    // `shown` points and may show up to `limit`. The start is taken once per drag: 480 for a hidden
    // panel, else `shown`. The width is start − dx, at least 480 and then at most `limit`.
    Step changed(double dx, bool panelHidden, double shown, double limit);
    // The drag ended.
    void ended() { widthFrom.reset(); }
};

struct SplitHandle {
    static constexpr float kWidth = 9;       // points, the whole of it takes the pointer
    static constexpr double kFaint = 0.84;   // ink towards bg, at rest
    static constexpr double kStrong = 0.38;  // while hovered or dragged
    // What assistive tools would call the handle (ImGui 1.86 has no accessibility to hand it to).
    static const char* accessibilityLabel() { return "Panel divider"; }

    bool panelHidden = false;
    std::function<void(double dx)> onDrag;  // the drag's horizontal distance, points
    std::function<void()> onEnd;
    std::function<void()> onToggle;  // a double click

    // The tooltip for the panel's state; both name the key of the menu's Hide/Show Panel.
    static const char* helpText(bool panelHidden);

    // Draws the handle over `min`…`max` (9 points wide, the row's height) with its pointer handling:
    // the left-right resize cursor while hovered or dragged, the drag (from 1 point on), the double
    // click and the help after the pointer rests on it.
    void show(ImVec2 min, ImVec2 max) const;

    // What the last frame drew, for tests.
    struct Drawn {
        double t = kFaint;     // the line's mix of ink towards bg
        double lineWidth = 1;  // points
        bool hovering = false;
        bool dragging = false;
    };
    static Drawn lastDrawn();
};

}  // namespace tessaron
