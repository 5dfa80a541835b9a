// The song's volume as a small knob in the footer: dragging it up or down sets the song player's volume.
// Main thread, inside a kit frame.
#pragma once

#include "kit/knob.h"

namespace tessaron {

class AppModel;

struct VolumeChip {
    static constexpr float kSize = 22;  // the knob's cap, points

    AppModel& model;

    // The knob over the song player's volume (0 without a player).
    static Knob knob(AppModel& model);
    void show(const char* id) const { knob(model).show(id); }
};

}  // namespace tessaron
