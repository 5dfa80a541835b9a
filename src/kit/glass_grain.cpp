// Grain and milled caps. The grain tiles are plain bytes, made once each under a function-local static
// (thread-safe), and become a nearest-sampled, repeating texture in the kit; the cap clips the grain to
// its circle by drawing it as a textured circle.
#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "kit/colour.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/texture.h"
#include "platform/window/window_host.h"

namespace tessaron {

namespace {

std::atomic<int> g_tilesMade{0};
constexpr int kCircleSegments = 48;

// Starts at the rightmost point and goes clockwise on screen, since y grows downwards; the closing
// point is left out. Equal counts give points that pair by index, which the cap's rim relies on.
// 48 segments step 7.5 degrees.
std::vector<ImVec2> circlePoints(ImVec2 centre, float radius, int segments = kCircleSegments) {
    std::vector<ImVec2> points;
    points.reserve(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
    }
    return points;
}

}  // namespace

// [SECTION] Grain

Grain::Tile Grain::noiseTile(double light, double dark) {
    // Zeroed so that a black speck needs to write its alpha alone: premultiplied black is 0 at any
    // alpha.
    Tile tile{};
    std::uint32_t state = 42435;
    for (int i = 0; i < kPixels * kPixels; ++i) {
        // Unsigned wrap-around is part of the generator. Bits 8 to 23 are used, as the low bits of
        // such a generator repeat quickly; v then lies in −0.5…0.5.
        state = state * 1103515245u + 12345u;
        const double v = static_cast<double>((state >> 8) & 65535u) / 65535.0 - 0.5;
        std::uint8_t* p = &tile[static_cast<std::size_t>(i) * 4];
        if (v > 0) {
            // With `light` 0.14 the strongest speck is 255 × 0.5 × 0.14 = 17.85, stored as 18. A
            // strength above 2 would no longer fit the byte.
            const auto a = static_cast<std::uint8_t>(std::lround(255 * v * light));
            p[0] = p[1] = p[2] = p[3] = a;  // a white speck, premultiplied
        } else {
            p[3] = static_cast<std::uint8_t>(std::lround(255 * -v * dark));
        }
    }
    return tile;
}

const Grain::Tile& Grain::darkTile() {
    static const Tile tile = [] {
        ++g_tilesMade;
        return noiseTile(0.14, 0.12);
    }();
    return tile;
}

const Grain::Tile& Grain::lightTile() {
    static const Tile tile = [] {
        ++g_tilesMade;
        return noiseTile(0.16, 0.06);
    }();
    return tile;
}

int Grain::tilesMade() { return g_tilesMade.load(); }

unsigned Grain::texture(const Theme& theme) {
    const Tile& shown = tile(theme);
    // Each kind of theme has its own key, so a change of theme never shows the other's tile. The
    // captured tile is a function-local static, so the reference stays valid.
    return KitContext::current().texture(theme.isLight ? "grain.light" : "grain.dark", [&shown] {
        auto made = std::make_unique<gl::Texture>(kPixels, kPixels, gl::TextureFormat::rgba8);
        made->upload(shown.data());  // rows from the top: texture coordinate 0 is the tile's top
        // Repeating is required: draw passes coordinates beyond 1 for surfaces larger than a tile.
        made->setNearestRepeat(true);
        return made;
    });
}

void Grain::draw(Painter& painter, const std::vector<ImVec2>& points, ImVec2 origin, const Theme& theme) {
    const unsigned tileTexture = texture(theme);
    std::vector<ImVec2> uvs;
    uvs.reserve(points.size());
    // A point 40 points right of `origin` gives u = 1.25, a quarter into the second tile.
    // Coordinates count from `origin`, so the grain moves with its surface.
    for (const ImVec2& p : points) uvs.push_back({(p.x - origin.x) / kPoints, (p.y - origin.y) / kPoints});
    painter.premultipliedPolygon(tileTexture, points, uvs, 1, &tile(theme));
}

bool Grain::drawUnseen(ImDrawList* list, const Theme& theme) {
    const unsigned tileTexture = list ? texture(theme) : 0;
    if (tileTexture == 0) return false;
    // A clear tint, premultiplied: the blend leaves every pixel under it as it was.
    const ImVec2 at = list->GetClipRectMin();
    beginPremultipliedBlending(list);
    list->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(tileTexture)));
    // Room for one quad, 6 indices and 4 vertices, which PrimRectUV fills exactly. It comes after
    // the texture push, since that may open a new draw command and the indices must count towards
    // it.
    list->PrimReserve(6, 4);
    list->PrimRectUV(at, {at.x + 1, at.y + 1}, {0, 0}, {1 / kPoints, 1 / kPoints}, IM_COL32(0, 0, 0, 0));
    list->PopTextureID();
    endPremultipliedBlending(list);
    return true;
}

