// The uniform records of one frame's draws in one buffer, a record a draw at its own offset. Written
// whole before the frame's first draw into fresh storage, so that no draw's record is rewritten while
// the driver may still read the one before: a software rasteriser that still holds the frame's earlier
// draws would otherwise have to draw them out before each rewrite. Thread of its context.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "devices/render/device_shader.h"
#include "platform/gl/gl_api.h"

namespace tessaron {

class DeviceUniformRing {
public:
    DeviceUniformRing() {
        GLint align = 256;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
        const auto a = static_cast<std::size_t>(std::max(align, 1));
        m_stride = (sizeof(device::U) + a - 1) / a * a;
        glGenBuffers(1, &m_buffer);
    }
    ~DeviceUniformRing() {
        if (m_buffer) glDeleteBuffers(1, &m_buffer);
    }
    DeviceUniformRing(const DeviceUniformRing&) = delete;
    DeviceUniformRing& operator=(const DeviceUniformRing&) = delete;

    // Puts `records` into fresh storage, the record of index i at i × the stride; false when GL gives no
    // buffer.
    bool fill(const std::vector<const device::U*>& records) {
        if (!m_buffer || records.empty()) return false;
        m_bytes.assign(records.size() * m_stride, 0);
        for (std::size_t i = 0; i < records.size(); ++i)
            std::memcpy(m_bytes.data() + i * m_stride, records[i], sizeof(device::U));
        GLint previous = 0;
        glGetIntegerv(GL_UNIFORM_BUFFER_BINDING, &previous);
        glBindBuffer(GL_UNIFORM_BUFFER, m_buffer);
        glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_UNIFORM_BUFFER, static_cast<GLuint>(previous));
        return true;
    }
    // Binds the record of index `i` to the block's binding.
    void bind(std::size_t i) const {
        glBindBufferRange(GL_UNIFORM_BUFFER, device::kBindingU, m_buffer, static_cast<GLintptr>(i * m_stride),
                          sizeof(device::U));
    }

private:
    unsigned m_buffer = 0;
    std::size_t m_stride = 0;
    std::vector<unsigned char> m_bytes;
};

}  // namespace tessaron
