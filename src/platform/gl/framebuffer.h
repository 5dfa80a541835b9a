// A framebuffer that renders into one texture, and read-back of what it holds into plain pixels with
// the first row at the top (GL keeps the bottom row first; read-back flips it).
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron::gl {

class Texture;
class TextureArray;

// 8-bit RGBA pixels, row by row from the top-left corner, 4 bytes a pixel, no padding.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The 4 bytes of pixel (x, y), y counted from the top. Asserts the pixel is inside.
    const std::uint8_t* pixel(int x, int y) const;
};

// The image at half its width and height (each at least 1), every pixel the mean of a 2 × 2 block of
// premultiplied RGBA; the last column or row of an odd side, and the block's half beyond a side of 1, are
// left out. An image without pixels gives one clear pixel. Any thread; no GL.
Image halfSizeImage(const Image& image);

class Framebuffer {
public:
    // Attaches `colour` as the only colour target. The texture must outlive the framebuffer. Thread of
    // the current context.
    explicit Framebuffer(const Texture& colour);
    // Attaches slice `layer` of an array texture instead (0 ≤ layer < layers()).
    Framebuffer(const TextureArray& colour, int layer);
    Framebuffer(Framebuffer&& other) noexcept;
    Framebuffer& operator=(Framebuffer&& other) noexcept;
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // Whether GL accepts the attachment (false, e.g., for a format the driver cannot render to).
    bool complete() const;

    // Binds it for drawing and sets the viewport to the whole texture.
    void bind() const;
    // Binds the default framebuffer (the window's, or none offscreen).
    static void unbind();

    // Reads the whole target back as 8-bit RGBA, top row first. Values of a half-float target are
    // clamped to 0…1. Waits for the GPU to finish drawing.
    Image read() const;

    unsigned id() const { return m_id; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    unsigned m_id = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace tessaron::gl
