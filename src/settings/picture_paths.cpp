#include "settings/picture_paths.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

namespace {

float side(ImVec2 a, ImVec2 b, ImVec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

}  // namespace

std::vector<ImVec2> leftOfLine(const std::vector<ImVec2>& points, ImVec2 a, ImVec2 b) {
    // One pass of Sutherland and Hodgman's clipping, against one edge. With y pointing down, a positive
    // cross product is a clockwise turn on screen, so the kept side is where it is not positive.
    std::vector<ImVec2> out;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ImVec2 p = points[i], q = points[(i + 1) % n];
        const float sp = side(a, b, p), sq = side(a, b, q);
        if (sp <= 0) out.push_back(p);
        if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
            const float t = sp / (sp - sq);
            out.push_back({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t});
        }
    }
    return out;
}

void strokeDashed(ImDrawList* list, const std::vector<ImVec2>& points, float on, float off, ImU32 colour,
                  float thickness) {
    if (!list || points.size() < 2 || on <= 0 || off < 0) return;
    const float period = on + off;
    float travelled = 0;  // along the outline, points
    std::vector<ImVec2> dash;
    const auto flush = [&] {
        if (dash.size() >= 2)
            list->AddPolyline(dash.data(), static_cast<int>(dash.size()), colour, 0, thickness);
        dash.clear();
    };
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ImVec2 p = points[i], q = points[(i + 1) % n];
        const float length = std::hypot(q.x - p.x, q.y - p.y);
        if (length <= 0) continue;
        // Walks this edge from phase boundary to phase boundary.
        float done = 0;
        while (done < length) {
            const float phase = std::fmod(travelled, period);
            const bool drawing = phase < on;
            const float step = std::max(std::min(length - done, (drawing ? on : period) - phase), 1e-4f);
            const auto at = [&](float d) {
                return ImVec2{p.x + (q.x - p.x) * d / length, p.y + (q.y - p.y) * d / length};
            };
            if (drawing) {
                if (dash.empty()) dash.push_back(at(done));
                dash.push_back(at(done + step));
                if (phase + step >= on) flush();
            }
            done += step;
            travelled += step;
        }
    }
    flush();
}

}  // namespace tessaron
