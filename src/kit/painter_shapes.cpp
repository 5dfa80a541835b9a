// The Painter's soft and stroked shapes. ImGui has no gradients but per-vertex colours, so a radial
// gradient is a fan of rays from its centre, each cut where it leaves the disc, with a vertex at every
// stop and a one-point fringe fading to clear at the edge. Round caps and joins are discs on the ends and
// corners of the line.
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/cairo_painter.h"
#include "kit/colour.h"
#include "kit/disc_sprites.h"
#include "kit/painter.h"
#include "kit/painter_cairo.h"
#include "kit/painter_gradient.h"

namespace tessaron {

namespace {

constexpr float kFringe = 0.5f;  // points each side of a disc's edge over which it fades out

float distance(ImVec2 a, ImVec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void Painter::radial(ImVec2 centre, float radius, ImVec2 focus, const std::vector<GradientStop>& stops,
                     double opacity) {
    if (stops.empty()) return;
    opacity = faded(opacity);
    keep(Mark::Kind::circle, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius},
         stops.front().colour.rgb, opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list)) {
        painter_cairo::radial(cr, centre, radius, focus, stops, opacity);
        return;
    }
    if (!m_list || !(radius > 0) || !(opacity > 0)) return;
    // The focus is kept inside the disc, so every ray meets the edge once.
    const ImVec2 off{focus.x - centre.x, focus.y - centre.y};
    const float offLength = std::hypot(off.x, off.y);
    if (offLength > radius * 0.95f) {
        const float k = radius * 0.95f / offLength;
        focus = {centre.x + off.x * k, centre.y + off.y * k};
    }
    const ImVec2 f{focus.x - centre.x, focus.y - centre.y};
    const int rays = std::clamp(static_cast<int>(radius * 2.5f), 16, 96);
    const int rings = static_cast<int>(stops.size()) + 2;  // the stops, the edge, the fringe
    const ImVec2 uv = m_list->_Data->TexUvWhitePixel;
    auto packed = [&](const RGBA& c, double fade = 1) {
        return toImColour(c.rgb, c.opacity * opacity * fade);
    };

    m_list->PrimReserve(rays * (3 + (rings - 1) * 6), 1 + rays * rings);
    const auto base = static_cast<ImDrawIdx>(m_list->_VtxCurrentIdx);
    m_list->PrimWriteVtx(focus, uv, packed(gradientColour(stops, 0)));
    for (int i = 0; i < rays; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(rays);
        const ImVec2 u{std::cos(a), std::sin(a)};
        // Where the ray from the focus leaves the disc: |f + u d| = radius.
        const float b = u.x * f.x + u.y * f.y;
        const float reach = -b + std::sqrt(std::max(b * b - (f.x * f.x + f.y * f.y - radius * radius), 0.0f));
        const float edge = std::max(reach - kFringe, 0.0f);
        for (const GradientStop& stop : stops) {
            const float d = std::clamp(stop.at, 0.0f, edge);
            m_list->PrimWriteVtx({focus.x + u.x * d, focus.y + u.y * d}, uv,
                                 packed(gradientColour(stops, d)));
        }
        m_list->PrimWriteVtx({focus.x + u.x * edge, focus.y + u.y * edge}, uv,
                             packed(gradientColour(stops, edge)));
        const float out = reach + kFringe;
        m_list->PrimWriteVtx({focus.x + u.x * out, focus.y + u.y * out}, uv,
                             packed(gradientColour(stops, out), 0));
    }
    auto at = [&](int ray, int ring) {
        return static_cast<ImDrawIdx>(base + 1 + (ray % rays) * rings + ring);
    };
    for (int i = 0; i < rays; ++i) {
        m_list->PrimWriteIdx(base);
        m_list->PrimWriteIdx(at(i, 0));
        m_list->PrimWriteIdx(at(i + 1, 0));
        for (int r = 0; r + 1 < rings; ++r) {
            m_list->PrimWriteIdx(at(i, r));
            m_list->PrimWriteIdx(at(i + 1, r));
            m_list->PrimWriteIdx(at(i + 1, r + 1));
            m_list->PrimWriteIdx(at(i, r));
            m_list->PrimWriteIdx(at(i + 1, r + 1));
            m_list->PrimWriteIdx(at(i, r + 1));
        }
    }
}

void Painter::softCircle(ImVec2 centre, float radius, float blur, const RGB& colour, double opacity) {
    opacity = faded(opacity);
    blur = std::max(blur, 0.0f);
    // A smooth step from solid to clear across radius ± blur, sampled at a few distances.
    std::vector<GradientStop> stops;
    constexpr int kSteps = 8;
    const float from = radius - blur, span = 2 * blur;
    for (int k = 0; k <= kSteps; ++k) {
        const float s = static_cast<float>(k) / kSteps;
        const float d = from + span * s;
        if (d < 0) continue;
        const double fade = 1 - s * s * (3 - 2 * s);
        stops.push_back({d, {colour, fade}});
    }
    if (stops.empty()) stops.push_back({0, {colour, 0}});
    std::vector<Mark>* marks = m_marks;
    m_marks = nullptr;  // recorded as the plain disc, below
    m_fading = false;   // already faded
    radial(centre, radius + blur + kFringe, centre, stops, opacity);
    m_fading = true;
    m_marks = marks;
    keep(Mark::Kind::circle, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius},
         colour, opacity);
}

