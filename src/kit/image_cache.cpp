#include "kit/image_cache.h"

#include <algorithm>
#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/gl/texture.h"

namespace tessaron {

std::array<int, 4> PremultipliedImage::at(int x, int y) const {
    const std::size_t k =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[k], rgba[k + 1], rgba[k + 2], rgba[k + 3]};
}

void ImageCache::draw(Painter& painter, const std::string& key,
                      const std::function<PremultipliedImage()>& make, ImVec2 min, ImVec2 max) {
    auto found = std::find_if(m_items.begin(), m_items.end(), [&](const Entry& e) { return e.key == key; });
    if (found != m_items.end()) {
        m_items.splice(m_items.begin(), m_items, found);
    } else {
        PremultipliedImage made = make();
        if (made.rgba.empty()) return;
        ++m_made;
        m_items.push_front({key, std::move(made)});
        while (m_items.size() > m_capacity) {
            KitContext::current().dropTexture(m_items.back().key);
            m_items.pop_back();
        }
    }
    const Entry& shown = m_items.front();
    const unsigned texture = KitContext::current().texture(shown.key, [&shown] {
        auto made =
            std::make_unique<gl::Texture>(shown.image.width, shown.image.height, gl::TextureFormat::rgba8);
        made->upload(shown.image.rgba.data());  // rows from the top: texture coordinate 0 is the top
        return made;
    });
    painter.premultipliedPolygon(texture, {min, {max.x, min.y}, max, {min.x, max.y}},
                                 {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, &shown.image);
}

}  // namespace tessaron
