#include "platform/window/draw_damage.h"

#include "platform/gl/texture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One step of a tile's hash over the triangles drawn into it: order-dependent, and a bijection of the
// tile's hash for each triangle, so one triangle's change always changes the tile's hash; a step is one
// multiply of latency, where a tile holds a run of glyphs one after another.
inline std::uint64_t damageStep(std::uint64_t h, std::uint64_t triangle) {
    return (h ^ triangle) * 0x9E3779B97F4A7C15ull;
}

std::uint64_t damageOfScissor(const Scissor& s) {
    return damageMix(damageMix(static_cast<std::uint64_t>(s.x0) << 32 | static_cast<std::uint32_t>(s.y0),
                               static_cast<std::uint64_t>(s.x1) << 32 | static_cast<std::uint32_t>(s.y1)),
                     0x5C);
}

// The whole pixel at or below `v` (a framebuffer coordinate), held within ±65536 (NaN to the low end).
// Through a double, whose add and truncation are exact here: without SSE4.1, std::floor on a float is
// a long sequence. Where there is no SSE2 (damageOfVertices).
#if !defined(__SSE2__)
inline int damageFloor(float v) {
    const double held = v > -65536.0f ? (v < 65536.0f ? static_cast<double>(v) : 65536.0) : -65536.0;
    return static_cast<int>(held + 65536.0) - 65536;
}
inline int damageCeil(float v) { return -damageFloor(-v); }
#endif

// Each vertex's hash and the pixels whose centres a triangle through it may hold as far as that corner
// goes: x0 the whole pixel at or below its framebuffer point less one, x1 the one at or above it plus
// one, as a triangle's box takes them of its min and max corner, held as {x0, y0, -x1, -y1} (whole
// numbers, exact in a float) so that a triangle's box is the least of its corners' in every place (the
// same box, since a point's pixel only grows with the point). The pixels are held within ±65536 as
// damageFloor holds them, a NaN to the lowest x0 and the highest x1 (the whole scissor); the scissor
// clips them, so the framebuffer's -1 and 65536 need not. The hash folds the position with the texture
// coordinates and the colour each multiplied through (as a bijection), then mixes the whole bijectively,
// so a change of any one of them always changes it; its top bits are mixed down so that rotating it (a
// triangle's corners) keeps every bit's change.
inline std::uint64_t damageOfCorner(const ImDrawVert& v) {
    std::uint64_t pos = 0, uv = 0;
    std::memcpy(&pos, &v.pos, sizeof pos);
    std::memcpy(&uv, &v.uv, sizeof uv);
    const std::uint64_t h =
        pos ^ (uv * 0xC2B2AE3D27D4EB4Full) ^ (static_cast<std::uint64_t>(v.col) * 0x165667B19E3779F9ull);
    const std::uint64_t m = (h ^ (h >> 32)) * 0xFF51AFD7ED558CCDull;
    return m ^ (m >> 29);
}

void damageOfVertices(const ImDrawVert* v, int count, ImVec2 origin, ImVec2 scale,
                      DrawDamage::VertexDamage* out) {
#if defined(__SSE2__)
    // Both coordinates and their negations at once (the ceiling is the negated floor of the negation),
    // four float conversions where the double ones cost four times the vertex's hash.
    const __m128 at = _mm_setr_ps(origin.x, origin.y, origin.x, origin.y);
    const __m128 by = _mm_setr_ps(scale.x, scale.y, -scale.x, -scale.y);
    const __m128 low = _mm_set1_ps(-65536.0f), high = _mm_set1_ps(65536.0f), one = _mm_set1_ps(1.0f);
    for (int i = 0; i < count; ++i) {
        out[i].hash = damageOfCorner(v[i]);
        const __m128 p = _mm_setr_ps(v[i].pos.x, v[i].pos.y, v[i].pos.x, v[i].pos.y);
        // max then min: a NaN becomes -65536 in every place, the lowest x0 and the highest x1.
        const __m128 held = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_sub_ps(p, at), by), low), high);
        const __m128 cut =
            _mm_cvtepi32_ps(_mm_cvttps_epi32(held));  // exact; one over the floor if rounded up
        const __m128 floor = _mm_sub_ps(cut, _mm_and_ps(_mm_cmpgt_ps(cut, held), one));
        _mm_storeu_ps(out[i].box, _mm_sub_ps(floor, one));
    }
