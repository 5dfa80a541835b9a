// `WindowDragArea`: the full window's bare background, which moves the window like a title bar. A press
// on the column's background (outside the stage, on no control) moves the window with the pointer until
// the button is let go; a double click near the top does what the desktop does on a title bar's double
// click: minimise, nothing, or maximise and restore. The window manager's own frame stays. Main thread;
// the view inside an ImGui frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tessaron {

struct WindowDragArea {
    static constexpr double kTopBand = 96;  // points from the content's top where a double click acts

    enum class Action { none, drag, minimise, toggleMaximised };

    // What a press does: a double click (count 2) within 96 points of the top minimises for the
    // desktop's "minimize", does nothing for "none" and toggles maximised for anything else or no
    // setting; lower down it does nothing (and drags nothing). Any other count drags the window.
    static Action decide(int clickCount, double fromTop, const std::optional<std::string>& doubleClickAction);

    // What the area asks of the window.
    struct Window {
        std::function<void()> moveWithPointer;  // follow the pointer until the button is let go
        std::function<void()> minimise;
        std::function<void()> toggleMaximised;
        // The desktop's setting for a double click on a title bar ("toggle-maximize", "minimize",
        // "none", …); none when unknown.
        std::function<std::optional<std::string>()> doubleClickAction;
    };

    // Call at the end of the window whose bare background is the area, after all its items: a press
    // of the left button on that window where no item is hovered or active acts by decide(). `top` is
    // the y of the content's top edge, screen points. Answers what it did.
    static Action handle(const Window& window, float top);
    // Acts on `action` through `window`.
    static void perform(Action action, const Window& window);
};

}  // namespace tessaron
