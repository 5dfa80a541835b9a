/*
 * A fixed-size GL buffer is allocated by the constructor, filled from its start by update() and
 * attached to an indexed binding point by bind(). The constructor and update() borrow the general
 * GL_UNIFORM_BUFFER binding and put back what was there. Ownership follows m_id, where 0 means
 * there is nothing to delete.
 */
#include "platform/gl/uniform_buffer.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

UniformBuffer::UniformBuffer(std::size_t size) : m_size(size) {
    assert(size >= 1 && "a uniform buffer needs at least one byte");
    GLint previous = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
    glGenBuffers(1, &m_id);
    glBindBuffer(GL_UNIFORM_BUFFER, m_id);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
}

// The moved-from buffer keeps its size but has id 0, so its destructor deletes nothing.
UniformBuffer::UniformBuffer(UniformBuffer&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_size(other.m_size) {}

UniformBuffer& UniformBuffer::operator=(UniformBuffer&& other) noexcept {
    if (this != &other) {
        if (m_id) glDeleteBuffers(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
        m_size = other.m_size;
    }
    return *this;
}

UniformBuffer::~UniformBuffer() {
    if (m_id) glDeleteBuffers(1, &m_id);
}

void UniformBuffer::update(const void* data, std::size_t size) {
    GLint previous = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
    glBindBuffer(GL_UNIFORM_BUFFER, m_id);
    // The size is clamped to the storage: 100 bytes offered to a 64-byte buffer write 64. With
    // fewer bytes than the buffer holds, the rest keeps its contents.
    glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(std::min(size, m_size)), data);
    glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
}

void UniformBuffer::bind(int binding) const {
    // This call also replaces the general GL_UNIFORM_BUFFER binding, which is not restored here.
    glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), m_id, 0,
                      static_cast<GLsizeiptr>(m_size));
}

}  // namespace tessaron::gl