#else
    for (int i = 0; i < count; ++i) {
        const float x = (v[i].pos.x - origin.x) * scale.x, y = (v[i].pos.y - origin.y) * scale.y;
        out[i] = {{static_cast<float>(damageFloor(x) - 1), static_cast<float>(damageFloor(y) - 1),
                   static_cast<float>(-damageCeil(x) - 1), static_cast<float>(-damageCeil(y) - 1)},
                  damageOfCorner(v[i])};
    }
#endif
}

static_assert(sizeof(Scissor) == 4 * sizeof(int), "measure stores a triangle's pixels as four ints at once");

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
    m_firstTriangle.clear();
    // The vertices' boxes below take the min and max of each corner's pixel as the box of the min and
    // max corner, which holds only while a point's pixel grows with the point.
    bool whole = !m_valid || !(scale.x > 0 && scale.y > 0);
    const ImVec2 origin = data.DisplayPos;
    // m_triangles only grows: what lies past this frame's triangles is never read.
    std::size_t triangles = 0;
    for (int n = 0; n < data.CmdListsCount; ++n)
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) triangles += cmd.ElemCount / 3;
    if (m_triangles.size() < triangles) m_triangles.resize(triangles);
    triangles = 0;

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
        bool hashed = false;  // m_vertices holds this list's vertices
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            m_firstTriangle.push_back(static_cast<unsigned>(triangles));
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
                if (!hashed) {
                    // Each vertex once: most are shared by two or three triangles.
                    if (m_vertices.size() < static_cast<std::size_t>(list->VtxBuffer.Size))
                        m_vertices.resize(static_cast<std::size_t>(list->VtxBuffer.Size));
                    damageOfVertices(list->VtxBuffer.Data, list->VtxBuffer.Size, origin, scale,
                                     m_vertices.data());
                    hashed = true;
                }
                const auto texture = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(cmd.GetTexID()));
                const std::uint64_t generation = gl::steadyGeneration(texture);
                const bool changing = generation == 0;
                const std::uint64_t context =
                    damageMix(damageMix(damageMix(damageOfScissor(kept), texture), generation), state);
                const VertexDamage* vertices = m_vertices.data() + cmd.VtxOffset;
                const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
                std::uint64_t* hashes = m_next.data();
                const std::size_t columns = static_cast<std::size_t>(m_columns);
                Scissor* out = m_triangles.data() + triangles;
#if defined(__SSE2__)
                const __m128 keptBox =
                    _mm_setr_ps(static_cast<float>(kept.x0), static_cast<float>(kept.y0),
                                static_cast<float>(-kept.x1), static_cast<float>(-kept.y1));
                const __m128i negated = _mm_setr_epi32(0, 0, -1, -1);
#endif
                // The hash of the tile the last triangles kept to, held here until a triangle reaches
                // another: a run of glyphs steps it without a store and a load between.
                std::size_t runTile = tiles;
                std::uint64_t run = 0;
                const auto endRun = [&] {
                    if (runTile < tiles) hashes[runTile] = run;
                    runTile = tiles;
                };
                const unsigned count = cmd.ElemCount / 3;
                for (unsigned i = 0; i < count; ++i) {
                    const VertexDamage& a = vertices[indices[3 * i]];
                    const VertexDamage& b = vertices[indices[3 * i + 1]];
                    const VertexDamage& c = vertices[indices[3 * i + 2]];
#if defined(__SSE2__)
                    const __m128 box = _mm_max_ps(
                        _mm_min_ps(_mm_min_ps(_mm_loadu_ps(a.box), _mm_loadu_ps(b.box)), _mm_loadu_ps(c.box)),
                        keptBox);
                    const __m128i pixels = _mm_cvttps_epi32(box);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                     _mm_sub_epi32(_mm_xor_si128(pixels, negated), negated));
                    const Scissor touched = out[i];
