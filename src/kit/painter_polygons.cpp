// The Painter's polygons with linear gradients: ImGui fills or strokes the outline in one colour, then
// every vertex it made is recoloured by where it lies along the gradient's line.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "kit/cairo_painter.h"
#include "kit/colour.h"
#include "kit/painter.h"
#include "kit/painter_cairo.h"
#include "kit/painter_gradient.h"

namespace tessaron {
namespace {

// Recolours the vertices from `first` on, keeping each vertex's own share of alpha (the anti-aliased
// fringe's fade).
void shade(ImDrawList* list, int first, ImVec2 from, ImVec2 to,
           const std::vector<Painter::GradientStop>& stops, double opacity) {
    const ImVec2 axis{to.x - from.x, to.y - from.y};
    // The gradient's line as a vector and its length in points; the stops' distances are measured
    // along it, starting at `from`.
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    for (int i = first; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        // Projects the vertex onto the line. With `from` at (0, 0) and `to` at (10, 0), a vertex
        // at (4, 3) gives 4 × 10 / 10 = 4 points along. A line of no length has no direction, so
        // every vertex then takes the colour at 0.
        const float along =
            length > 0 ? ((v.pos.x - from.x) * axis.x + (v.pos.y - from.y) * axis.y) / length : 0;
        const RGBA c = gradientColour(stops, along);
        // The mesh was made in opaque white, so its alpha byte holds only the edge's coverage. Any
        // other starting colour would scale the gradient's opacity a second time.
        const float share = static_cast<float>((v.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
        v.col = toImColour(c.rgb, c.opacity * opacity * share);
    }
}

// Needs at least one point; both callers have turned shorter lists away by then.
std::pair<ImVec2, ImVec2> bounds(const std::vector<ImVec2>& points) {
    ImVec2 lo = points[0], hi = points[0];
    for (const ImVec2& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi};
}

}  // namespace

void Painter::fillPolygon(const std::vector<ImVec2>& points, ImVec2 from, ImVec2 to,
                          const std::vector<GradientStop>& stops, double opacity) {
    // Fewer than three points enclose no area, and gradientColour reads the first stop without
    // checking that there is one.
    if (points.size() < 3 || stops.empty()) return;
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list)) {
        painter_cairo::polygon(cr, points, true, true, 0, from, to, stops, opacity);
    } else if (m_list) {
        // Taken before ImGui adds its vertices, so that shade leaves earlier marks in the same
        // list alone.
        const int first = m_list->VtxBuffer.Size;
        // ImGui's convex fill: the points must go round a convex outline.
        m_list->AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), IM_COL32_WHITE);
        shade(m_list, first, from, to, stops, opacity);
    }
    const auto [lo, hi] = bounds(points);
    // Recorded whichever target was drawn on, as the bounding box in the first stop's colour; the
    // other stops are not kept.
    keep(Mark::Kind::rect, lo, hi, stops.front().colour.rgb, stops.front().colour.opacity * opacity);
}

void Painter::strokePolygon(const std::vector<ImVec2>& points, bool closed, float thickness, ImVec2 from,
                            ImVec2 to, const std::vector<GradientStop>& stops, double opacity) {
    if (points.size() < 2 || stops.empty()) return;
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list)) {
        painter_cairo::polygon(cr, points, false, closed, thickness, from, to, stops, opacity);
    } else if (m_list) {
        const int first = m_list->VtxBuffer.Size;
        m_list->AddPolyline(points.data(), static_cast<int>(points.size()), IM_COL32_WHITE,
                            closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
        shade(m_list, first, from, to, stops, opacity);
    }
    // The box runs through the points themselves; the line's thickness is recorded beside it.
    const auto [lo, hi] = bounds(points);
    keep(Mark::Kind::stroke, lo, hi, stops.front().colour.rgb, stops.front().colour.opacity * opacity, {},
         nullptr, thickness);
}

}  // namespace tessaron
