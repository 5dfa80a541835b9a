// How a scene pad of the drawn controller is to look: whether its scene slot is empty, and how far the
// wait of a scene armed to come in on the beat has gone.
#pragma once

namespace tessaron {

struct PadLook {
    bool empty = false;  // the pad's scene slot holds no scene
    double fill = 0;     // 0…1: how far the armed scene's wait has gone
    friend bool operator==(const PadLook&, const PadLook&) = default;
};

}  // namespace tessaron
