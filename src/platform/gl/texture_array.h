// A two-dimensional texture array in RGBA8: a stack of equal slices that a shader samples as
// sampler2DArray (the slit-scan's 32 frames). Linear filtering, edges clamped. The GL object belongs to
// the context current when it was made.
#pragma once

#include <cstdint>

namespace tessaron::gl {

class TextureArray {
public:
    // Allocates `layers` slices of `width` × `height` (all ≥ 1) with undefined contents. Thread of the
    // current context.
    TextureArray(int width, int height, int layers);
    TextureArray(TextureArray&& other) noexcept;
    TextureArray& operator=(TextureArray&& other) noexcept;
    ~TextureArray();
    TextureArray(const TextureArray&) = delete;
    TextureArray& operator=(const TextureArray&) = delete;

    // Replaces every pixel of slice `layer` (0 ≤ layer < layers()); rows in GL order, bottom first,
    // 4 bytes a pixel. The binding of the active unit is left as it was.
    void upload(int layer, const std::uint8_t* rgba);

    // Binds the array to texture unit `unit` (0…15).
    void bind(int unit) const;

    unsigned id() const { return m_id; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int layers() const { return m_layers; }

private:
    unsigned m_id = 0;
    int m_width = 0;
    int m_height = 0;
    int m_layers = 0;
};

}  // namespace tessaron::gl
