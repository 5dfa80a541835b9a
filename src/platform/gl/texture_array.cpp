/*
 * Storage for equal RGBA8 slices is allocated once by the constructor, filled one slice at a time
 * by upload(), and put on a texture unit by bind(). The constructor and upload() work through the
 * active unit's binding and restore it through ArrayBindingKeeper, while bind() changes the
 * bindings on purpose. The object owns one GL texture; a move hands it over, and id 0 marks an
 * object that owns none.
 */
#include "platform/gl/texture_array.h"

#include <cassert>
#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {
namespace {

// Making or filling the array binds it to the active unit; put back what a pass had bound there.
class ArrayBindingKeeper {
public:
    ArrayBindingKeeper() { glGetIntegerv(GL_TEXTURE_BINDING_2D_ARRAY, &m_previous); }
    ~ArrayBindingKeeper() { glBindTexture(GL_TEXTURE_2D_ARRAY, static_cast<GLuint>(m_previous)); }
    ArrayBindingKeeper(const ArrayBindingKeeper&) = delete;
    ArrayBindingKeeper& operator=(const ArrayBindingKeeper&) = delete;

private:
    GLint m_previous = 0;
};

}  // namespace

TextureArray::TextureArray(int width, int height, int layers)
    : m_width(width), m_height(height), m_layers(layers) {
    assert(width >= 1 && height >= 1 && layers >= 1 && "a texture array needs at least one pixel and slice");
    // Made before the first bind, since it can only restore the binding it read; its destructor
    // runs at the end of the constructor.
    const ArrayBindingKeeper keep;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_id);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, width, height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Only level 0 exists. GL's default minifying filter reads mipmaps, and without them the
    // texture would be incomplete, so this line is needed for sampling.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

TextureArray::TextureArray(TextureArray&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_layers(other.m_layers) {}

TextureArray& TextureArray::operator=(TextureArray&& other) noexcept {
    if (this != &other) {
        // The old texture goes before its id is overwritten; without the self-check above, a
        // self-move would delete the texture it keeps.
        if (m_id) glDeleteTextures(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        m_layers = other.m_layers;
    }
    return *this;
}

TextureArray::~TextureArray() {
    if (m_id) glDeleteTextures(1, &m_id);
}

void TextureArray::upload(int layer, const std::uint8_t* rgba) {
    assert(layer >= 0 && layer < m_layers && "slice outside the array");
    const ArrayBindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_id);
    // At 4 bytes a pixel every row is a multiple of 4, so this alignment implies no padding: a
    // width of 3 gives rows of 12 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, m_width, m_height, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba);
}

void TextureArray::bind(int unit) const {
    // The unit stays active afterwards, so later texture calls act on it.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_id);
}

}  // namespace tessaron::gl
