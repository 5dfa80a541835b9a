// The panels' horizontal slider: a row of round dots, 18 points high, lit from the left up to the value
// (0…1). It can also show what the music does to the setting: the value as the music moves it (`live`)
// and how far the music may move it (`reach`), drawn as a lane of dots ending in a ring the user drags.
// The value is set by pressing or dragging (snapping to the ends and the detent), reset with Alt-press
// (or Ctrl+Shift-press), nudged by horizontal scrolling or the arrow keys. Every change is only
// reported; the owner keeps the value. Main thread.
#pragma once

#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotSlider {
    static constexpr float kHeight = 18;  // points

    double value = 0;                             // shown as v = the value limited to 0…1 (NaN as 0)
    std::optional<double> live = std::nullopt;    // the value as the music moves it; none counts as 0
    std::optional<double> reach = std::nullopt;   // −1…1; none: no lane, ring or reach drag
    double push = 0;                              // the share of the row a reach of 1 spans
    std::optional<RGB> accent = std::nullopt;     // the theme's ink when none
    std::string label = {};                       // tooltip
    std::optional<double> detent = std::nullopt;  // a resting value, used when 0.001 < detent < 0.999
    std::function<void(double)> onChange = nullptr;
    std::function<void()> onReset = nullptr;        // none: an Alt-press is an ordinary press
    std::function<void(double)> onReach = nullptr;  // none: the ring cannot be dragged
    std::function<void(bool)> onDragging =
        nullptr;  // true when a press on the value begins, false when any ends

    // Draws the row at the cursor, `width` points wide, and handles its input. `id` names its state.
    void show(const char* id, float width) const;

    // The value text for accessibility: "13 percent" for 0.125.
    std::string valueText() const;
    // Accessibility adjustments: ±0.05, limited, unrounded, without a tap.
    void increment() const;
    void decrement() const;

    // 0 and 1, then the detent when it is used.
    std::vector<double> snapPoints() const;
    // One dot per 8 points, at least 4.
    static int dotCount(float width);
    // The value after nudging v by `delta`, in whole hundredths within 0…1, with whether it taps (an end
    // reached or a tenth crossed); none when it does not change.
    struct Nudged {
        double value;
        bool tap;
    };
    static std::optional<Nudged> nudged(double v, double delta);

    // What the row draws, in the order it draws it.
    struct Row {
        double value = 0;  // v (animated)
        double lens = 0;   // 0…1
        double live = 0;   // limited to 0…1
        std::optional<double> reach = std::nullopt;
        double push = 0;
        float hoverX = -1000;
        bool dragging = false;  // a press on the value
        bool ringHot = false;
        std::optional<double> mark = std::nullopt;  // the detent when used
        bool tickLit = false;
        double laneShown = 1;

        // Draws into a `width` × 18 box at `topLeft` with the theme's colours and `accent` (ink when none).
        void draw(Painter& painter, ImVec2 topLeft, float width, const Theme& theme,
                  const std::optional<RGB>& accent) const;
        // Centre x of the reach ring, points from the row's left.
        static float ringX(double v, double reach, double push, float width);
    };
};

}  // namespace tessaron
