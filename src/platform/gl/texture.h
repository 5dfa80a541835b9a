// A 2D texture in RGBA8 or RGBA16F: the stage's render targets, pictures and video frames. Linear
// filtering, edges clamped. The GL object belongs to the context current when it was made.
#pragma once

#include <cstdint>

namespace tessaron::gl {

enum class TextureFormat {
    rgba8,    // 8 bits a channel, 0…1
    rgba16f,  // half floats a channel, for passes that keep values above 1
    rgba32f,  // full floats a channel, for passes that pack whole numbers into a channel
};

class Texture {
public:
    // Allocates a `width` × `height` texture (both ≥ 1) with undefined contents. Thread of the
    // current context.
    Texture(int width, int height, TextureFormat format);
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces every pixel (the binding of the active texture unit is left as it was). Rows run in GL order,
    // the first row at the bottom; 4 values a pixel.
    void upload(const std::uint8_t* rgba);  // 8-bit channels
    void upload(const float* rgba);         // float channels (stored as half floats in rgba16f)

    // Samples the nearest pixel and repeats past the edges (true), or filters linearly and clamps (false,
    // as made). For tiles that repeat pixel for pixel.
    void setNearestRepeat(bool on);

    // Binds the texture to texture unit `unit` (0…15).
    void bind(int unit) const;

    unsigned id() const { return m_id; }  // the GL name, e.g. for ImGui::Image
    int width() const { return m_width; }
    int height() const { return m_height; }
    TextureFormat format() const { return m_format; }

private:
    unsigned m_id = 0;
    int m_width = 0;
    int m_height = 0;
    TextureFormat m_format = TextureFormat::rgba8;
};

// Steady textures, for a window that redraws only what changed: what is drawn from a texture is taken
// to change every frame unless its owner marks the texture steady once its pixels are in. A steady
// texture's generation is new whenever it is written again through Texture (upload, its sampling) or
// its owner says it was written otherwise (steadyContentsChanged); a Texture that deletes it forgets
// the mark. Marks belong to the GL context current when they are made, and are read for the context
// current then. Any thread.
void markSteady(unsigned texture);
void steadyContentsChanged(unsigned texture);
void forgetSteady(unsigned texture);
// The texture's generation, 0 when it is not steady.
std::uint64_t steadyGeneration(unsigned texture);

}  // namespace tessaron::gl
