// `TempoDial`: the header's small knob of the tempo, sweeping 60 to 200 BPM, with a detent at the tempo
// heard and a glow (`thump`) on every beat of the music and every tap. Turning it sets whole BPM;
// Alt-dragging it (or Ctrl+Shift-dragging) goes back to the tempo heard. Main thread, inside an ImGui
// frame.
#pragma once

#include <optional>

#include "kit/knob.h"
#include "stage/live_engine.h"

namespace tessaron {

class AppModel;
struct Theme;

struct TempoDial {
    static constexpr double kLowest = 60;  // BPM at the knob's 0
    static constexpr double kRange = 140;  // BPM from 0 to 1
    static constexpr float kSize = 22;     // the cap's diameter, points
    static constexpr double kDecay = 7;    // per second: the glow's fall, e^(−7 t)

    double bpm = 0;  // the tempo shown

    // The knob's value for a tempo, (bpm − 60) / 140, passed on unlimited.
    static double value(double bpm);
    // The whole tempo a knob value sets: 60 + 140 v rounded half away from zero.
    static double tempo(double value);
    // How strongly the dial glows at `now` (seconds since the reference date): the larger of the beat
    // pulse e^(−7 × beatAge) while `frame` plays and the tap flash e^(−7 × (now − lastTap)) (1 for a tap
    // in the future; 0 with no tap); 0 with Reduce Motion.
    static double thump(const LiveEngine::Frame& frame, std::optional<double> lastTap, double now,
                        bool reduceMotion);
    // The glow's colour: the theme's fifth source colour (wrapping round a shorter list), its live colour
    // when it has none.
    static RGB thumpColour(const Theme& theme);

    // The knob the dial is at `now`, acting on `model`, in the kit's theme and Reduce Motion.
    Knob knob(AppModel& model, double now) const;

    // Draws the dial at the cursor, asking the model for the frame of this moment. `id` names its state.
    void show(AppModel& model, const char* id) const;
};

}  // namespace tessaron
