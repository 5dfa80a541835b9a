// The small choices the central model keeps that belong to no engine: the settings pane on show and the
// mini player's content size (the mini player's layout, face and key and the open tab of an effect card,
// which the kit and the devices read too, are in model/view_choices.h; the automatic picture change,
// which the export replays, is in model/clip_settings.h).
// Each is stored by raw name; a name that matches no case gives the caller's fixed fallback.
#pragma once

#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "model/clip_settings.h"
#include "model/view_choices.h"
#include "platform/core/json_fwd.h"
#include "stage/stage_shape.h"

namespace tessaron {

// The settings panes.
enum class SettingsSection {
    general,
    stage,
    pictures,
    listening,
    video,
    mini,
    controllers,
    displays,
    shortcuts,
    updates
};

// The mini player's content size in points at scale 1 for a layout and the stage's shape: with h the
// height of a 324-point-high stage of the shape's aspect (rounded) plus 22, portrait is 360 × (h + 188),
// landscape 678 × (h + 14), stage 360 × (h + 30) and player 360 × 192.
inline std::pair<double, double> contentSize(MiniLayout layout, StageShape shape) {
    double aspect = 16.0 / 9.0;  // window and wide
    switch (shape) {
        case StageShape::classic:
            aspect = 4.0 / 3.0;
            break;
        case StageShape::square:
            aspect = 1.0;
            break;
        case StageShape::post:
            aspect = 4.0 / 5.0;
            break;
        case StageShape::tall:
            aspect = 9.0 / 16.0;
            break;
        case StageShape::window:
        case StageShape::wide:
            break;
    }
    const double h = std::round(324.0 / aspect) + 22.0;
    switch (layout) {
        case MiniLayout::landscape:
            return {678.0, h + 14.0};
        case MiniLayout::stage:
            return {360.0, h + 30.0};
        case MiniLayout::player:
            return {360.0, 192.0};
        case MiniLayout::portrait:
            break;
    }
    return {360.0, h + 188.0};
}

template <>
struct JsonEnum<SettingsSection> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 10> names{"general",   "stage",  "pictures",    "listening",
                                                            "video",     "mini",   "controllers", "displays",
                                                            "shortcuts", "updates"};
};

}  // namespace tessaron
