// The footer's three keys that hold the picture: Freeze, Blackout and Bypass. Held, a key acts while it
// is held; clicked, it stays on until clicked again. Each binds one flag of the model, which the renderer
// reads on every frame and which the keyboard, controllers and learned links switch too. Writing a flag
// pushes no undo step. Main thread, inside a kit frame.
#pragma once

#include <vector>

#include "kit/panel_keys.h"

namespace tessaron {

class AppModel;

struct HoldKeys {
    static constexpr float kSpacing = 8;  // points between the keys

    AppModel& model;

    // The three keys in order, each reading and writing its flag (only when the value differs).
    static std::vector<HoldKey> keys(AppModel& model);
    // Draws the row at the cursor.
    void show(const char* id) const;
};

}  // namespace tessaron
