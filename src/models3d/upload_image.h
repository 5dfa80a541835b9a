// Copying 8-bit pictures into the controller models' textures: the kit's surface scans, and the printed,
// screen and lettering textures of the renderers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaron {

namespace gl {
class MipTexture;
}

// 8-bit pixels, row by row from the top-left corner (the top row lands at v = 0), 4 bytes a pixel.
struct ImageBytes {
    enum class Order {
        rgba,  // R, G, B, A
        bgra,  // B, G, R, A: Cairo's ARGB32 on a little-endian machine
    };
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;
    std::size_t size = 0;  // bytes at `pixels`
    Order order = Order::rgba;
    bool premultiplied = false;  // colour channels already scaled by alpha (Cairo's are)
};

// Copies `image` into level 0 of `texture`, as premultiplied RGBA. False, and the texture untouched, when
// the texture is not RGBA8, its level 0 is not exactly the image's size, or the image has no pixels or
// fewer bytes than width × height × 4. The caller makes the texture at the image's size. Thread of the
// texture's context.
bool uploadImage(gl::MipTexture& texture, const ImageBytes& image);

}  // namespace tessaron
