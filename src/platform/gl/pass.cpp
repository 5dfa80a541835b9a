/*
 * Encodes draws that need no vertex data: one full-screen triangle, or instanced quads, fed by
 * textures and uniform blocks. bindSlots() prepares a program once; after that draw() and
 * drawInstanced() follow the same path: clear if asked, bind the target, reset the fixed state,
 * bind the inputs, draw. The vertex array and uniform buffers are made by the first draw that
 * reaches bindInputs() and are reused by later ones.
 */
#include "platform/gl/pass.h"

#include "platform/gl/buffer_texture.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/program.h"
#include "platform/gl/texture.h"
#include "platform/gl/texture_array.h"

namespace tessaron::gl {

PassTexture::PassTexture(const Texture& texture) : target(GL_TEXTURE_2D), id(texture.id()) {}
PassTexture::PassTexture(const TextureArray& array) : target(GL_TEXTURE_2D_ARRAY), id(array.id()) {}
PassTexture::PassTexture(const BufferTexture& buffer) : target(GL_TEXTURE_BUFFER), id(buffer.id()) {}

PassEncoder::PassEncoder() = default;

PassEncoder::~PassEncoder() {
    // No vertex array means no buffers either, as ensureObjects() makes both together, so an
    // encoder that never drew makes no GL call here.
    if (!m_vertexArray) return;
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
}

void PassEncoder::ensureObjects() {
    if (m_vertexArray) return;
    glGenVertexArrays(1, &m_vertexArray);
    glGenBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
}

void PassEncoder::bindSlots(const Program& program) {
    // glUniform writes to the program in use, so this one is made current for the sampler calls
    // and the caller's program is put back afterwards.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    program.use();
    program.setInt("texture0", 0);
    program.setInt("texture1", 1);
    program.setInt("texture2", 2);
    glUseProgram(static_cast<GLuint>(previous));
    const char* blocks[] = {"Buffer0", "Buffer1"};
    for (GLuint binding = 0; binding < 2; ++binding) {
        const GLuint index = glGetUniformBlockIndex(program.id(), blocks[binding]);
        if (index != GL_INVALID_INDEX) glUniformBlockBinding(program.id(), index, binding);
    }
}

namespace {

// Fixed state every pass draws with, whatever the window's UI left behind.
void plainState() {
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace

void PassEncoder::clear(const Framebuffer& target, const std::array<float, 4>& colour) {
    target.bind();
    // glClear obeys the scissor box and colour mask but not the viewport, so the state is reset
    // first for the whole target to be filled.
    plainState();
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClear(GL_COLOR_BUFFER_BIT);
}

void PassEncoder::bindInputs(const Program& program, const FullScreenPass& pass) {
    ensureObjects();
    program.use();
    for (int unit = 0; unit < 3; ++unit) {
        const PassTexture& texture = pass.textures[static_cast<std::size_t>(unit)];
        if (!texture.target) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(texture.target, texture.id);
    }
    glActiveTexture(GL_TEXTURE0);
    for (GLuint index = 0; index < 2; ++index) {
        const PassBytes& bytes = pass.buffers[index];
        if (!bytes.data || bytes.size == 0) continue;
        // A fresh store each draw: the driver can hand the previous one to the GPU without waiting.
        glBindBuffer(GL_UNIFORM_BUFFER, m_buffers[index]);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(bytes.size), bytes.data, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, index, m_buffers[index]);
    }
}

void PassEncoder::draw(const Framebuffer& target, const Program& program, const FullScreenPass& pass) {
    if (pass.load == LoadAction::clear) clear(target, pass.clearColour);
    target.bind();
    plainState();
    if (pass.viewport) {
        const std::array<int, 4>& v = *pass.viewport;
        glViewport(v[0], v[1], v[2], v[3]);
    }
    bindInputs(program, pass);
    // A core profile refuses to draw without a vertex array bound, even though this one has no
    // attributes.
    glBindVertexArray(m_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void PassEncoder::drawInstanced(const Framebuffer& target, const Program& program,
                                const InstancedPass& pass) {
    if (pass.load == LoadAction::clear) clear(target, pass.clearColour);
    target.bind();
    plainState();
    // Comes after the clear, so an empty pass still clears. A negative count, which GL would
    // reject, ends here too.
    if (pass.instances <= 0) return;
    bindInputs(program, pass);
    if (pass.blending != Blending::none) glEnable(GL_BLEND);
    // Take a source channel of 0.3 with alpha 0.5 over 0.8: max keeps 0.8, as GL_MAX ignores the
    // factors, while premultiplied gives 0.3 + 0.8 × 0.5 = 0.7. For none, the else branch has no
    // effect because blending stays off.
    if (pass.blending == Blending::max) {
        glBlendEquation(GL_MAX);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindVertexArray(m_vertexArray);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, pass.instances);
    glBindVertexArray(0);
    // plainState() does not touch the blend equation, so GL_MAX would otherwise carry over to
    // whatever blends next.
    glBlendEquation(GL_FUNC_ADD);
    glDisable(GL_BLEND);
}

}  // namespace tessaron::gl
