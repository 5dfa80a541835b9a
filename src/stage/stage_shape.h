// The stage's shape and its rendering quality, as the settings store them (by raw name). The shapes'
// geometry belongs with the output display and the stage renderer.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/json.h"

namespace tessaron {

// The stage's shape: the window's own shape, or a fixed aspect ratio.
enum class StageShape { window, wide, classic, square, post, tall };

// The stage's rendering quality.
enum class StageQuality { full, lighter };

template <>
struct JsonEnum<StageShape> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 6> names{"window", "wide", "classic",
                                                           "square", "post", "tall"};
};

template <>
struct JsonEnum<StageQuality> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 2> names{"full", "lighter"};
};

}  // namespace tessaron
