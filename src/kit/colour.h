// How the theme's colours become colours ImGui draws: opaque sRGB bytes, with an optional opacity.
#pragma once

#include <imgui.h>

#include "kit/theme.h"
#include "kit/values/clamp.h"

namespace tessaron {

// The colour as ImGui's packed RGBA, each component clamped to 0…1 and rounded to the nearest byte.
inline ImU32 toImColour(const RGB& colour, double opacity = 1) {
    auto byte = [](double v) { return static_cast<ImU32>(clamp01(v) * 255.0 + 0.5); };
    return IM_COL32(byte(colour.r), byte(colour.g), byte(colour.b), byte(opacity));
}
inline ImU32 toImColour(const RGBA& colour) { return toImColour(colour.rgb, colour.opacity); }

}  // namespace tessaron
