// A texture with its framebuffer: something a pass can draw into and a later pass can sample. The
// stage's frame targets, its snapshot and a view's drawable are each one of these.
#pragma once

#include <memory>

#include "platform/gl/framebuffer.h"
#include "platform/gl/texture.h"

namespace tessaron::gl {

class RenderTarget {
public:
    // Makes a `width` × `height` target, or null when it cannot be had: a size below 1 or above the
    // driver's largest texture, memory refused, or a framebuffer the driver does not accept. The
    // contents start undefined. Thread of the current context.
    static std::unique_ptr<RenderTarget> make(int width, int height,
                                              TextureFormat format = TextureFormat::rgba8);

    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    const Texture& texture() const { return m_texture; }
    const Framebuffer& framebuffer() const { return m_framebuffer; }
    int width() const { return m_texture.width(); }
    int height() const { return m_texture.height(); }

private:
    RenderTarget(int width, int height, TextureFormat format);
    Texture m_texture;
    Framebuffer m_framebuffer;  // declared after the texture it draws into
};

}  // namespace tessaron::gl
