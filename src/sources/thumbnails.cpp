/*
 * Makes small pictures from files and keeps them by path for later requests. A request that misses
 * the cache goes from the main thread to the worker, which decodes and shrinks, and comes back
 * through the main queue, where the image is stored and handed over. The map and the scale are
 * used only on the main thread and so need no lock; the worker gets its sizes by value and calls
 * only the static decode.
 */
#include "sources/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/main_queue.h"
#include "platform/media/picture_decoder.h"

namespace tessaron {

namespace {

// Averages each destination pixel over the source pixels it covers. The colours are premultiplied, so
// a plain average blends transparent edges correctly.
RgbaImage shrink(const RgbaImage& from, int width, int height) {
    RgbaImage to;
    to.width = width;
    to.height = height;
    to.rows = from.rows;
    to.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The source range under one destination pixel, its end left out: shrinking 10 to 4 gives 0–2,
    // 2–5, 5–7 and 7–10, without gaps or overlap. The product is 64-bit against overflow, and a
    // range holds at least one pixel, so the divisor below is never 0.
    auto span = [](int at, int size, int fromSize) {
        const int start = static_cast<int>(static_cast<std::int64_t>(at) * fromSize / size);
        const int end = static_cast<int>(static_cast<std::int64_t>(at + 1) * fromSize / size);
        return std::pair{start, std::max(end, start + 1)};
    };
    for (int y = 0; y < height; ++y) {
        const auto [y0, y1] = span(y, height, from.height);
        for (int x = 0; x < width; ++x) {
            const auto [x0, x1] = span(x, width, from.width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* row =
                    from.rgba.data() + (static_cast<std::size_t>(sy) * from.width + x0) * 4;
                for (int sx = x0; sx < x1; ++sx, row += 4) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[c];
                }
            }
            const unsigned n = static_cast<unsigned>((y1 - y0) * (x1 - x0));
            std::uint8_t* out = to.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            // Adding half the divisor rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
            for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return to;
}

}  // namespace

Thumbnails& Thumbnails::shared() {
    TESSARON_ASSERT_MAIN();
    // Never destroyed: views may ask until the very end of the run.
    static Thumbnails* const cache = new Thumbnails();
    return *cache;
}

Thumbnails::Thumbnails() = default;
Thumbnails::~Thumbnails() = default;

void Thumbnails::setScale(double scale) {
    TESSARON_ASSERT_MAIN();
    if (std::isfinite(scale) && scale > 0) m_scale = scale;
}

void Thumbnails::thumbnail(const std::filesystem::path& file, double width, double height, Done done) {
    TESSARON_ASSERT_MAIN();
    const std::string key = file.string();
    if (auto made = m_made.find(key); made != m_made.end()) {
        done(made->second);
        return;
    }
    auto pixels = [this](double points) {
        // Clamped before the cast, as a double outside the range of int must not be converted. 100
        // points at scale 2 become 200 pixels.
        const double value = std::isfinite(points) ? std::ceil(points * m_scale) : 1.0;
        return static_cast<int>(std::clamp(value, 1.0, 4096.0));
    };
    const int maxWidth = pixels(width), maxHeight = pixels(height);
    std::weak_ptr<void> life = m_life;
    m_worker.async([this, life, file, key, maxWidth, maxHeight, done = std::move(done)]() mutable {
        Image image = decode(file, maxWidth, maxHeight);
        MainQueue::shared().post([this, life, key, image = std::move(image), done = std::move(done)] {
            // The posted step can outlive the cache, so the members are reached only after this
            // check.
            if (life.expired()) return;
            // Two requests under way for one file both decode; the later answer is the one kept.
            if (image) m_made[key] = image;
            done(image);
        });
    });
}

Thumbnails::Image Thumbnails::decode(const std::filesystem::path& file, int maxWidth, int maxHeight) {
    // A picture, or the first frame of a video: the decoder reads both.
    PictureLimits limits;
    limits.maxSide = std::max(1, std::max(maxWidth, maxHeight));
    std::optional<RgbaImage> decoded = decodePicture(file, RowOrder::topFirst, limits);
    if (!decoded) return nullptr;
    // The limit above knows only the longer side, so the box is applied here: 200 × 150 decoded
    // for a box of 200 × 100 gives a factor of 2/3 and a result of 133 × 100.
    const double fit = std::min({1.0, static_cast<double>(maxWidth) / decoded->width,
                                 static_cast<double>(maxHeight) / decoded->height});
    if (fit < 1.0) {
        const int width = std::max(1, static_cast<int>(std::lround(decoded->width * fit)));
        const int height = std::max(1, static_cast<int>(std::lround(decoded->height * fit)));
        if (width < decoded->width || height < decoded->height) {
            return std::make_shared<const RgbaImage>(shrink(*decoded, width, height));
        }
    }
    return std::make_shared<const RgbaImage>(std::move(*decoded));
}

}  // namespace tessaron
