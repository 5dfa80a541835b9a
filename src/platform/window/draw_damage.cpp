#include "platform/window/draw_damage.h"

#include "platform/gl/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaron {
namespace {

using Scissor = ImGuiRenderer::Scissor;

// The registered callbacks. Main thread only.
struct DamageRegistry {
    std::vector<ImDrawCallback> state;
    std::vector<ImDrawCallback> inert;
};

DamageRegistry& damageRegistry() {
    static auto* registry = new DamageRegistry();  // never freed: used until the process ends
    return *registry;
}

// One step of an order-dependent 64-bit hash.
inline std::uint64_t damageMix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
}

std::uint64_t damageBits(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::uint64_t damageOfVertex(const ImDrawVert& v) {
    return (damageBits(v.pos.x) << 32 | damageBits(v.pos.y)) ^
           ((damageBits(v.uv.x) << 32 | damageBits(v.uv.y)) * 0xC2B2AE3D27D4EB4Full) ^
           (static_cast<std::uint64_t>(v.col) * 0x165667B19E3779F9ull);
}

std::uint64_t damageOfScissor(const Scissor& s) {
    return damageMix(damageMix(static_cast<std::uint64_t>(s.x0) << 32 | static_cast<std::uint32_t>(s.y0),
                               static_cast<std::uint64_t>(s.x1) << 32 | static_cast<std::uint32_t>(s.y1)),
                     0x5C);
}

// The whole pixel at or below `v` (a framebuffer coordinate), held within ±65536 (NaN to the low end).
// Through a double, whose add and truncation are exact here: without SSE4.1, std::floor on a float is
// a long sequence, and the measure takes it four times a triangle.
inline int damageFloor(float v) {
    const double held = v > -65536.0f ? (v < 65536.0f ? static_cast<double>(v) : 65536.0) : -65536.0;
    return static_cast<int>(held + 65536.0) - 65536;
}
inline int damageCeil(float v) { return -damageFloor(-v); }

Scissor damageClipped(const Scissor& s, int width, int height) {
    return {std::max(s.x0, 0), std::max(s.y0, 0), std::min(s.x1, width), std::min(s.y1, height)};
}

// Disjoint rectangles of tiles: runs of each row, stacked where the next row's run is the same, then
// merged while there are too many or a merge wastes little. A merge takes in every rectangle its box
// touches, so they stay disjoint.
struct TileRect {
    int x0, y0, x1, y1;  // tiles
    long long area() const { return static_cast<long long>(x1 - x0) * (y1 - y0); }
};

TileRect damageUnion(const TileRect& a, const TileRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool damageOverlap(const TileRect& a, const TileRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Merges rects[i] and rects[j] (i < j) with every rectangle their box then overlaps.
void damageMerge(std::vector<TileRect>& rects, std::size_t i, std::size_t j) {
    TileRect box = damageUnion(rects[i], rects[j]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = 0; k < rects.size(); ++k)
            if (damageOverlap(box, rects[k])) {
                box = damageUnion(box, rects[k]);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(k));
                grew = true;
                break;
            }
    }
    rects.insert(rects.begin() + static_cast<std::ptrdiff_t>(std::min(i, rects.size())), box);
}

std::vector<TileRect> damageRects(const std::vector<std::uint8_t>& mask, int columns, int rows) {
    std::vector<TileRect> rects;
    std::vector<std::size_t> open;  // rects ending at the row above, by index
    for (int y = 0; y < rows; ++y) {
        std::vector<std::size_t> next;
        for (int x = 0; x < columns;) {
            if (!mask[static_cast<std::size_t>(y * columns + x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < columns && mask[static_cast<std::size_t>(y * columns + end)]) ++end;
            bool stacked = false;
            for (std::size_t k : open)
                if (rects[k].x0 == x && rects[k].x1 == end) {
                    rects[k].y1 = y + 1;
                    next.push_back(k);
                    stacked = true;
                    break;
                }
            if (!stacked) {
                next.push_back(rects.size());
                rects.push_back({x, y, end, y + 1});
            }
            x = end;
        }
        open = std::move(next);
    }
    // Merge the cheapest pair (the box's area beyond the two) while too many, or while it costs no more
    // than a quarter of what the two hold. Many rectangles are first merged with their near neighbours
    // in row order only, which keeps this linear.
    for (;;) {
        const bool many = rects.size() > 24;
        long long bestWaste = -1;
        std::size_t bi = 0, bj = 0;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size() && (!many || j <= i + 4); ++j) {
                const long long waste =
                    damageUnion(rects[i], rects[j]).area() - rects[i].area() - rects[j].area();
                if (bestWaste < 0 || waste < bestWaste) {
                    bestWaste = waste;
                    bi = i;
                    bj = j;
                }
            }
        if (bestWaste < 0) break;
        const bool cheap = bestWaste * 4 <= rects[bi].area() + rects[bj].area();
        if (rects.size() <= static_cast<std::size_t>(DrawDamage::kMostRects) && !cheap) break;
        damageMerge(rects, bi, bj);
    }
    return rects;
}

}  // namespace

void DrawDamage::setStateCallback(ImDrawCallback callback) {
    std::vector<ImDrawCallback>& state = damageRegistry().state;
    if (std::find(state.begin(), state.end(), callback) == state.end()) state.push_back(callback);
}

void DrawDamage::setInertCallback(ImDrawCallback callback) {
    std::vector<ImDrawCallback>& inert = damageRegistry().inert;
    if (std::find(inert.begin(), inert.end(), callback) == inert.end()) inert.push_back(callback);
}

void DrawDamage::measure(const ImDrawData& data) {
    const DamageRegistry& registry = damageRegistry();
    const ImVec2 scale = data.FramebufferScale;
    const int width = static_cast<int>(data.DisplaySize.x * scale.x);
    const int height = static_cast<int>(data.DisplaySize.y * scale.y);
    if (width != m_width || height != m_height || scale.x != m_scale.x || scale.y != m_scale.y) {
        m_width = width;
        m_height = height;
        m_scale = scale;
        m_columns = (std::max(width, 0) + kTile - 1) / kTile;
        m_rows = (std::max(height, 0) + kTile - 1) / kTile;
        m_valid = false;
    }
    const std::size_t tiles = static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows);
    m_next.assign(tiles, 0x7E55A50ull);
    m_changing.assign(tiles, 0);
    m_bounds.clear();
    m_written.clear();
    m_triangles.clear();
    m_firstTriangle.clear();
    bool whole = !m_valid;
    const ImVec2 origin = data.DisplayPos;

    // Hashes `value` into the tiles of `pixels` (framebuffer pixels, within the framebuffer).
    const auto into = [&](const Scissor& pixels, std::uint64_t value, bool changing) {
        if (pixels.empty()) return;
        const int tx0 = pixels.x0 / kTile, tx1 = (pixels.x1 - 1) / kTile;
        const int ty0 = pixels.y0 / kTile, ty1 = (pixels.y1 - 1) / kTile;
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                const std::size_t t = static_cast<std::size_t>(ty * m_columns + tx);
                m_next[t] = damageMix(m_next[t], value);
                if (changing) m_changing[t] = 1;
            }
    };
    const Scissor everything{0, 0, width, height};
    std::uint64_t state = 0;  // the blending set by state callbacks, 0 for ImGui's own
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList* list = data.CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            m_firstTriangle.push_back(static_cast<unsigned>(m_triangles.size()));
            const Scissor kept =
                damageClipped(ImGuiRenderer::scissorOf(cmd.ClipRect, origin, scale, height), width, height);
            if (ImGuiRenderer::layeredOf(cmd)) {
                const Scissor pixels =
                    damageClipped(ImGuiRenderer::layeredPixels(cmd, origin, scale, height), width, height);
                into(pixels, 0x1A7E, true);
                m_bounds.push_back(pixels);
                m_written.push_back(pixels);
                state = 0;  // drawn with the renderer's state, ImGui's put back after it
                continue;
            }
            if (ImGuiRenderer::isCoverMark(cmd)) {
                // It may clear the whole framebuffer.
                into(everything, damageMix(damageOfScissor(kept), ImGuiRenderer::fillColourOf(cmd)), false);
                m_bounds.push_back(everything);
                continue;
            }
            if (ImGuiRenderer::isClipFill(cmd)) {
                into(kept, damageMix(damageOfScissor(kept) ^ 0xF111, ImGuiRenderer::fillColourOf(cmd)),
                     false);
                m_bounds.push_back(kept);
                continue;
            }
            if (cmd.UserCallback) {
                m_bounds.push_back({});
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                    state = 0;
                } else if (std::find(registry.state.begin(), registry.state.end(), cmd.UserCallback) !=
                           registry.state.end()) {
                    state = damageMix(damageMix(state, reinterpret_cast<std::uintptr_t>(cmd.UserCallback)),
                                      reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData));
                } else if (std::find(registry.inert.begin(), registry.inert.end(), cmd.UserCallback) ==
                           registry.inert.end()) {
                    whole = true;  // it may draw anything
                }
                continue;
            }
            Scissor bounds{width, height, 0, 0};
            if (!kept.empty() && cmd.ElemCount >= 3) {
                const auto texture = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
                const std::uint64_t generation = gl::steadyGeneration(texture);
                const bool changing = generation == 0;
                const std::uint64_t context =
                    damageMix(damageMix(damageMix(damageOfScissor(kept), texture), generation), state);
                const ImDrawVert* vertices = list->VtxBuffer.Data + cmd.VtxOffset;
                const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
                for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                    const ImDrawVert& a = vertices[indices[i]];
                    const ImDrawVert& b = vertices[indices[i + 1]];
                    const ImDrawVert& c = vertices[indices[i + 2]];
                    const float minX = std::min({a.pos.x, b.pos.x, c.pos.x});
                    const float maxX = std::max({a.pos.x, b.pos.x, c.pos.x});
                    const float minY = std::min({a.pos.y, b.pos.y, c.pos.y});
                    const float maxY = std::max({a.pos.y, b.pos.y, c.pos.y});
                    // The pixels whose centres the triangle may hold, a pixel wider each way.
                    const Scissor box{std::max(damageFloor((minX - origin.x) * scale.x) - 1, -1),
                                      std::max(damageFloor((minY - origin.y) * scale.y) - 1, -1),
                                      std::min(damageCeil((maxX - origin.x) * scale.x) + 1, 65536),
                                      std::min(damageCeil((maxY - origin.y) * scale.y) + 1, 65536)};
                    const Scissor touched{std::max(box.x0, kept.x0), std::max(box.y0, kept.y0),
                                          std::min(box.x1, kept.x1), std::min(box.y1, kept.y1)};
                    m_triangles.push_back(touched);
                    if (touched.empty()) continue;
                    const std::uint64_t triangle =
                        damageMix(damageMix(damageMix(context, damageOfVertex(a)), damageOfVertex(b)),
                                  damageOfVertex(c));
                    into(touched, triangle, changing);
                    bounds = {std::min(bounds.x0, touched.x0), std::min(bounds.y0, touched.y0),
                              std::max(bounds.x1, touched.x1), std::max(bounds.y1, touched.y1)};
                }
            }
            m_bounds.push_back(bounds.empty() ? Scissor{} : bounds);
        }
    }

    m_firstTriangle.push_back(static_cast<unsigned>(m_triangles.size()));
    std::vector<std::uint8_t> mask(tiles, 1);
    if (!whole)
        for (std::size_t t = 0; t < tiles; ++t) mask[t] = m_next[t] != m_hashes[t] || m_changing[t];
    m_hashes.swap(m_next);
    m_masks.insert(m_masks.begin(), std::move(mask));
    if (m_masks.size() > static_cast<std::size_t>(kHistory)) m_masks.pop_back();
    m_known = whole ? 1 : std::min(m_known + 1, kHistory);
    m_valid = true;
}

