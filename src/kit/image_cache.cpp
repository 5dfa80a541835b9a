/*
 * Turns finished Cairo surfaces into RGBA bytes and keeps the latest such pictures in a list
 * ordered by use. A draw looks its key up, makes the picture if it is missing, moves it to the
 * front, gets a texture for it from the kit and hands both to the painter as one quad. Entry and
 * texture share the key, so they must be dropped together.
 */
#include "kit/image_cache.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/texture.h"

namespace tessaron {

PremultipliedImage PremultipliedImage::fromCairo(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    PremultipliedImage image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A surface without pixels gives an empty image, which the cache treats as nothing to show.
    if (!data) return {};
    std::uint8_t* out = image.rgba.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, out += 4) {
            std::uint32_t p = 0;
            std::memcpy(
                &p, data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4);
            // Shifting the whole word works in either byte order: 0x80402010 gives red 64, green
            // 32, blue 16 and alpha 128.
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = static_cast<std::uint8_t>(p >> 24);
        }
    return image;
}

std::array<int, 4> PremultipliedImage::at(int x, int y) const {
    const std::size_t k =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[k], rgba[k + 1], rgba[k + 2], rgba[k + 3]};
}

ImageCache::Shown ImageCache::shown(const std::string& key, const std::function<PremultipliedImage()>& make) {
    auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.key == key; });
    if (found != m_items.end()) {
        // Splicing relinks the node, so no pixels are copied and pointers to the image stay valid.
        m_items.splice(m_items.begin(), m_items, found);
    } else {
        PremultipliedImage made = make();
        if (made.rgba.empty()) return {};
        ++m_made;
        m_items.push_front({key, std::move(made)});
        while (m_items.size() > m_capacity) {
            // The texture goes first, while the entry still holds its key. The capacity must be at
            // least 1, so that the entry just added survives.
            KitContext::current().dropTexture(m_items.back().key);
            m_items.pop_back();
        }
    }
    const Entry& front = m_items.front();
    const unsigned texture = KitContext::current().texture(front.key, [&front] {
        auto made =
            std::make_unique<gl::Texture>(front.image.width, front.image.height, gl::TextureFormat::rgba8);
        made->upload(front.image.rgba.data());  // rows from the top: texture coordinate 0 is the top
        return made;
    });
    // The image pointer leads into the list and holds until this entry is evicted.
    return {texture, front.image.width, front.image.height, &front.image};
}

void ImageCache::draw(Painter& painter, const std::string& key,
                      const std::function<PremultipliedImage()>& make, ImVec2 min, ImVec2 max) {
    const Shown picture = shown(key, make);
    if (!picture.image) return;
    painter.premultipliedPolygon(picture.texture, {min, {max.x, min.y}, max, {min.x, max.y}},
                                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, picture.image);
}

}  // namespace tessaron
