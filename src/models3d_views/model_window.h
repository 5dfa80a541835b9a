// What the 3D views (the controller model view, the device view) ask of the window they draw in: the
// frame rate each view drawn this frame wants, the cursors their gestures show (and the busy cursor while
// a device picture renders), and whether the window can be seen. main.cpp fills the hooks, tells the stage's
// pace, and after each frame runs the window at settle(): the larger of the stage's pace and the fastest rate
// a 3D view asked. Main thread only.
#pragma once

#include <functional>

namespace tessaron {

enum class WindowCursor;

class ModelWindow {
public:
    struct Hooks {
        std::function<void(WindowCursor)> pushCursor;  // onto the window's cursor stack
        std::function<void()> popCursor;               // the top of the stack
        std::function<bool()> isVisible;               // shown and not minimised; none: visible
    };
    static Hooks& hooks();

    static void pushCursor(WindowCursor cursor);
    static void popCursor();
    static bool visible();

    // A 3D view drawn this frame wants `framesPerSecond` (nothing asked while it is paused).
    static void ask(int framesPerSecond);
    // The stage's own pace, as it last told it (60 until it does).
    static void setStagePace(int framesPerSecond);
    static int stagePace();
    // The fastest rate asked since the last settle(); 0 when no 3D view asked.
    static int fastestAsked();
    // The rate for the window from now on: the larger of the stage's pace and the fastest asked. Forgets
    // the asks, which each frame's views make anew.
    static int settle();
};

}  // namespace tessaron
