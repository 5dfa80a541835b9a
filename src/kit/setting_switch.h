// The on/off switch of settings rows and cards: a small hardware slider, a sunk capsule track with a
// raised knob that rests at its left end when off and at its right end when on, and a lit dot in ink
// to the knob's left while on. The switch never changes what it shows: a click gives a generic tap and
// asks the owner for the opposite state through `action`; the owner hands the new state back on the
// next frame, and the knob slides and the dot fades on the tap spring. Main thread, inside an ImGui
// frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>
#include <string_view>

namespace tessaron {

struct SettingSwitch {
    inline static const ImVec2 kSize{38, 20};  // points: the track, and the area that takes clicks
    inline static const ImVec2 kKnob{18, 14};  // points
    static constexpr float kKnobInset = 3;     // points from the track's ends
    static constexpr float kDot = 4;           // points: the lit dot's diameter
    static constexpr float kDotInset = 8;      // points from the track's leading edge

    bool on = false;
    std::string label = {};                      // for accessibility
    std::string help = {};                       // tooltip, when given
    std::function<void(bool)> action = nullptr;  // called with !on

    // Draws it at the cursor, kSize large, and acts on a click.
    void show(const char* id) const;

    // Where switch `id` (in the current ID scope) stands now, for tests: 0 off … 1 on, as the knob
    // slides.
    static double position(const char* id);

    std::string_view accessibilityLabel() const { return label; }
    std::string_view accessibilityValue() const { return on ? "On" : "Off"; }
};

}  // namespace tessaron
