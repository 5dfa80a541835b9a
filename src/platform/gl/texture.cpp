/*
 * Creates, fills and binds 2D textures, and keeps a process-wide table of the ones marked steady.
 * Changing a texture's pixels or sampling through its methods gives a marked texture a new
 * generation, so a reader that remembers the old number can tell that the texture changed.
 * Deleting a texture first removes its mark. Table access goes through one mutex, while the GL
 * calls run outside it and need the texture's context current.
 */
#include "platform/gl/texture.h"

#include <EGL/egl.h>

#include <cassert>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gl/gl_api.h"
#include "platform/gl/texture_format_gl.h"

namespace tessaron::gl {
namespace {

// The steady textures by context (EGL's current one; none for the window's GLX context) and GL name,
// with their generations.
struct SteadyTextures {
    std::mutex mutex;
    std::map<std::pair<void*, unsigned>, std::uint64_t> generations;
    // One counter serves every texture, so no number is given twice. Marking A gives 1, marking B
    // gives 2, and uploading to A then gives 3; 0 is left to mean not steady.
    std::uint64_t last = 0;
};

SteadyTextures& steadyTextures() {
    static auto* textures = new SteadyTextures();  // never freed: textures may go at exit
    return *textures;
}

// GL names are unique only within a context, or a group that shares objects, so the context is
// part of the key.
std::pair<void*, unsigned> steadyKey(unsigned texture) {
    return {static_cast<void*>(eglGetCurrentContext()), texture};
}

// Making or filling a texture binds it to the active unit; put back what was bound there, so that
// textures a pass has bound for sampling stay bound.
class TextureBindingKeeper {
public:
    // Reads the active unit's binding, so the active unit must not change before the destructor
    // runs.
    TextureBindingKeeper() { glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous); }
    ~TextureBindingKeeper() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }
    TextureBindingKeeper(const TextureBindingKeeper&) = delete;
    TextureBindingKeeper& operator=(const TextureBindingKeeper&) = delete;

private:
    GLint m_previous = 0;
};

}  // namespace

void markSteady(unsigned texture) {
    SteadyTextures& s = steadyTextures();
    const std::lock_guard lock(s.mutex);
    // Marking a texture again also gives it a new generation.
    s.generations[steadyKey(texture)] = ++s.last;
}

void steadyContentsChanged(unsigned texture) {
    SteadyTextures& s = steadyTextures();
    const std::lock_guard lock(s.mutex);
    // A texture that was never marked stays unmarked, so the upload paths can call this for any
    // texture.
    if (const auto found = s.generations.find(steadyKey(texture)); found != s.generations.end())
        found->second = ++s.last;
}

void forgetSteady(unsigned texture) {
    SteadyTextures& s = steadyTextures();
    const std::lock_guard lock(s.mutex);
    s.generations.erase(steadyKey(texture));
}

std::uint64_t steadyGeneration(unsigned texture) {
    SteadyTextures& s = steadyTextures();
    const std::lock_guard lock(s.mutex);
    const auto found = s.generations.find(steadyKey(texture));
    return found != s.generations.end() ? found->second : 0;
}

Texture::Texture(int width, int height, TextureFormat format)
    : m_width(width), m_height(height), m_format(format) {
    assert(width >= 1 && height >= 1 && "a texture needs at least one pixel");
    const TextureBindingKeeper keep;
    glGenTextures(1, &m_id);
    glBindTexture(GL_TEXTURE_2D, m_id);
    const GLint internal = internalFormatOf(format);
    const GLenum type = pixelTypeOf(format);
    // The null pointer allocates storage without filling it.
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width, height, 0, GL_RGBA, type, nullptr);
    // GL's default minifying filter reads mipmap levels; with level 0 alone, the texture would be
    // incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void Texture::setNearestRepeat(bool on) {
    // The pixels stay the same, but what is drawn from them does not, so this counts as a change.
    steadyContentsChanged(m_id);
    const TextureBindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    const GLint filter = on ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = on ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// A mark is stored under the GL name, so it moves along with the name.
Texture::Texture(Texture&& other) noexcept
    : m_id(std::exchange(other.m_id, 0)),
      m_width(other.m_width),
      m_height(other.m_height),
      m_format(other.m_format) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        if (m_id) {
            // Forgotten before deletion, as GL may give the same name to a new texture, which
            // would then inherit the mark.
            forgetSteady(m_id);
            glDeleteTextures(1, &m_id);
        }
        m_id = std::exchange(other.m_id, 0);
        m_width = other.m_width;
        m_height = other.m_height;
        m_format = other.m_format;
    }
    return *this;
}

Texture::~Texture() {
    if (m_id) {
        forgetSteady(m_id);
        glDeleteTextures(1, &m_id);
    }
}

// Rows of 4-byte pixels are always 4-aligned, so the default unpack alignment fits; set it anyway in
// case another caller changed it.
void Texture::upload(const std::uint8_t* rgba) {
    steadyContentsChanged(m_id);
    const TextureBindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Writes into the existing storage, so `rgba` must hold width × height × 4 bytes: 32 for a 4 ×
    // 2 texture.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

void Texture::upload(const float* rgba) {
    steadyContentsChanged(m_id);
    const TextureBindingKeeper keep;
    glBindTexture(GL_TEXTURE_2D, m_id);
    // A pixel is four 4-byte floats, 16 bytes, so rows are 4-aligned here too.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_RGBA, GL_FLOAT, rgba);
}

void Texture::bind(int unit) const {
    // Unlike the other methods, this leaves its changes in place: `unit` stays the active one
    // afterwards.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, m_id);
}

}  // namespace tessaron::gl
