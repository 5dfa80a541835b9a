// Two small round lamps that show how strongly one part of the sound moves right now: `LivePulseDot`
// (the playlist, the header, the mini player) in the pulse's own source colour, and `CardLiveDot` (an
// effect card's header) in the theme's live colour. Each drawn frame reads the level from the kit's music
// of the moment, the live engine's frame that the stage draws too (the model reuses one frame within
// 4 ms, so many dots cost one engine step). Both are 6 × 6 points. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include "kit/theme.h"
#include "model/layer_enums.h"
#include "model/live_frame.h"

namespace tessaron {

class Painter;

// The frame's level for `pulse` (its entry of `pulses`; 0 when the frame has none).
double pulseLevel(const LiveFrame& frame, Pulse pulse);

struct LivePulseDot {
    static constexpr float kSize = 6;  // points

    Pulse pulse = Pulse::low;

    // Draws the dot with its top-left corner at `topLeft`, lit by `frame`, in `theme`.
    void draw(Painter& painter, ImVec2 topLeft, const LiveFrame& frame, const Theme& theme) const;
    void show() const;
};

struct CardLiveDot {
    static constexpr float kSize = 6;  // points

    Pulse pulse = Pulse::low;

    // The live colour moved towards bg by (1 − level) × 0.65, that share held to 0…1: 65 % at silence,
    // none at a level of 1 or more.
    static RGB colour(const Theme& theme, double level);
    void show() const;
};

}  // namespace tessaron
