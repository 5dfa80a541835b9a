// The outlines and strokes the controller sheet draws with, on top of the kit's Painter: rounded
// rectangles with circular corners, ellipses, arcs and dashed outlines, and the sheet's shadow radius.
// Main thread.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "kit/key_face.h"
#include "kit/painter.h"

namespace tessaron::sheet_shapes {

inline constexpr RGB white{1, 1, 1};
inline constexpr RGB black{0, 0, 0};

inline Painter::GradientStop stop(float at, const RGB& colour, double opacity = 1) {
    return {at, {colour, opacity}};
}
// One colour over a whole shape.
inline std::vector<Painter::GradientStop> flat(const RGB& colour, double opacity = 1) {
    return {stop(0, colour, opacity)};
}

// A kit shadow fades over about twice its radius; a drawn shadow of radius r has faded by r.
inline double blur(double radius) { return radius / 2; }

inline std::vector<ImVec2> roundedRect(ImVec2 min, ImVec2 max, float radius) {
    radius = std::clamp(radius, 0.0f, std::max(0.0f, std::min(max.x - min.x, max.y - min.y) / 2));
    return FaceShape{min, max, radius}.ring(0);
}

inline std::vector<ImVec2> ellipse(ImVec2 min, ImVec2 max, int segments = 48) {
    std::vector<ImVec2> points;
    const ImVec2 centre{(min.x + max.x) / 2, (min.y + max.y) / 2};
    const float rx = (max.x - min.x) / 2, ry = (max.y - min.y) / 2;
    for (int i = 0; i < segments; ++i) {
        const double a = 2 * std::numbers::pi * i / segments;
        points.push_back({centre.x + rx * static_cast<float>(std::cos(a)),
                          centre.y + ry * static_cast<float>(std::sin(a))});
    }
    return points;
}

// An arc of `radius` about `centre` from angle `from` to `to`, degrees clockwise from the positive x
// axis with y pointing down (270 is straight up).
inline std::vector<ImVec2> arc(ImVec2 centre, float radius, double from, double to) {
    std::vector<ImVec2> points;
    const int steps = std::max(2, static_cast<int>(std::ceil(std::abs(to - from) / 5)));
    for (int i = 0; i <= steps; ++i) {
        const double a = (from + (to - from) * i / steps) * std::numbers::pi / 180;
        points.push_back({centre.x + radius * static_cast<float>(std::cos(a)),
                          centre.y + radius * static_cast<float>(std::sin(a))});
    }
    return points;
}

// Dashes of `on` points and gaps of `off` along the closed outline, from its first point, 1 point wide.
inline void dashed(Painter& painter, const std::vector<ImVec2>& outline, const RGB& colour, float on = 4,
                   float off = 4) {
    float phase = 0;  // how far into the current dash-and-gap period
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const ImVec2 a = outline[i], b = outline[(i + 1) % outline.size()];
        const float length = std::hypot(b.x - a.x, b.y - a.y);
        float at = 0;
        while (at < length) {
            const bool drawing = phase < on;
            const float step = std::min(length - at, drawing ? on - phase : on + off - phase);
            if (drawing && step > 0) {
                const float t0 = at / length, t1 = (at + step) / length;
                painter.line({a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0},
                             {a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1}, colour, 1);
            }
            at += step;
            phase += step;
            if (phase >= on + off) phase -= on + off;
        }
    }
}

}  // namespace tessaron::sheet_shapes
