// The stage's shape and its rendering quality, as the settings store them (by raw name), and the
// geometry of shapes: the rectangle a shape takes inside an area, and the largest rectangle of an
// aspect that fits an area (the output display, the export sheet's previews, the library).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/core/json_fwd.h"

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

// An area or a rectangle in it: origin and size in any one unit (points or pixels). The axes' directions
// do not matter to the rules below, which only centre.
struct StageRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const StageRect&, const StageRect&) = default;
};

// A shape's aspect (width ÷ height): 16 ÷ 9, 4 ÷ 3, 1, 4 ÷ 5, 9 ÷ 16; none for `window`, which takes
// the shape of whatever area it gets.
std::optional<double> aspect(StageShape shape);

// The rectangle of `shape` centred in `area`, as large as fits: the area itself for `window` and for an
// area without a positive width and height.
StageRect rect(StageShape shape, const StageRect& area);

// The largest rectangle of aspect `aspect` (width ÷ height) centred in `area`; the area itself when the
// aspect is not above 0 (or not a number) or the area has no positive width and height.
StageRect aspectFit(double aspect, const StageRect& area);

}  // namespace tessaron
