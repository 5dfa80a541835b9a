// The full meters at the top of the side panel: for each part of the sound a setting can follow (each
// `Pulse`, in order) a column of its dot, its name and a ring meter, then a vertical rule and the
// spectrum as a dot matrix.
// The beat's ring shows where the bar stands and which beat of it plays. Each drawn frame reads the kit's
// music of the moment. Also the pulses' descriptions, which the folded meters use too. Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <string>
#include <string_view>

#include "kit/ring_meter.h"
#include "kit/theme.h"
#include "model/layer_enums.h"
#include "stage/live_engine.h"

namespace tessaron {

struct SourcesView {
    static constexpr float kColumnWidth = 60;    // points
    static constexpr float kColumnSpacing = 20;  // points
    static constexpr float kRingSize = 44;       // points
    static constexpr float kGap = 16;            // points either side of the rule
    static constexpr float kRuleHeight = 96;     // points

    // "Kick and bass", "Vocals, keys, guitars", "Hats and sparkle", "Every strike", "Every beat of the
    // song, even in quiet parts".
    static std::string_view description(Pulse pulse);
    // The name, ": " and the description.
    static std::string label(Pulse pulse);

    // Where the bar stands at `beats`: its fraction 0…1 (0 for a position that is not finite) and the
    // beat of it, 0…3.
    struct BarPlace {
        double fraction = 0;
        int beat = 0;
    };
    static BarPlace barPlace(double beats);

    // The ring meter of `pulse` for `frame` in `theme` at host seconds `now`.
    static RingMeter ring(const LiveEngine::Frame& frame, Pulse pulse, const Theme& theme, double now);

    void show() const;
};

}  // namespace tessaron
