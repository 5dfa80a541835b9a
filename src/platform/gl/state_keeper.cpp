/*
 * Saves a set of GL context state on construction and writes it back on destruction, so a scope
 * can draw freely in between. The constructor only queries, apart from switching the active
 * texture unit, which it puts back. Bindings are kept as GL names, not as owned objects, so
 * whatever was bound must still exist when the keeper ends. The same context must be current at
 * both ends, and nested keepers must end in reverse order, as scoped ones do.
 */
#include "platform/gl/state_keeper.h"

#include <algorithm>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

// The clamp keeps the unit loops inside the fixed arrays: 20 becomes 16, and -1 becomes 0, which
// keeps no units.
StateKeeper::StateKeeper(int textureUnits, unsigned uniformBinding)
    : m_units(std::clamp(textureUnits, 0, kMaxUnits)), m_binding(uniformBinding) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFramebuffer);
    glGetIntegerv(GL_VIEWPORT, m_viewport.data());
    m_blend = glIsEnabled(GL_BLEND);
    m_depthTest = glIsEnabled(GL_DEPTH_TEST);
    m_cull = glIsEnabled(GL_CULL_FACE);
    m_scissor = glIsEnabled(GL_SCISSOR_TEST);
    m_alphaToCoverage = glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glGetIntegerv(GL_SCISSOR_BOX, m_scissorBox.data());
    glGetIntegerv(GL_BLEND_SRC_RGB, &m_blendFunc[0]);
    glGetIntegerv(GL_BLEND_DST_RGB, &m_blendFunc[1]);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_blendFunc[2]);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &m_blendFunc[3]);
    glGetIntegerv(GL_DEPTH_FUNC, &m_depthFunc);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    m_depthMask = depthMask;
    GLboolean colourMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    for (std::size_t i = 0; i < 4; ++i) m_colourMask[i] = colourMask[i];
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vertexArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &m_uniformBuffer);
    // The indexed binding point is separate state from the general uniform buffer binding read
    // just above, so both are kept.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, m_binding, &m_blockBuffer);
    GLint64 start = 0, size = 0;
    glGetInteger64i_v(GL_UNIFORM_BUFFER_START, m_binding, &start);
    glGetInteger64i_v(GL_UNIFORM_BUFFER_SIZE, m_binding, &size);
    m_blockStart = start;
    m_blockSize = size;
    // Read before the loop, which changes the active unit: the texture and sampler queries answer
    // for the active unit only.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
    for (int unit = 0; unit < m_units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_textures[static_cast<std::size_t>(unit)]);
        glGetIntegerv(GL_SAMPLER_BINDING, &m_samplers[static_cast<std::size_t>(unit)]);
    }
    glActiveTexture(static_cast<GLenum>(m_activeTexture));
}

StateKeeper::~StateKeeper() {
    const auto enable = [](GLenum capability, bool on) { on ? glEnable(capability) : glDisable(capability); };
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(m_drawFramebuffer));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(m_readFramebuffer));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    enable(GL_BLEND, m_blend);
    enable(GL_DEPTH_TEST, m_depthTest);
    enable(GL_CULL_FACE, m_cull);
    enable(GL_SCISSOR_TEST, m_scissor);
    enable(GL_SAMPLE_ALPHA_TO_COVERAGE, m_alphaToCoverage);
    glScissor(m_scissorBox[0], m_scissorBox[1], m_scissorBox[2], m_scissorBox[3]);
    glBlendFuncSeparate(static_cast<GLenum>(m_blendFunc[0]), static_cast<GLenum>(m_blendFunc[1]),
                        static_cast<GLenum>(m_blendFunc[2]), static_cast<GLenum>(m_blendFunc[3]));
    glDepthFunc(static_cast<GLenum>(m_depthFunc));
    glDepthMask(m_depthMask ? GL_TRUE : GL_FALSE);
    glColorMask(m_colourMask[0] ? GL_TRUE : GL_FALSE, m_colourMask[1] ? GL_TRUE : GL_FALSE,
                m_colourMask[2] ? GL_TRUE : GL_FALSE, m_colourMask[3] ? GL_TRUE : GL_FALSE);
    glUseProgram(static_cast<GLuint>(m_program));
    glBindVertexArray(static_cast<GLuint>(m_vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_arrayBuffer));
    // GL reports size 0 for a buffer bound whole, and glBindBufferRange refuses that size. A block
    // bound at offset 256 with size 128 comes back as that range; a whole buffer, or none, goes
    // through glBindBufferBase.
    if (m_blockBuffer != 0 && m_blockSize > 0) {
        glBindBufferRange(GL_UNIFORM_BUFFER, m_binding, static_cast<GLuint>(m_blockBuffer),
                          static_cast<GLintptr>(m_blockStart), static_cast<GLsizeiptr>(m_blockSize));
    } else {
        glBindBufferBase(GL_UNIFORM_BUFFER, m_binding, static_cast<GLuint>(m_blockBuffer));
    }
    // Must follow the block's restoration, because glBindBufferRange and glBindBufferBase also
    // replace the general binding.
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(m_uniformBuffer));
    for (int unit = 0; unit < m_units; ++unit) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_textures[static_cast<std::size_t>(unit)]));
        glBindSampler(static_cast<GLuint>(unit),
                      static_cast<GLuint>(m_samplers[static_cast<std::size_t>(unit)]));
    }
    // Last, since the loop leaves the highest kept unit active.
    glActiveTexture(static_cast<GLenum>(m_activeTexture));
}

}  // namespace tessaron::gl
