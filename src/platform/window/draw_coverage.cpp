/*
 * Adds up shaded area in framebuffer pixels, one draw command at a time. Triangles are moved into
 * framebuffer space and cut to the command's clip rectangle, and the area of what remains is
 * summed in double. Layered passes and clip fills have no triangles measured here; their whole
 * scissor rectangle counts instead. Sums collect per draw list first and are folded into the
 * frame's totals when that list ends.
 */
#include "platform/window/draw_coverage.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "platform/window/imgui_renderer.h"

namespace tessaron {

namespace {

// A convex polygon of at most 3 + 4 corners: a triangle cut by the four sides of a rectangle.
struct CoveragePolygon {
    // A cut adds at most one corner to a convex polygon, so this unchecked array holds the result
    // of four cuts; further cuts or a concave input need more room.
    std::array<ImVec2, 8> points{};
    int count = 0;
};

// Keeps the part of `in` where `inside(point)` holds; `cross(a, b)` is where a side crosses the edge.
template <typename Inside, typename Cross>
CoveragePolygon clipPolygon(const CoveragePolygon& in, Inside inside, Cross cross) {
    CoveragePolygon out;
    for (int i = 0; i < in.count; ++i) {
        const ImVec2 a = in.points[static_cast<std::size_t>(i)];
        const ImVec2 b = in.points[static_cast<std::size_t>((i + 1) % in.count)];
        const bool aIn = inside(a), bIn = inside(b);
        // Leaving the kept side emits a and then the crossing; entering emits just the crossing,
        // since b follows as the next a. This keeps the corners in order round the outline, which
        // the area sum relies on.
        if (aIn) out.points[static_cast<std::size_t>(out.count++)] = a;
        if (aIn != bIn) out.points[static_cast<std::size_t>(out.count++)] = cross(a, b);
    }
    return out;
}

// Called for a side whose ends lie on opposite sides of x, so the divisor is not zero. From (0,0)
// to (10,20) at x = 4, t is 0.4 and the result (4,8).
ImVec2 crossAtX(ImVec2 a, ImVec2 b, float x) {
    const float t = (x - a.x) / (b.x - a.x);
    return {x, a.y + (b.y - a.y) * t};
}

ImVec2 crossAtY(ImVec2 a, ImVec2 b, float y) {
    const float t = (y - a.y) / (b.y - a.y);
    return {a.x + (b.x - a.x) * t, y};
}

}  // namespace

// Either winding works. For (0,0), (10,0), (0,10) in a rectangle from 0 to 5, the cut at x = 5
// leaves (0,0), (5,0), (5,5), (0,10); the cut at y = 5 then gives a square of area 25, with (5,5)
// held twice, which adds nothing.
double DrawCoverage::clippedArea(ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 min, ImVec2 max) {
    // Written negated so that a NaN bound also gives 0, as an empty or inverted rectangle does.
    if (!(max.x > min.x) || !(max.y > min.y)) return 0;
    CoveragePolygon p;
    p.points[0] = a;
    p.points[1] = b;
    p.points[2] = c;
    p.count = 3;
    // Wholly inside: no cut needed.
    const auto within = [&](ImVec2 q) {
        return q.x >= min.x && q.x <= max.x && q.y >= min.y && q.y <= max.y;
    };
    if (!(within(a) && within(b) && within(c))) {
        p = clipPolygon(
            p, [&](ImVec2 q) { return q.x >= min.x; },
            [&](ImVec2 s, ImVec2 e) { return crossAtX(s, e, min.x); });
        p = clipPolygon(
            p, [&](ImVec2 q) { return q.x <= max.x; },
            [&](ImVec2 s, ImVec2 e) { return crossAtX(s, e, max.x); });
        p = clipPolygon(
            p, [&](ImVec2 q) { return q.y >= min.y; },
            [&](ImVec2 s, ImVec2 e) { return crossAtY(s, e, min.y); });
        p = clipPolygon(
            p, [&](ImVec2 q) { return q.y <= max.y; },
            [&](ImVec2 s, ImVec2 e) { return crossAtY(s, e, max.y); });
    }
    // Shoelace sum: twice the signed area, its sign set by the winding. A polygon cut away
    // entirely has count 0, so the loop and its modulo never run.
    double twice = 0;
    for (int i = 0; i < p.count; ++i) {
        const ImVec2 s = p.points[static_cast<std::size_t>(i)];
        const ImVec2 e = p.points[static_cast<std::size_t>((i + 1) % p.count)];
        twice += static_cast<double>(s.x) * e.y - static_cast<double>(e.x) * s.y;
    }
    return std::abs(twice) / 2;
}

DrawCoverage DrawCoverage::of(const ImDrawData& data, ImTextureID fontAtlas) {
    DrawCoverage coverage;
    const ImVec2 offset = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const ImVec2 displayMin{0, 0};
    const ImVec2 displayMax{data.DisplaySize.x * scale.x, data.DisplaySize.y * scale.y};
    const auto pixel = [&](ImVec2 p) {
        return ImVec2{(p.x - offset.x) * scale.x, (p.y - offset.y) * scale.y};
    };
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        List share{list->_OwnerName ? list->_OwnerName : "", 0};
        double cleared = 0;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (ImGuiRenderer::layeredOf(cmd)) {
                // Two pictures, each pixel shaded once.
                const ImGuiRenderer::Scissor kept =
                    ImGuiRenderer::layeredPixels(cmd, offset, scale, static_cast<int>(displayMax.y));
                // Both extents are tested because two negative ones would multiply to a positive
                // area.
                if (kept.x1 > kept.x0 && kept.y1 > kept.y0) {
                    const double pixels =
                        static_cast<double>(kept.x1 - kept.x0) * static_cast<double>(kept.y1 - kept.y0);
                    share.pixels += pixels;
                    coverage.picturePixels += pixels;
                }
                continue;
            }
            if (cmd.UserCallback) {
                if (ImGuiRenderer::isClipFill(cmd)) {
                    const int height = static_cast<int>(displayMax.y);
                    const ImGuiRenderer::Scissor kept =
                        ImGuiRenderer::scissorOf(cmd.ClipRect, offset, scale, height);
                    if (kept.x1 > kept.x0 && kept.y1 > kept.y0)
                        cleared +=
                            static_cast<double>(kept.x1 - kept.x0) * static_cast<double>(kept.y1 - kept.y0);
                }
                continue;
            }
            // The command's clip rectangle within the framebuffer, as the renderer's scissor.
            const ImVec2 clipMin{std::max(displayMin.x, (cmd.ClipRect.x - offset.x) * scale.x),
                                 std::max(displayMin.y, (cmd.ClipRect.y - offset.y) * scale.y)};
            // A command wholly outside the framebuffer ends with max at or below min, for which
            // clippedArea returns 0.
            const ImVec2 clipMax{std::min(displayMax.x, (cmd.ClipRect.z - offset.x) * scale.x),
                                 std::min(displayMax.y, (cmd.ClipRect.w - offset.y) * scale.y)};
            double pixels = 0;
            // Leftover indices short of a triangle are ignored: with ElemCount 7, i takes 0 and 3.
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset + i;
                const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset;
                pixels += clippedArea(pixel(v[idx[0]].pos), pixel(v[idx[1]].pos), pixel(v[idx[2]].pos),
                                      clipMin, clipMax);
            }
            share.pixels += pixels;
            if (cmd.GetTexID() != fontAtlas) coverage.picturePixels += pixels;
        }
        // Must come before cleared joins the share: 100 triangle pixels and 40 cleared give the
        // frame 100 and 40 apart, but the list 140.
        coverage.pixels += share.pixels;
        coverage.clearedPixels += cleared;
        share.pixels += cleared;
        coverage.lists.push_back(std::move(share));
    }
    return coverage;
}

}  // namespace tessaron
