// A buffer texture: a plain array of float records that a shader reads by index with texelFetch on a
// samplerBuffer, four floats a texel (the grown effects' instance records). The GL objects belong to
// the context current when it was made.
#pragma once

#include <cstddef>

namespace tessaron::gl {

class BufferTexture {
public:
    // An empty buffer texture (RGBA32F texels). Thread of the current context.
    BufferTexture();
    BufferTexture(BufferTexture&& other) noexcept;
    BufferTexture& operator=(BufferTexture&& other) noexcept;
    ~BufferTexture();
    BufferTexture(const BufferTexture&) = delete;
    BufferTexture& operator=(const BufferTexture&) = delete;

    // Replaces the contents with `count` floats (a multiple of 4: one texel per four). The storage grows
    // as needed and is kept for the next upload. The texture binding of the active unit is left as it was.
    void upload(const float* values, std::size_t count);

    // Makes the storage exactly `bytes` long when it holds less (what it held is lost); a larger storage
    // is kept. Thread of the current context.
    void reserve(std::size_t bytes);

    // Binds it to texture unit `unit` (0…15).
    void bind(int unit) const;

    unsigned id() const { return m_texture; }            // the GL texture name
    std::size_t capacity() const { return m_capacity; }  // bytes of storage
    // Texels (records of four floats) of the last upload.
    std::size_t texels() const { return m_texels; }

private:
    unsigned m_buffer = 0;
    unsigned m_texture = 0;
    std::size_t m_capacity = 0;  // bytes allocated for the buffer
    std::size_t m_texels = 0;
};

}  // namespace tessaron::gl
