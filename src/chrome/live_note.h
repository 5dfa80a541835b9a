// `LiveNote`: the small note under the Panel/Live tray the first time Live mode comes on: what Live mode
// is for and how to get back. It shows while `AppModel.liveIntro` is set; "Got it", Return or a click
// outside it clear that for good. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>

namespace tessaron {

class AppModel;

struct LiveNote {
    static constexpr float kWidth = 260;  // points
    static constexpr float kArrow = 8;    // points from the tray's bottom edge to the note's top

    // Draws the note in a window of its own under the tray whose rectangle is `trayMin`…`trayMax`, its
    // arrow pointing at three quarters of the tray's width, and handles its dismissal. The owner calls
    // it each frame the note is to show.
    static void present(AppModel& model, ImVec2 trayMin, ImVec2 trayMax);
    // Dismisses it: `liveIntro` false, told to observers only when it was true.
    static void dismiss(AppModel& model);

    // The note's rectangle when it was drawn in this frame, for tests and the owner's hit tests.
    struct Shown {
        ImVec2 min, max;
        ImVec2 button;  // the centre of "Got it"
        ImVec2 arrowTip;
    };
    static std::optional<Shown> shown();
};

}  // namespace tessaron
