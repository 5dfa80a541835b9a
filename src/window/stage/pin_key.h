// Two small views beside the scene keys: `PinKey`, which pins the current scene at the playhead while a
// song plays (dimmed and disabled otherwise, its help saying what is missing), and `UndoCountdown`, six
// dots that go out one by one from the right over a notice's life. Main thread, inside a kit frame.
#pragma once

#include <string>

#include "kit/theme.h"

namespace tessaron {

class AppModel;

struct PinKey {
    // Whether a click pins: a song plays and the current shelf has a current scene.
    static bool enabled(const AppModel& model);
    static std::string helpText(const AppModel& model);
    static double opacity(bool enabled) { return enabled ? 1.0 : 0.4; }
    // Draws the key at the cursor; a click, while enabled, pins the current scene at the playhead.
    static void show(AppModel& model);
};

struct UndoCountdown {
    static constexpr int kDots = 6;
    static constexpr float kPitch = 2.5f;  // points between dot centres
    static constexpr float kDot = 2.4f;    // points across

    double since = 0;  // seconds on the reference clock: when the notice came
    double life = 6;   // seconds, > 0

    // How many dots are lit at `now` (reference seconds): ⌈left ÷ life × 6⌉, at most 6.
    int lit(double now) const;
    // Draws the row at the cursor for the present moment.
    void show() const;
    static float width() { return (kDots - 1) * kPitch + kDot; }
};

}  // namespace tessaron
