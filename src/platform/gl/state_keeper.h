// The GL state a drawing made inside another's frame touches, put back when it ends: a 3D model drawn in
// the middle of the window's frame must leave the window's own drawing, and the stage passes drawn after
// it in the same context, as it found them.
#pragma once

#include <array>

namespace tessaron::gl {

class StateKeeper {
public:
    // The largest number of texture units a keeper keeps.
    static constexpr int kMaxUnits = 16;

    // Keeps the draw and read framebuffers, the viewport, blending, depth and cull tests, the scissor and
    // its box, alpha to coverage, the blend function, the depth function and mask, the colour mask, the
    // program, the vertex array, the array and uniform buffer bindings, the uniform block bound at
    // `uniformBinding`, the active unit, and the 2D texture and sampler of units 0 to `textureUnits` - 1
    // (at most kMaxUnits). Thread of the current context.
    StateKeeper(int textureUnits, unsigned uniformBinding);
    // Puts all of it back.
    ~StateKeeper();
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

private:
    int m_units = 0;
    unsigned m_binding = 0;
    int m_drawFramebuffer = 0, m_readFramebuffer = 0;
    std::array<int, 4> m_viewport{};
    bool m_blend = false, m_depthTest = false, m_cull = false, m_scissor = false, m_alphaToCoverage = false;
    std::array<int, 4> m_scissorBox{};
    std::array<int, 4> m_blendFunc{};
    int m_depthFunc = 0;
    bool m_depthMask = true;
    std::array<bool, 4> m_colourMask{true, true, true, true};
    int m_program = 0, m_vertexArray = 0, m_arrayBuffer = 0, m_uniformBuffer = 0, m_blockBuffer = 0;
    long long m_blockStart = 0, m_blockSize = 0;
    int m_activeTexture = 0;
    std::array<int, kMaxUnits> m_textures{};
    std::array<int, kMaxUnits> m_samplers{};
};

}  // namespace tessaron::gl
