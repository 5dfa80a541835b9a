// Pictures painted on the processor (by Cairo) and shown through textures: their premultiplied pixels,
// and a small cache of the ones drawn last, by key. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

struct _cairo_surface;

namespace tessaron {

class Painter;

// Premultiplied RGBA pixels, rows from the top.
struct PremultipliedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixels of a Cairo ARGB32 image surface (premultiplied, native-endian words), flushed first.
    static PremultipliedImage fromCairo(_cairo_surface* surface);

    std::array<int, 4> at(int x, int y) const;  // r, g, b, a
    std::uint8_t alpha(int x, int y) const { return static_cast<std::uint8_t>(at(x, y)[3]); }
};

// The last `capacity` images drawn, most recent first, each shown through its own texture of the kit
// context, which goes with it. Keep the capacity above the number drawn in one frame: an evicted image's
// texture is deleted at once.
class ImageCache {
public:
    explicit ImageCache(std::size_t capacity) : m_capacity(capacity) {}

    // Draws the image `key` names over `min`…`max`, made by `make` unless it is cached; an empty image
    // draws nothing and is not kept.
    void draw(Painter& painter, const std::string& key, const std::function<PremultipliedImage()>& make,
              ImVec2 min, ImVec2 max);
    // The texture that shows the image `key` names and the image's size in pixels, made as draw makes
    // it; texture 0 for an empty image.
    struct Shown {
        unsigned texture = 0;
        int width = 0;
        int height = 0;
        const PremultipliedImage* image = nullptr;
    };
    Shown shown(const std::string& key, const std::function<PremultipliedImage()>& make);
    // Images made since start (each cached one counts once), for tests of the cache.
    int imagesMade() const { return m_made; }

private:
    struct Entry {
        std::string key;
        PremultipliedImage image;
    };
    std::list<Entry> m_items;
    std::size_t m_capacity;
    int m_made = 0;
};

}  // namespace tessaron
