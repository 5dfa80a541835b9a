/*
 * Sends a mark to one of two targets: the thread's Cairo context when the draw list is the one
 * standing for it, otherwise ImGui's draw list. With a null list nothing is drawn. The opacity is
 * faded before the target is chosen, so the target and the record receive the same number.
 * Recording comes last and does not depend on whether anything was drawn.
 */
#include "kit/painter.h"

#include <algorithm>
#include <cstdint>

#include "kit/cairo_painter.h"
#include "kit/colour.h"
#include "kit/disc_sprites.h"
#include "kit/kit_context.h"
#include "kit/painter_cairo.h"
#include "kit/shaped_text.h"
#include "platform/window/window_host.h"

namespace tessaron {

Painter Painter::window() {
    Painter painter(ImGui::GetWindowDrawList());
    painter.record(KitContext::current().recording());
    return painter;
}

// The style is read last because ImGui::GetStyle needs a current context. Opacity 0.5 under a
// style alpha of 0.4 gives 0.2; on a Cairo target it stays 0.5.
double Painter::faded(double opacity) const {
    if (!m_fading || CairoPainter::targetOf(m_list) || !ImGui::GetCurrentContext()) return opacity;
    return opacity * ImGui::GetStyle().Alpha;
}

// The sprite is tried first, and ImGui's own filled circle is added only when disc_sprites::add
// returns false.
void Painter::circle(ImVec2 centre, float radius, const RGB& colour, double opacity) {
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list))
        painter_cairo::circle(cr, centre, radius, colour, opacity);
    else if (m_list && radius > 0 && !disc_sprites::add(m_list, centre, radius, toImColour(colour, opacity)))
        m_list->AddCircleFilled(centre, radius, toImColour(colour, opacity));
    keep(Mark::Kind::circle, {centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius},
         colour, opacity);
}

void Painter::rect(ImVec2 min, ImVec2 max, const RGB& colour, double opacity, float rounding) {
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list))
        painter_cairo::rect(cr, min, max, colour, opacity, rounding);
    else if (m_list)
        m_list->AddRectFilled(min, max, toImColour(colour, opacity), rounding);
    keep(Mark::Kind::rect, min, max, colour, opacity);
}

void Painter::line(ImVec2 from, ImVec2 to, const RGB& colour, float thickness, double opacity) {
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list))
        painter_cairo::line(cr, from, to, colour, thickness, opacity);
    else if (m_list)
        m_list->AddLine(from, to, toImColour(colour, opacity), thickness);
    // The ends may come in either order, so the bounds are sorted: (10, 4) to (2, 4) gives min (2,
    // 4) and max (10, 4). They span the end points only, without the thickness.
    keep(Mark::Kind::line, {std::min(from.x, to.x), std::min(from.y, to.y)},
         {std::max(from.x, to.x), std::max(from.y, to.y)}, colour, opacity);
}

void Painter::text(const FontFace& face, ImVec2 topLeft, std::string_view text, const RGB& colour,
                   double opacity) {
    opacity = faded(opacity);
    if (_cairo* cr = CairoPainter::targetOf(m_list))
        painter_cairo::text(cr, face, topLeft, text, colour, opacity);
    else if (m_list && face.font && !atlasDraws(face, text))
        shaped_text::draw(m_list, face, topLeft, text, colour, opacity);
    else if (m_list && face.font)
        m_list->AddText(face.font, face.size, topLeft, toImColour(colour, opacity), text.data(),
                        text.data() + text.size());
    // Measured by the face whichever route drew the text, so the recorded bounds do not depend on
    // the target.
    const ImVec2 size = face.measure(text);
    keep(Mark::Kind::text, topLeft, {topLeft.x + size.x, topLeft.y + size.y}, colour, opacity, text);
}

void Painter::premultipliedPolygon(unsigned texture, const std::vector<ImVec2>& points,
                                   const std::vector<ImVec2>& uvs, double opacity, const void* image) {
    // The bounds start from points[0], so an empty polygon must leave here; it is not recorded
    // either.
    if (points.empty()) return;
    opacity = faded(opacity);
    ImVec2 lo = points[0], hi = points[0];
    for (const ImVec2& p : points) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const int n = static_cast<int>(points.size());
    if (m_list && !CairoPainter::targetOf(m_list) && texture != 0 && n >= 3 && uvs.size() == points.size() &&
        opacity > 0) {
        // The tint is premultiplied too: every channel scaled by the opacity.
        const auto a = static_cast<ImU32>(std::min(opacity, 1.0) * 255.0 + 0.5);
        // Opacity 0.5 gives 128 in all four channels. The cap at 1 keeps a channel from spilling
        // into its neighbour's bits.
        const ImU32 tint = IM_COL32(a, a, a, a);
        beginPremultipliedBlending(m_list);
        m_list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture)));
        m_list->PrimReserve((n - 2) * 3, n);
        // Read after PrimReserve, which may restart the numbering, and before PrimWriteVtx, which
        // advances it.
        const auto base = static_cast<ImDrawIdx>(m_list->_VtxCurrentIdx);
        for (int i = 0; i < n; ++i) m_list->PrimWriteVtx(points[i], uvs[i], tint);
        // A fan from the first point, hence convex polygons only: four points give triangles 0-1-2
        // and 0-2-3, the (n − 2) × 3 = 6 indices reserved.
        for (int i = 1; i + 1 < n; ++i) {
            m_list->PrimWriteIdx(base);
            m_list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
            m_list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        m_list->PopTextureID();
        endPremultipliedBlending(m_list);
    }
    keep(Mark::Kind::image, lo, hi, RGB{1, 1, 1}, opacity, {}, image);
}

void Painter::keep(Mark::Kind kind, ImVec2 min, ImVec2 max, const RGB& colour, double opacity,
                   std::string_view text, const void* image, float thickness) {
    // The text is copied, so the mark can outlive the caller's characters.
    if (m_marks) m_marks->push_back({kind, min, max, colour, opacity, std::string(text), image, thickness});
}

}  // namespace tessaron