void Grain::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) {
    draw(painter, {min, {max.x, min.y}, max, {min.x, max.y}}, min, theme);
}

// [SECTION] MilledCap

std::array<MilledCap::Stop, 3> MilledCap::rimStops(const Theme& theme) {
    const bool light = theme.isLight;
    const RGB white{1, 1, 1}, black{0, 0, 0};
    return {
        {{0, {white, light ? 1 : 0.42}}, {0.4, {white, light ? 0.5 : 0.1}}, {1, {black, light ? 0.1 : 0.3}}}};
}

void MilledCap::draw(Painter& painter, ImVec2 topLeft) const {
    draw(painter, topLeft, Face::fills(down, lifted), rimOpacity(down));
}

void MilledCap::draw(Painter& painter, ImVec2 topLeft, const Face::Fills& fills, double opacity) const {
    const Theme& theme = KitContext::current().theme();
    const float radius = size / 2;
    const ImVec2 centre{topLeft.x + radius, topLeft.y + radius};
    ImDrawList* list = painter.list();
    if (list) Face::draw(list, FaceShape::circle(centre, size), fills, size, theme);
    // The grain lies over the face and under the rim. A painter without a list still gets this
    // step, but neither of the other two.
    Grain::draw(painter, circlePoints(centre, radius), topLeft, theme);
    if (!list) return;

    // The rim: a band 0.7 points wide inside the edge, its colour following the gradient's stops by height.
    const std::array<Stop, 3> stops = rimStops(theme);
    // For a 40-point cap, y 8 points below the top gives t = 0.2, the first pair of stops and f =
    // 0.5; in a dark theme the opacity is then halfway from 0.42 to 0.1, 0.26, times `opacity`.
    auto colourAt = [&](float y) {
        const double t = std::clamp((y - topLeft.y) / static_cast<double>(size), 0.0, 1.0);
        std::size_t k = t <= stops[1].at ? 0 : 1;
        const double f = (t - stops[k].at) / (stops[k + 1].at - stops[k].at);
        const RGBA& a = stops[k].colour;
        const RGBA& b = stops[k + 1].colour;
        return toImColour(a.rgb.movedTowards(b.rgb, f), (a.opacity + (b.opacity - a.opacity) * f) * opacity);
    };
    const std::vector<ImVec2> outer = circlePoints(centre, radius);
    const std::vector<ImVec2> inner = circlePoints(centre, radius - kRimWidth);
    const int n = static_cast<int>(outer.size());
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    list->PrimReserve(n * 6, n * 2);
    // Read after PrimReserve, which may start a new vertex offset and reset the index, and before
    // the writes, which advance it.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (int i = 0; i < n; ++i) {
        list->PrimWriteVtx(outer[static_cast<std::size_t>(i)], uv,
                           colourAt(outer[static_cast<std::size_t>(i)].y));
        list->PrimWriteVtx(inner[static_cast<std::size_t>(i)], uv,
                           colourAt(inner[static_cast<std::size_t>(i)].y));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        // Outer points sit at even indices and inner ones at odd; two triangles fill the piece
        // between points i and j, and the modulo closes the ring.
        for (const int v : {2 * i, 2 * j, 2 * j + 1, 2 * i, 2 * j + 1, 2 * i + 1})
            list->PrimWriteIdx(static_cast<ImDrawIdx>(base + v));
    }
}

void MilledCap::show() const {
    // Read first, because Dummy reserves the square in the layout and moves the cursor.
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    Painter painter = Painter::window();
    draw(painter, topLeft);
}

}  // namespace tessaron
