// A uniform buffer: bytes a uniform block reads, bound to one of the context's binding points. The GL
// object belongs to the context current when it was made.
#pragma once

#include <cstddef>

namespace tessaron::gl {

class UniformBuffer {
public:
    // Allocates `size` bytes (≥ 1), contents undefined. Thread of the current context.
    explicit UniformBuffer(std::size_t size);
    UniformBuffer(UniformBuffer&& other) noexcept;
    UniformBuffer& operator=(UniformBuffer&& other) noexcept;
    ~UniformBuffer();
    UniformBuffer(const UniformBuffer&) = delete;
    UniformBuffer& operator=(const UniformBuffer&) = delete;

    // Replaces the first `size` bytes (at most the buffer's size) with `data`.
    void update(const void* data, std::size_t size);
    // Binds the whole buffer to uniform binding point `binding`.
    void bind(int binding) const;

    unsigned id() const { return m_id; }
    std::size_t size() const { return m_size; }

private:
    unsigned m_id = 0;
    std::size_t m_size = 0;
};

}  // namespace tessaron::gl
