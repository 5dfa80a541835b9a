// A 2D texture with a chain of smaller levels, in RGBA8 or RGBA16F: maps sampled at a chosen blur (a
// studio light map and its prefiltered bake) and tiled surface scans. Rows are kept in the order they
// are handed over: the first row given is texture coordinate v = 0. Linear filtering between and
// within levels, edges clamped, unless a sampler object says otherwise. The GL object belongs to the
// context current when it was made.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/texture.h"

namespace tessaron::gl {

class MipTexture {
public:
    // Allocates a `width` × `height` texture (both ≥ 1) with `levels` levels, level i being the size
    // halved i times (never below 1); 0 asks for the whole chain down to 1 × 1. The contents start
    // undefined. Thread of the current context.
    MipTexture(int width, int height, TextureFormat format, int levels = 0);
    MipTexture(MipTexture&& other) noexcept;
    MipTexture& operator=(MipTexture&& other) noexcept;
    ~MipTexture();
    MipTexture(const MipTexture&) = delete;
    MipTexture& operator=(const MipTexture&) = delete;

    // The number of levels for a whole chain of a `width` × `height` texture. Pure.
    static int fullChain(int width, int height);

    // Replaces every pixel of `level`: 4 values a pixel, levelWidth × levelHeight pixels. The binding of
    // the active unit is left as it was.
    void upload(int level, const std::uint8_t* rgba);
    void upload(int level, const float* rgba);  // stored as half floats in rgba16f
    // Fills every level after the first from level 0, each the one above drawn over it with linear
    // filtering (for an even side, the mean of two texels), made on the calling thread and uploaded.
    // Waits for the GPU to finish the context's drawing so far (level 0's among it).
    void generateMipmaps();
    // The level after a `width` × `height` level (4 values a pixel), as generateMipmaps makes it: each
    // side halved, rounded down, never below 1; 8-bit values rounded to the nearest step. Pure.
    static std::vector<std::uint8_t> nextLevel(const std::uint8_t* rgba, int width, int height);
    static std::vector<float> nextLevel(const float* rgba, int width, int height);

    // The pixels of `level`, 4 values a pixel, rows in upload order. Waits for the GPU.
    std::vector<float> readFloats(int level) const;
    std::vector<std::uint8_t> readBytes(int level) const;

    // Binds the texture to texture unit `unit` (0…15).
    void bind(int unit) const;

    unsigned id() const { return m_id; }
    int width(int level = 0) const;
    int height(int level = 0) const;
    int levels() const { return m_levels; }
    TextureFormat format() const { return m_format; }

private:
    unsigned m_id = 0;
    int m_width = 0;
    int m_height = 0;
    int m_levels = 1;
    TextureFormat m_format = TextureFormat::rgba8;
};

// Puts `rgba` (every pixel of level 0, 4 bytes a pixel, `texture` being RGBA8) into `texture` with a whole
// chain of smaller levels made from it on the calling thread, as MipTexture::generateMipmaps makes them,
// giving the levels their storage the first time. For a picture that comes from the CPU and is sampled
// with mipmaps: a software driver's glGenerateMipmap draws the levels one after another, waiting for
// each. The binding of the active unit is left as it was.
void uploadWithLevels(Texture& texture, const std::uint8_t* rgba);

}  // namespace tessaron::gl
