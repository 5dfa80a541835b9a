/*
 * Owns one GL sync object per Fence: insert() creates it, a move passes it on and leaves null
 * behind, and the destructor deletes what is still held. signalled() polls and wait() blocks, and
 * both answer false when there is no sync.
 */
#include "platform/gl/fence.h"

#include <cstdint>
#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

Fence Fence::insert() {
    GLsync sync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    // signalled() flushes nothing itself, so without this a caller that only polls could wait for
    // a fence still queued on the CPU side.
    glFlush();
    return Fence(sync);
}

Fence::Fence(Fence&& other) noexcept : m_sync(std::exchange(other.m_sync, nullptr)) {}

Fence& Fence::operator=(Fence&& other) noexcept {
    if (this != &other) {
        if (m_sync) glDeleteSync(static_cast<GLsync>(m_sync));
        m_sync = std::exchange(other.m_sync, nullptr);
    }
    return *this;
}

Fence::~Fence() {
    if (m_sync) glDeleteSync(static_cast<GLsync>(m_sync));
}

bool Fence::signalled() const {
    if (!m_sync) return false;
    GLint status = GL_UNSIGNALED;
    glGetSynciv(static_cast<GLsync>(m_sync), GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

bool Fence::wait(double seconds) const {
    if (!m_sync) return false;
    // Zero, negative and NaN inputs become 0, which turns the wait into a poll; 0.5 becomes
    // 500,000,000 ns.
    const auto nanoseconds = static_cast<GLuint64>(seconds > 0 ? seconds * 1e9 : 0);
    const GLenum result =
        glClientWaitSync(static_cast<GLsync>(m_sync), GL_SYNC_FLUSH_COMMANDS_BIT, nanoseconds);
    return result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
}

}  // namespace tessaron::gl
