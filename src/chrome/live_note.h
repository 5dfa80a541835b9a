// `LiveNote`: the small note under the Panel/Live tray the first time Live mode comes on: what Live mode
// is for and how to get back. It shows while `AppModel.liveIntro` is set; "Got it", Return or a click
// outside it clear that for good. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>

#include "kit/theme.h"

namespace tessaron {

class AppModel;
struct FontFace;

// The frame the window's small notes share: a window of its own on the theme's bg, rounded, 16 points
// inside, hanging under an arrow whose tip points up at a control, kept 8 points inside the window.
struct NoteFrame {
    static constexpr float kPadding = 16;  // points inside the note
    static constexpr float kArrow = 8;     // points from the arrow's tip to the note's top

    struct Result {
        ImVec2 min, max;              // the note's rectangle
        bool clickedOutside = false;  // a left click landed outside it in this frame
    };
    // Draws the note `name` with its arrow's tip at `tip`, `width` points wide, centred under the tip as
    // far as the window allows; `body` draws the inside at the cursor, given the inner width, and returns
    // how tall it is. The owner calls it each frame the note is to show.
    // A rectangle the note keeps clear of, moving left of it (or below it) rather than over it.
    struct Clear {
        ImVec2 min, max;
    };
    static Result present(const char* name, ImVec2 tip, float width, const std::function<float(float)>& body,
                          std::optional<Clear> clear = std::nullopt);
    // Draws `text` wrapped at `width` from `at` in `face`, and gives its height.
    static float wrapped(const FontFace& face, ImVec2 at, const std::string& text, float width,
                         const RGB& colour);
};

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
