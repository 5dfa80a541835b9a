/*
 * Checks a picture against its texture and its own byte count, then repacks either channel order,
 * with straight or premultiplied colour, into a premultiplied RGBA copy and uploads that.
 */
#include "models3d/upload_image.h"

#include <vector>

#include "platform/gl/mip_texture.h"

namespace tessaron {

bool uploadImage(gl::MipTexture& texture, const ImageBytes& image) {
    if (texture.format() != gl::TextureFormat::rgba8) return false;
    if (image.width < 1 || image.height < 1 || !image.pixels) return false;
    if (texture.width() != image.width || texture.height() != image.height) return false;
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (image.size < count * 4) return false;

    std::vector<std::uint8_t> rgba(count * 4);
    const bool swap = image.order == ImageBytes::Order::bgra;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* in = image.pixels + i * 4;
        std::uint8_t* out = rgba.data() + i * 4;
        const unsigned a = in[3];
        for (int c = 0; c < 3; ++c) {
            // For bgra, c = 0 takes red from in[2] and c = 2 takes blue from in[0]. A straight 200
            // at alpha 128 becomes (25600 + 127) / 255 = 100.
            const unsigned v = in[swap ? 2 - c : c];
            // Straight colour is scaled by alpha, rounded to the nearest step.
            out[c] = static_cast<std::uint8_t>(image.premultiplied ? v : (v * a + 127) / 255);
        }
        out[3] = static_cast<std::uint8_t>(a);
    }
    texture.upload(0, rgba.data());
    return true;
}

}  // namespace tessaron
