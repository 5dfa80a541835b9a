/*
 * Centres a rectangle of a wanted ratio, given directly or through a named shape, in an area by
 * comparing it with the area's own ratio, taking the limiting side whole and deriving the other
 * from it.
 */
#include "stage/stage_shape.h"

namespace tessaron {
namespace {

StageRect centred(double width, double height, const StageRect& area) {
    return {area.x + (area.width - width) / 2, area.y + (area.height - height) / 2, width, height};
}

}  // namespace

std::optional<double> aspect(StageShape shape) {
    switch (shape) {
        case StageShape::window:
            return std::nullopt;
        case StageShape::wide:
            return 16.0 / 9.0;
        case StageShape::classic:
            return 4.0 / 3.0;
        case StageShape::square:
            return 1.0;
        case StageShape::post:
            return 4.0 / 5.0;
        case StageShape::tall:
            return 9.0 / 16.0;
    }
    return std::nullopt;
}

StageRect rect(StageShape shape, const StageRect& area) {
    const std::optional<double> a = aspect(shape);
    if (!a || !(area.width > 0) || !(area.height > 0)) return area;
    // A square in 1600 × 900: 1 is below 1.78, so the height limits and the result is 900 × 900,
    // 350 in from the left.
    if (*a < area.width / area.height) return centred(*a * area.height, area.height, area);
    return centred(area.width, area.width / *a, area);
}

StageRect aspectFit(double aspect, const StageRect& area) {
    // The negated comparisons also catch NaN, which would slip past a test for zero or less.
    if (!(aspect > 0) || !(area.width > 0) || !(area.height > 0)) return area;
    if (area.width / area.height > aspect) return centred(area.height * aspect, area.height, area);
    return centred(area.width, area.width / aspect, area);
}

}  // namespace tessaron
