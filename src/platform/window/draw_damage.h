// What changed on screen between ImGui frames, so a window whose back buffer keeps its pixels redraws
// only that. Each frame's draw data is hashed into tiles of kTile × kTile framebuffer pixels: every
// triangle (its vertices, its command's scissor, texture and the blending state in force) into the tiles
// its box covers, the renderer's clears and cover marks into theirs, in drawing order. A tile whose hash
// differs from the last frame's is damaged, and so is every tile drawn from a texture whose contents may
// change under the same id (textures are such by default; owners declare the steady ones) and every
// tile of a layered pass. The damaged tiles are merged into a few disjoint rectangles for
// ImGuiRenderer::render. Main thread.
#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/window/imgui_renderer.h"

namespace tessaron {

class DrawDamage {
public:
    static constexpr int kTile = 32;      // framebuffer pixels a side
    static constexpr int kHistory = 4;    // frames of damage kept for a back buffer that old
    static constexpr int kMostRects = 8;  // rectangles a frame's damage is merged into at most

    // Textures are steady or changing as gl::markSteady says: what is drawn from a changing texture is
    // redrawn every frame.
    // Draw-list callbacks other than the renderer's own. A state callback changes only how what
    // follows blends, until ImDrawCallback_ResetRenderState; an inert one draws nothing and changes no
    // state (it measures). A callback registered as neither may draw anything: the frame is redrawn whole.
    static void setStateCallback(ImDrawCallback callback);
    static void setInertCallback(ImDrawCallback callback);

    // Hashes `data` and compares it with the frame measured before: damage() then holds the tiles that
    // changed. The first frame, a frame of another size or scale and the first after invalidate() are
    // damaged whole.
    void measure(const ImDrawData& data);
    // The next frame is damaged whole (something else drew into the window, it was exposed, ...).
    void invalidate() { m_valid = false; }

    // The damage for a framebuffer whose pixels are those of the frame `age` frames before the one
    // measured last (1: the frame just before it), with the commands' bounds; whole (one rectangle of
    // the framebuffer) when the frames between are not all known.
    ImGuiRenderer::Damage damageSince(int age) const;
    // The framebuffer's size in pixels as last measured.
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A vertex's hash and the pixels a triangle through it may reach (draw_damage.cpp).
    struct VertexDamage {
        float box[4];
        std::uint64_t hash;
    };

private:
    int m_width = 0, m_height = 0;
    ImVec2 m_scale{0, 0};
    int m_columns = 0, m_rows = 0;
    bool m_valid = false;
    std::vector<std::uint64_t> m_hashes;   // the last frame's, by tile (rows from the top)
    std::vector<std::uint64_t> m_next;     // being made
    std::vector<std::uint8_t> m_changing;  // tiles drawn from a changing texture, this frame
    std::array<std::vector<std::uint8_t>, kHistory> m_masks;  // damaged tiles of the last frames, a ring
    int m_newest = 0;  // the newest in m_masks, the one after it the one before, ...
    int m_known = 0;   // how many of m_masks hold real frames since a whole one
    std::vector<ImGuiRenderer::Scissor> m_bounds;     // by command in drawing order, this frame
    std::vector<ImGuiRenderer::Scissor> m_written;    // the layered passes' pixels, this frame
    std::vector<ImGuiRenderer::Scissor> m_triangles;  // the pixels each triangle may touch, this frame
    std::vector<unsigned> m_firstTriangle;  // by command (and one past the last): its first in m_triangles
    std::vector<VertexDamage> m_vertices;   // the draw list's being measured, by vertex
};

}  // namespace tessaron
