/*
 * Wraps a GL sampler object whose filtering, wrapping and comparison are set once at construction;
 * moving hands over the GL name and leaves 0 behind, which the destructor skips.
 */
#include "platform/gl/sampler.h"

#include <utility>

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

Sampler::Sampler(const SamplerSettings& settings) {
    glGenSamplers(1, &m_id);
    // Only minification can blend between levels; GL has no mipmap modes for magnification.
    glSamplerParameteri(m_id, GL_TEXTURE_MIN_FILTER, settings.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glSamplerParameteri(m_id, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = settings.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(m_id, GL_TEXTURE_WRAP_S, wrap);
    glSamplerParameteri(m_id, GL_TEXTURE_WRAP_T, wrap);
    if (settings.compare) {
        glSamplerParameteri(m_id, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(m_id, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

Sampler::Sampler(Sampler&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}

Sampler& Sampler::operator=(Sampler&& other) noexcept {
    if (this != &other) {
        // The name held so far is deleted first, as overwriting m_id would lose it.
        if (m_id) glDeleteSamplers(1, &m_id);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

Sampler::~Sampler() {
    if (m_id) glDeleteSamplers(1, &m_id);
}

void Sampler::bind(int unit) const { glBindSampler(static_cast<GLuint>(unit), m_id); }
// Sampler 0 means none, so the texture's own parameters apply again.
void Sampler::unbind(int unit) { glBindSampler(static_cast<GLuint>(unit), 0); }

}  // namespace tessaron::gl