void Painter::polyline(const std::vector<ImVec2>& points, const RGB& colour, float thickness, double opacity,
                       double upTo) {
    if (points.empty() || !(upTo > 0)) return;
    opacity = faded(opacity);
    float length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) length += distance(points[i - 1], points[i]);
    // The part drawn: whole segments, then the piece of the one where the share ends.
    float left = length * static_cast<float>(std::min(upTo, 1.0));
    std::vector<ImVec2> drawn{points.front()};
    for (std::size_t i = 1; i < points.size() && left > 0; ++i) {
        const float d = distance(points[i - 1], points[i]);
        if (d <= left) {
            drawn.push_back(points[i]);
            left -= d;
        } else {
            const float t = left / d;
            drawn.push_back({points[i - 1].x + (points[i].x - points[i - 1].x) * t,
                             points[i - 1].y + (points[i].y - points[i - 1].y) * t});
            left = 0;
        }
    }
    ImVec2 lo = drawn.front(), hi = drawn.front();
    for (const ImVec2& p : drawn) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const float half = thickness / 2;
    keep(Mark::Kind::stroke, {lo.x - half, lo.y - half}, {hi.x + half, hi.y + half}, colour, opacity, {},
         nullptr, thickness);
    if (_cairo* cr = CairoPainter::targetOf(m_list)) {
        painter_cairo::polyline(cr, drawn, colour, thickness, opacity);
        return;
    }
    if (!m_list || !(opacity > 0)) return;
    const ImU32 packed = toImColour(colour, opacity);
    if (drawn.size() >= 2)
        m_list->AddPolyline(drawn.data(), static_cast<int>(drawn.size()), packed, ImDrawFlags_None,
                            thickness);
    for (const ImVec2& p : drawn)
        if (!disc_sprites::add(m_list, p, half, packed)) m_list->AddCircleFilled(p, half, packed, 12);
}

void Painter::outline(ImVec2 min, ImVec2 max, const RGB& colour, float thickness, double opacity,
                      float rounding) {
    opacity = faded(opacity);
    keep(Mark::Kind::stroke, min, max, colour, opacity, {}, nullptr, thickness);
    if (_cairo* cr = CairoPainter::targetOf(m_list)) {
        painter_cairo::outline(cr, min, max, colour, thickness, opacity, rounding);
        return;
    }
    if (!m_list || !(opacity > 0) || !(thickness > 0)) return;
    const float half = thickness / 2;
    const ImU32 packed = toImColour(colour, opacity);
    const float w = max.x - min.x, h = max.y - min.y;
    if (std::fabs(w - h) < 1e-3f && rounding >= w / 2 - 1e-3f) {
        m_list->AddCircle({min.x + w / 2, min.y + h / 2}, w / 2 - half, packed, 0, thickness);
        return;
    }
    m_list->AddRect({min.x + half, min.y + half}, {max.x - half, max.y - half}, packed,
                    std::max(rounding - half, 0.0f), ImDrawFlags_None, thickness);
}

}  // namespace tessaron
