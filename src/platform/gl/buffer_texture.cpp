/*
 * Pairs a GL buffer, which holds the floats, with a texture that exposes them to shaders as
 * RGBA32F texels. Each upload grows the storage through reserve if needed, then overwrites it from
 * the start; bind then offers the texture to a shader. The object owns both GL names, so it must
 * be destroyed while their context is current.
 */
#include "platform/gl/buffer_texture.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

BufferTexture::BufferTexture() {
    glGenBuffers(1, &m_buffer);
    glGenTextures(1, &m_texture);
}

// The source is left with zero names, which its destructor skips, so each GL object is deleted
// once.
BufferTexture::BufferTexture(BufferTexture&& other) noexcept
    : m_buffer(std::exchange(other.m_buffer, 0)),
      m_texture(std::exchange(other.m_texture, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)),
      m_texels(std::exchange(other.m_texels, 0)) {}

BufferTexture& BufferTexture::operator=(BufferTexture&& other) noexcept {
    if (this != &other) {
        if (m_texture) glDeleteTextures(1, &m_texture);
        if (m_buffer) glDeleteBuffers(1, &m_buffer);
        m_buffer = std::exchange(other.m_buffer, 0);
        m_texture = std::exchange(other.m_texture, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_texels = std::exchange(other.m_texels, 0);
    }
    return *this;
}

BufferTexture::~BufferTexture() {
    if (m_texture) glDeleteTextures(1, &m_texture);
    if (m_buffer) glDeleteBuffers(1, &m_buffer);
}

void BufferTexture::reserve(std::size_t bytes) {
    if (bytes <= m_capacity) return;
    GLint previousBuffer = 0;
    glGetIntegerv(GL_TEXTURE_BUFFER_BINDING, &previousBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, m_buffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    m_capacity = bytes;
    // The texture must be attached again after the storage changed.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &previousTexture);
    glBindTexture(GL_TEXTURE_BUFFER, m_texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, m_buffer);
    glBindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(previousTexture));
    glBindBuffer(GL_TEXTURE_BUFFER, static_cast<GLuint>(previousBuffer));
}

void BufferTexture::upload(const float* values, std::size_t count) {
    assert(count % 4 == 0 && "a buffer texture holds whole texels of four floats");
    // With 1600 bytes held, 101 texels need 404 × 4 = 1616 bytes; the storage then grows to
    // max(1616, 2400) = 2400, room for 150 texels.
    const std::size_t bytes = count * sizeof(float);
    // Grow by at least half again, so that a count creeping upward does not reallocate every frame.
    if (bytes > m_capacity) reserve(std::max(bytes, m_capacity + m_capacity / 2));
    if (bytes > 0) {
        GLint previousBuffer = 0;
        glGetIntegerv(GL_TEXTURE_BUFFER_BINDING, &previousBuffer);
        glBindBuffer(GL_TEXTURE_BUFFER, m_buffer);
        glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), values);
        glBindBuffer(GL_TEXTURE_BUFFER, static_cast<GLuint>(previousBuffer));
    }
    // Counts the last upload, not the capacity: 404 floats give 101, and an empty upload gives 0
    // while the storage stays.
    m_texels = count / 4;
}

void BufferTexture::bind(int unit) const {
    // Leaves `unit` as the active texture unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_BUFFER, m_texture);
}

}  // namespace tessaron::gl
