// What each TextureFormat is in GL: its internal format and the pixel type its storage is given in.
#pragma once

#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"

namespace tessaron::gl {

inline GLint internalFormatOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::rgba32f:
            return GL_RGBA32F;
        case TextureFormat::rgba16f:
            return GL_RGBA16F;
        case TextureFormat::rgba8:
            break;
    }
    return GL_RGBA8;
}

inline GLenum pixelTypeOf(TextureFormat format) {
    switch (format) {
        case TextureFormat::rgba32f:
            return GL_FLOAT;
        case TextureFormat::rgba16f:
            return GL_HALF_FLOAT;
        case TextureFormat::rgba8:
            break;
    }
    return GL_UNSIGNED_BYTE;
}

}  // namespace tessaron::gl
