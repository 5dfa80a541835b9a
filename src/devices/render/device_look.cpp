// The studio presets and the device's colour helpers.
#include "devices/render/device_look.h"

namespace tessaron {
namespace {

// Level and opacity run from 0 to 1, with opaque as the default.
RGBA grey(double level, double opacity = 1) { return {{level, level, level}, opacity}; }

}  // namespace

// Built on the first call and kept for the whole run, so callers may hold the reference. The panel
// is half-opaque white: blended over the 0.86 backdrop it comes to 0.93.
const DeviceStudio& DeviceStudio::lightStudio() {
    static const DeviceStudio studio{.dark = false,
                                     .backdrop = {0.86f, 0.855f, 0.84f},
                                     .shadow = 0.2f,
                                     .pool = 0,
                                     .title = grey(0.16),
                                     .body = grey(0.48),
                                     .faint = grey(0.6),
                                     .outline = grey(0.68),
                                     .outlineHover = grey(0.55),
                                     .panel = grey(1, 0.5),
                                     .chrome = Theme::paper()};
    return studio;
}

// Hovering brightens the outline here, from 0.3 to 0.45, where the light studio darkens it. Both
// move away from their backdrop.
const DeviceStudio& DeviceStudio::darkStudio() {
    static const DeviceStudio studio{.dark = true,
                                     .backdrop = {0.085f, 0.085f, 0.09f},
                                     .shadow = 0.62f,
                                     .pool = 0.035f,
                                     .title = grey(0.9),
                                     .body = grey(0.55),
                                     .faint = grey(0.4),
                                     .outline = grey(0.3),
                                     .outlineHover = grey(0.45),
                                     .panel = grey(1, 0.06),
                                     .chrome = Theme::graphite()};
    return studio;
}

// The values are only narrowed to float, neither clamped nor converted to linear light.
models3d::Float4 deviceColour(const RGB& colour) {
    return {static_cast<float>(colour.r), static_cast<float>(colour.g), static_cast<float>(colour.b), 1.0f};
}

// The fourth component is 0 without a key tone and 1 with one, so a black accent still differs
// from none. On a dark finish, a channel at 0.2 with a key tone of 0.8 goes to 0.5 and then to
// 0.55.
models3d::Float4 deviceAccent(const Theme& theme) {
    if (!theme.keyTone) return {0, 0, 0, 0};
    const RGB half = theme.bg.movedTowards(*theme.keyTone, 0.5);
    return deviceColour(half.movedTowards({1, 1, 1}, theme.isLight ? 0.04 : 0.1));
}

}  // namespace tessaron
