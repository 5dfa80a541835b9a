// The panels' rotary control: a milled cap inside a ring of dots showing a value from 0 to 1, with a
// thin pointer on the cap. Dragging up or down anywhere on it turns it (160 points for the whole range,
// four times as far with Shift), snapping with a tap at 0, 1 and the detent and ticking at each ring dot;
// a horizontal scroll or the arrow keys nudge it in hundredths; Alt-press (or Ctrl+Shift-press) resets
// it. The ring also shows the value as the music moves it, and a pulse (`thump`) swells and tints the
// lit dots. Every change is only reported; the owner keeps the value. `Grip` is the small grip mark of
// three short lines. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct Knob {
    static constexpr float kMargin = 14;    // points the control is larger than the cap
    static constexpr double kTravel = 160;  // drag points from 0 to 1

    double value = 0;                             // shown as v = the value limited to 0…1 (NaN as 0)
    std::optional<double> live = std::nullopt;    // the value as the music moves it; none: not shown
    std::optional<RGB> accent = std::nullopt;     // the ring's live part (moved 20 % to bg); ink when none
    std::string label = {};                       // tooltip
    std::optional<double> detent = std::nullopt;  // a resting value, used when 0.001 < detent < 0.999
    float size = 22;                              // the cap's diameter, points
    std::function<void(double)> onChange = nullptr;
    std::function<void()> onReset = nullptr;         // none: an Alt-press is an ordinary press
    std::function<void(bool)> onDragging = nullptr;  // true when a press begins, false when it ends
    double thump = 0;                                // 0…1: swells the lit dots, tints them to thumpColour
    std::optional<RGB> thumpColour = std::nullopt;   // none: no tint

    // Draws the knob at the cursor, size + 14 points square, and handles its input. `id` names its state.
    void show(const char* id) const;

    // How the knob stands in one drawing: the animated value and cap, and focus.
    struct Look {
        double value = 0;      // v as drawn
        double pressed = 0;    // 0…1: the cap pressed in and the pointer moved 1 point down
        double lifted = 0;     // 0…1: the cap raised under the pointer
        bool focused = false;  // the focus ring shows
    };
    // Draws ring, focus ring, cap and pointer in the size + 14 square from `topLeft`, in the kit's theme.
    void draw(Painter& painter, ImVec2 topLeft, const Look& look) const;

    // 0 and 1, then the detent when it is used.
    std::vector<double> snapPoints() const;
    // The ring dot a value has reached: −1 at or below 0.0005, else floor((n − 1) x + 0.0001).
    int dotIndex(double x) const;
    // The value after nudging `current` by `delta`, in whole hundredths within 0…1, with whether it taps
    // (an end reached or a ring dot passed); none when it does not change.
    struct Nudged {
        double value;
        bool tap;
    };
    std::optional<Nudged> nudged(double delta, double current) const;

    // The value text for accessibility: "13 percent" for 0.125.
    std::string valueText() const;
    // Accessibility adjustments: ±0.05, limited, unrounded, without a tap.
    void increment() const;
    void decrement() const;

    // The knob's indicator: a capsule 2 points wide and size × 0.26 long, its middle size × 0.28 from
    // the centre, turned −135° at 0, 0° at 0.5 and +135° at 1 (clockwise from straight up).
    struct Pointer {
        double value = 0;
        float size = 22;
        RGB colour = {};

        // Degrees clockwise from straight up; the value limited to 0…1 (NaN as 0).
        static double angle(double value);
        void draw(Painter& painter, ImVec2 centre) const;
    };
};

// A grip mark: three bars 10 × 1 points, 3 points apart, in dim ink, centred in a 14-point square.
struct Grip {
    static constexpr float kSide = 14;

    void draw(Painter& painter, ImVec2 topLeft) const;
    void show() const;
};

}  // namespace tessaron
