/*
 * Renders into level 0 of a texture or array slice through a framebuffer object, and copies the
 * result back to the CPU as an Image. The constructors and complete() put the former draw
 * framebuffer back when they are done, whereas bind() and unbind() change the binding for the
 * caller. read() touches the read binding alone and restores it. Image and halfSizeImage() work on
 * plain memory and make no GL calls.
 */
#include "platform/gl/framebuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"
#include "platform/gl/texture_array.h"

namespace tessaron::gl {

// The offset is counted in pixels, then multiplied by 4: in an image 10 wide, pixel (3, 2) starts
// at byte (2 × 10 + 3) × 4 = 92. The casts come before the multiplication so that a large image
// cannot overflow int.
const std::uint8_t* Image::pixel(int x, int y) const {
    assert(x >= 0 && x < width && y >= 0 && y < height && "pixel outside the image");
    return rgba.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

Image halfSizeImage(const Image& image) {
    Image half;
    half.width = std::max(1, image.width / 2);
    half.height = std::max(1, image.height / 2);
    half.rgba.assign(static_cast<std::size_t>(half.width) * static_cast<std::size_t>(half.height) * 4, 0);
    // pixel() checks the coordinates against width and height but not against the size of rgba, so
    // a buffer too short for its stated size is turned away here and gives zeroed pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() <
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return half;
    // A side of 1 has no second row or column: its one pixel stands for both.
    const int dx = image.width > 1 ? 1 : 0;
    const int dy = image.height > 1 ? 1 : 0;
    std::uint8_t* out = half.rgba.data();
    // With a width of 5, half.width is 2 and the columns read are 0 to 3, so column 4 is never
    // touched and 2 * x + dx stays inside.
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            const std::uint8_t* a = image.pixel(2 * x, 2 * y);
            const std::uint8_t* b = image.pixel(2 * x + dx, 2 * y);
            const std::uint8_t* c = image.pixel(2 * x, 2 * y + dy);
            const std::uint8_t* d = image.pixel(2 * x + dx, 2 * y + dy);
            // Adding 2 before the division rounds to nearest: a sum of 2 gives 1, a sum of 1 gives
            // 0. Four times 255 gives 1022 / 4 = 255, so the cast cannot wrap.
            for (int i = 0; i < 4; ++i)
                *out++ = static_cast<std::uint8_t>((a[i] + b[i] + c[i] + d[i] + 2) / 4);
        }
    }
    return half;
}

Framebuffer::Framebuffer(const Texture& colour) : m_width(colour.width()), m_height(colour.height()) {
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_id);
    glBindFramebuffer(GL_FRAMEBUFFER, m_id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour.id(), 0);
    // GL_FRAMEBUFFER sets the draw and read bindings together, so both hold the former draw
    // framebuffer from here on.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

Framebuffer::Framebuffer(const TextureArray& colour, int layer)
    : m_width(colour.width()), m_height(colour.height()) {
    assert(layer >= 0 && layer < colour.layers() && "slice outside the array");
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &m_id);
    glBindFramebuffer(GL_FRAMEBUFFER, m_id);
    // The 0 is the mipmap level; the slice comes after it.
    glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colour.id(), 0, layer);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// The source keeps its size but its id becomes 0, so its destructor deletes nothing. GL reads id 0
// as the default framebuffer, so a moved-from object is fit only for assignment or destruction.
Framebuffer::Framebuffer(Framebuffer&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)), m_width(other.m_width), m_height(other.m_height) {}

Framebuffer& Framebuffer::operator=(Framebuffer&& other) noexcept {
    // Without this test, assigning an object to itself would delete the framebuffer it goes on
    // holding.
    if (this != &other) {
        if (m_id) glDeleteFramebuffers(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
    }
    return *this;
}

Framebuffer::~Framebuffer() {
    if (m_id) glDeleteFramebuffers(1, &m_id);
}

bool Framebuffer::complete() const {
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_id);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ok;
}

void Framebuffer::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, m_id);
    glViewport(0, 0, m_width, m_height);
}

// The viewport stays as bind() last set it, so a caller that goes on to draw in the window sets
// its own.
void Framebuffer::unbind() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

Image Framebuffer::read() const {
    Image image;
    image.width = m_width;
    image.height = m_height;
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(m_height));
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_id);
    // The read buffer is state of the framebuffer bound for reading, so this has to follow the
    // bind.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // A row is a multiple of 4 bytes at any width, so this alignment adds no padding and rowBytes
    // matches what GL writes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Everything queued is finished first. Mesa's software rasteriser can hand a read the pixels of a
    // target it is still drawing a chain of passes into (a stage picture read right after its frame came
    // back as the first pass's clear left it, one read in four); the read waits for the GPU anyway.
    glFinish();
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL's last row becomes the image's first: with a height of 3, row 0 is copied from row 2, row
    // 1 from row 1 and row 2 from row 0.
    image.rgba.resize(bottomUp.size());
    for (int row = 0; row < m_height; ++row)
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(m_height - 1 - row) * rowBytes, rowBytes);
    return image;
}

}  // namespace tessaron::gl
