#include "platform/gl/mip_texture.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "platform/gl/gl_api.h"
#include "platform/gl/texture_format_gl.h"

namespace tessaron::gl {
namespace {

// Filling a texture binds it to the active unit; put back what was bound there.
class BindingKeeper {
public:
    BindingKeeper() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous); }
    ~BindingKeeper() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    BindingKeeper(const BindingKeeper&) = delete;
    BindingKeeper& operator=(const BindingKeeper&) = delete;

private:
    GLint m_previous = 0;
};

}  // namespace

int MipTexture::fullChain(int width, int height) {
    int levels = 1;
    for (int side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

MipTexture::MipTexture(int width, int height, TextureFormat format, int levels)
    : m_width(width), m_height(height), m_format(format) {
    assert(width >= 1 && height >= 1 && "a texture needs at least one pixel");
    const int whole = fullChain(width, height);
    m_levels = levels <= 0 ? whole : std::min(levels, whole);
    const BindingKeeper keep;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    const GLint internal = internalFormatOf(format);
    const GLenum type = pixelTypeOf(format);
    for (int level = 0; level < m_levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, internal, this->width(level), this->height(level), 0, GL_RGBA,
                     type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, m_levels - 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

MipTexture::MipTexture(MipTexture&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_levels(other.m_levels),
      m_format(other.m_format) {}

MipTexture& MipTexture::operator=(MipTexture&& other) noexcept {
    if (this != &other) {
        if (m_id) glDeleteTextures(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        m_levels = other.m_levels;
        m_format = other.m_format;
    }
    return *this;
}

MipTexture::~MipTexture() {
    if (m_id) glDeleteTextures(1, &m_id);
}

int MipTexture::width(int level) const { return std::max(1, m_width >> level); }
int MipTexture::height(int level) const { return std::max(1, m_height >> level); }

void MipTexture::upload(int level, const std::uint8_t* rgba) {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width(level), height(level), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void MipTexture::upload(int level, const float* rgba) {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, width(level), height(level), GL_RGBA, GL_FLOAT, rgba);
}

void MipTexture::generateMipmaps() {
    if (m_levels < 2) return;
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glGenerateMipmap(GL_TEXTURE_2D);
}

std::vector<float> MipTexture::readFloats(int level) const {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    std::vector<float> pixels(static_cast<std::size_t>(width(level)) *
                              static_cast<std::size_t>(height(level)) * 4);
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<std::uint8_t> MipTexture::readBytes(int level) const {
    assert(level >= 0 && level < m_levels && "level outside the chain");
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width(level)) *
                                     static_cast<std::size_t>(height(level)) * 4);
    const BindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void MipTexture::bind(int unit) const {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, m_id);
}

}  // namespace tessaron::gl
