#include "platform/gl/render_target.h"

#include "platform/gl/gl_api.h"

namespace tessaron::gl {

RenderTarget::RenderTarget(int width, int height, TextureFormat format)
    : m_texture(width, height, format), m_framebuffer(m_texture) {}

std::unique_ptr<RenderTarget> RenderTarget::make(int width, int height, TextureFormat format) {
    if (width < 1 || height < 1) return nullptr;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > largest || height > largest) return nullptr;
    // Earlier errors belong to someone else; drain them so that only this allocation is judged.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    std::unique_ptr<RenderTarget> target(new RenderTarget(width, height, format));
    if (glGetError() != GL_NO_ERROR || !target->m_framebuffer.complete()) return nullptr;
    return target;
}

}  // namespace tessaron::gl