ImGuiRenderer::Damage DrawDamage::damageSince(int age) const {
    ImGuiRenderer::Damage damage;
    damage.bounds = m_bounds;
    const Scissor everything{0, 0, m_width, m_height};
    if (age < 1 || age > m_known || m_masks.empty()) {
        damage.rects.push_back(everything);
        return damage;
    }
    std::vector<std::uint8_t> mask = m_masks[0];
    for (int k = 1; k < age; ++k)
        for (std::size_t t = 0; t < mask.size(); ++t) mask[t] |= m_masks[static_cast<std::size_t>(k)][t];
    for (const TileRect& r : damageRects(mask, m_columns, m_rows))
        damage.rects.push_back(
            damageClipped({r.x0 * kTile, r.y0 * kTile, r.x1 * kTile, r.y1 * kTile}, m_width, m_height));
    damage.written = m_written;
    // Each command's triangles that reach each rectangle, in runs; a gap of a few triangles is drawn
    // through (scissored away) rather than split into one more draw.
    constexpr unsigned kGap = 16;
    damage.firstPiece.reserve(m_firstTriangle.size());
    for (std::size_t k = 0; k + 1 < m_firstTriangle.size(); ++k) {
        damage.firstPiece.push_back(static_cast<unsigned>(damage.pieces.size()));
        const unsigned first = m_firstTriangle[k], end = m_firstTriangle[k + 1];
        const Scissor& reach = m_bounds[k];  // every triangle of the command lies inside it
        for (std::size_t r = 0; r < damage.rects.size(); ++r) {
            const Scissor& rect = damage.rects[r];
            const auto misses = [&rect](const Scissor& box) {
                return box.x0 >= rect.x1 || rect.x0 >= box.x1 || box.y0 >= rect.y1 || rect.y0 >= box.y1;
            };
            if (misses(reach)) continue;
            bool open = false;
            unsigned runStart = 0, lastIn = 0;
            const auto close = [&] {
                damage.pieces.push_back(
                    {static_cast<int>(r), (runStart - first) * 3, (lastIn + 1 - runStart) * 3});
            };
            for (unsigned t = first; t < end; ++t) {
                if (misses(m_triangles[t])) continue;
                if (open && t - lastIn > kGap) {
                    close();
                    open = false;
                }
                if (!open) {
                    runStart = t;
                    open = true;
                }
                lastIn = t;
            }
            if (open) close();
        }
    }
    damage.firstPiece.push_back(static_cast<unsigned>(damage.pieces.size()));
    return damage;
}

}  // namespace tessaron