#else
                    const Scissor touched{
                        std::max(static_cast<int>(std::min({a.box[0], b.box[0], c.box[0]})), kept.x0),
                        std::max(static_cast<int>(std::min({a.box[1], b.box[1], c.box[1]})), kept.y0),
                        std::min(-static_cast<int>(std::min({a.box[2], b.box[2], c.box[2]})), kept.x1),
                        std::min(-static_cast<int>(std::min({a.box[3], b.box[3], c.box[3]})), kept.y1)};
                    out[i] = touched;
#endif
                    if (touched.empty()) continue;
                    // The corners' hashes are whole mixes, so rotated apart they keep their order.
                    const std::uint64_t triangle =
                        context ^ a.hash ^ std::rotl(b.hash, 21) ^ std::rotl(c.hash, 42);
                    // Within the framebuffer: the divisions are shifts.
                    const auto tx0 = static_cast<std::size_t>(touched.x0) / kTile;
                    const auto tx1 = static_cast<std::size_t>(touched.x1 - 1) / kTile;
                    const auto ty0 = static_cast<std::size_t>(touched.y0) / kTile;
                    const auto ty1 = static_cast<std::size_t>(touched.y1 - 1) / kTile;
                    if (tx0 == tx1 && ty0 == ty1) {  // most triangles: glyphs, edges, small shapes
                        const std::size_t t = ty0 * columns + tx0;
                        if (t != runTile) {
                            endRun();
                            runTile = t;
                            run = hashes[t];
                            if (changing) m_changing[t] = 1;
                        }
                        run = damageStep(run, triangle);
                    } else {
                        endRun();
                        for (std::size_t ty = ty0; ty <= ty1; ++ty)
                            for (std::size_t tx = tx0; tx <= tx1; ++tx) {
                                const std::size_t t = ty * columns + tx;
                                hashes[t] = damageStep(hashes[t], triangle);
                                if (changing) m_changing[t] = 1;
                            }
                    }
                    bounds = {std::min(bounds.x0, touched.x0), std::min(bounds.y0, touched.y0),
                              std::max(bounds.x1, touched.x1), std::max(bounds.y1, touched.y1)};
                }
                endRun();
                triangles += count;
            }
            m_bounds.push_back(bounds.empty() ? Scissor{} : bounds);
        }
    }

    m_firstTriangle.push_back(static_cast<unsigned>(triangles));
    // The oldest mask's storage takes the newest.
    m_newest = (m_newest + kHistory - 1) % kHistory;
    std::vector<std::uint8_t>& mask = m_masks[static_cast<std::size_t>(m_newest)];
    if (whole) {
        mask.assign(tiles, 1);
    } else {
        mask.resize(tiles);
        for (std::size_t t = 0; t < tiles; ++t) mask[t] = (m_next[t] != m_hashes[t]) | m_changing[t];
    }
    m_hashes.swap(m_next);
    m_known = whole ? 1 : std::min(m_known + 1, kHistory);
    m_valid = true;
}

ImGuiRenderer::Damage DrawDamage::damageSince(int age) const {
    ImGuiRenderer::Damage damage;
    damage.bounds = m_bounds;
    const Scissor everything{0, 0, m_width, m_height};
    if (age < 1 || age > m_known) {
        damage.rects.push_back(everything);
        return damage;
    }
    std::vector<std::uint8_t> mask = m_masks[static_cast<std::size_t>(m_newest)];
    for (int k = 1; k < age; ++k) {
        const std::vector<std::uint8_t>& older = m_masks[static_cast<std::size_t>((m_newest + k) % kHistory)];
        for (std::size_t t = 0; t < mask.size(); ++t) mask[t] |= older[t];
    }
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
