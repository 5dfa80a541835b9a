// `unavailable`: a control that does not apply stays in place, dimmed, takes no clicks and no hovering,
// and says why in its help text. The dimming follows changes on the UI spring (0.22 s). Main thread,
// inside an ImGui window of a kit frame.
#pragma once

#include <functional>
#include <string>

namespace tessaron {

struct Unavailable {
    static constexpr double kDimmed = 0.35;  // the control's opacity while unavailable

    // The help text the modifier gives: `help` while unavailable, none otherwise.
    static std::string helpText(bool off, const std::string& help) { return off ? help : std::string(); }
    // The opacity the control heads for.
    static double opacity(bool off) { return off ? kDimmed : 1.0; }
    // The opacity control `id` (in the current ID scope) is drawn at now; 1 before it was first drawn.
    static double shownOpacity(const char* id);
};

// Draws `control` at the cursor, faded to its opacity while unavailable and taking no input then; while
// unavailable the pointer over it shows `help`. `id` names its state.
void unavailable(const char* id, bool off, const std::string& help, const std::function<void()>& control);

}  // namespace tessaron
