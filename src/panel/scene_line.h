// The line under the panel's meters that tells which scene of the shelf in use the look is in or is
// about to switch to: the scene's number on a small key, "Scene " and the number, the layer the panel
// shows (when the stack has more than the base layer), and the scene's state. While a scene is armed
// for a coming beat, a bar fills the key over the wait. The line has no controls and no state of its
// own. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tessaron {

class AppModel;

struct SceneLine {
    static constexpr float kKey = 24;             // points: the number key's square
    static constexpr float kKeyRadius = 6;        // points
    static constexpr double kWaitOpacity = 0.14;  // of the wait bar, in ink
    static constexpr double kFaint = 0.66;        // how far dimmed texts move towards bg

    // What the line shows for the model at beat position `beats`.
    struct Shown {
        std::int64_t slot = 0;  // the scene's slot, from 0; the line reads slot + 1
        std::string layer;      // "on layer 1", "on layer 3", "on the mix"; empty when not shown
        std::string status;     // "Comes in on the beat", "Coming in" or "Your changes go into it"
        bool armed = false;     // the key is up
        bool saving = false;    // the status is in full ink
        double wait = 0;        // 0…1: how far the bar fills the key
    };
    // None when no scene is armed and the shelf in use has no current slot: the line is empty.
    static std::optional<Shown> shown(const AppModel& model, double beats);
    // The share of the wait from `from` to `until` (beats) passed at `beats`, within 0…1; a span of 0 or
    // less counts as 0.001 beat.
    static double waitProgress(double beats, double from, double until);

    // Draws the line at the cursor across the width available; nothing when it is empty.
    void show(const AppModel& model) const;
    // Draws `line` at the cursor across the width available, height() high, as show() would.
    void draw(const Shown& line) const;
    // Points the line takes.
    static float height();
};

}  // namespace tessaron
