// `UpdateBadge`: the chip "Update available" beside the application's name while an update waits to
// install on quit. A click shows that update's release notes in the What's New sheet; it never installs
// anything. It draws 8 points taller than it claims, so the title row keeps its height. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include "kit/values/dot_icon.h"

namespace tessaron {

class AppModel;
class Updater;

struct UpdateBadge {
    static constexpr double kTint = 0.14;  // how far the hovered chip moves towards ink

    const Updater* updater = nullptr;  // none: nothing waits

    // The arrow dropping into a tray, three frames, made once.
    static const DotIcon& icon();

    // Draws the badge at the cursor, centred on a title row `rowHeight` points high; with no update
    // waiting it takes no room. `id` keys the badge's place, whose state (the hover and how many times
    // the badge appeared) lives while the owner draws it each frame.
    void show(AppModel& model, float rowHeight, const char* id) const;

    // The chip as drawn in this frame, for tests.
    struct Shown {
        ImVec2 min, max;   // as drawn
        double hover = 0;  // 0…1 on the hover spring
        int arrived = 0;
    };
    static std::optional<Shown> shown(const char* id);
};

}  // namespace tessaron
