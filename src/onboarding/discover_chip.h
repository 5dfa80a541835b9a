// `DiscoverChip`: the header's count of features not yet looked at ("2 new") beside two twinkling dot
// stars; a click opens the Discover list under it. It hides in Live mode, in the mini player, on the
// expanded stage, while an update waits and when nothing is unseen; it grows in on arrival, twinkles once
// whenever the count drops or it shows again, and when the last feature is seen its star goes dark and
// the chip fades 0.5 s later. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <optional>

#include "kit/values/dot_icon.h"

namespace tessaron {

class AppModel;
class Discovery;
class Updater;

struct DiscoverChip {
    static constexpr double kArrival = 0.6;  // seconds until the arrival gives way to the twinkle
    static constexpr double kLeaving = 0.5;  // seconds the dark star stays before the chip fades
    static constexpr double kTint = 0.14;    // how far the hovered chip moves towards ink

    // The Discover the header's chip counts; main.cpp points it at the application's. None: no chip.
    static Discovery*& source();

    // The icons: the star picture first in the twinkle and the arrival; the leaving one ends dark.
    static const DotIcon& twinkleIcon();
    static const DotIcon& arrivalIcon();
    static const DotIcon& leavingIcon();

    Discovery* discovery = nullptr;    // none: nothing shows
    const Updater* updater = nullptr;  // none: no update waits

    // Draws the chip at the cursor, centred on a title row `rowHeight` points high; hidden, it takes no
    // room. `id` keys its state, which lives while the owner draws it each frame.
    void show(AppModel& model, float rowHeight, const char* id) const;

    // The chip as drawn in this frame, for tests.
    struct Shown {
        ImVec2 min, max;
        int shown = 0;  // the number displayed
        int pulse = 0;  // single plays of the icon so far
        bool arrived = false;
        bool leaving = false;
        bool visible = false;  // not fading out
        double hover = 0;      // 0…1
        const DotIcon* icon = nullptr;
    };
    static std::optional<Shown> shown(const char* id);
};

}  // namespace tessaron
