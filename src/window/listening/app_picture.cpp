// Icons are sampled as they would be shown: drawn into a 192-pixel square, trimmed to what can be seen
// so that padding around an app's artwork does not shrink it, then read at 70 pixels, where each of the
// 7 × 7 cells is exactly 10 pixels a side. Reading files and sampling run on a worker; the table of
// pictures is the main thread's alone.
#include "window/listening/app_picture.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "audio/music_remote.h"
#include "kit/kit_context.h"
#include "platform/core/clock.h"
#include "platform/core/folders.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/texture.h"
#include "window/listening/input_menu_items.h"

namespace tessaron {

namespace fs = std::filesystem;

namespace {

constexpr int kVisibleAlpha = 25;           // of 255: fainter pixels are not part of the icon's shape
constexpr double kStandByRetrySeconds = 5;  // an app without an icon is looked up again after this
// 8 MiB; a larger theme file is not read into memory.
constexpr std::uintmax_t kIconByteLimit = 8u << 20;

// The counter is atomic because pictures are made on both threads: `fromIcon` runs on the worker,
// `fromRows` on the main thread. A key is not used twice, so a new picture cannot pick up the
// texture of an older one.
std::string nextTextureKey() {
    static std::atomic<std::uint64_t> serial{0};
    return "appPicture." + std::to_string(++serial);
}

// A Cairo image surface holding `image`; null when Cairo cannot make one.
cairo_surface_t* surfaceOf(const PremultipliedImage& image) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Cairo requires a flush before its pixels are touched directly and `mark_dirty` afterwards;
    // without them it may work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* in = image.rgba.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x, in += 4) {
            // ARGB32 is a 32-bit word in the machine's own byte order with alpha on top, so it is
            // built by shifts, not by bytes: the RGBA bytes 10 20 30 FF become 0xFF102030. Cairo
            // expects premultiplied colours, which `image` already holds.
            const std::uint32_t word = static_cast<std::uint32_t>(in[3]) << 24 |
                                       static_cast<std::uint32_t>(in[0]) << 16 |
                                       static_cast<std::uint32_t>(in[1]) << 8 | in[2];
            // Rows are placed by Cairo's stride, which need not equal width × 4.
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4,
                        &word, 4);
        }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The square must lie wholly inside the image, as nothing is checked here; the clamping in
// `visibleSquare` provides that.
PremultipliedImage cropped(const PremultipliedImage& image, int x0, int y0, int side) {
    PremultipliedImage out;
    out.width = side;
    out.height = side;
    out.rgba.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    for (int y = 0; y < side; ++y) {
        // Bytes to the start of the row: with a width of 192, x0 = 10 and y0 = 4, the first row
        // begins at (4 × 192 + 10) × 4 = 3112.
        const auto from = image.rgba.begin() + ((static_cast<std::ptrdiff_t>(y0 + y) * image.width) + x0) * 4;
        std::copy(from, from + static_cast<std::ptrdiff_t>(side) * 4,
                  out.rgba.begin() + static_cast<std::ptrdiff_t>(y) * side * 4);
    }
    return out;
}

// The hand-drawn stand-ins for when the icon theme has no picture.
const AppPicture::Rows& screenRows() {
    static const AppPicture::Rows rows = {
        {true, true, true, true, true, true, true},      {true, false, false, false, false, false, true},
        {true, false, false, false, false, false, true}, {true, false, false, false, false, false, true},
        {true, true, true, true, true, true, true},      {false, false, false, true, false, false, false},
        {false, true, true, true, true, true, false},
    };
    return rows;
}

const AppPicture::Rows& windowRows() {
    static const AppPicture::Rows rows = {
        {true, true, true, true, true, true, true},      {true, true, true, true, true, true, true},
        {true, false, false, false, false, false, true}, {true, false, false, false, false, false, true},
        {true, false, false, false, false, false, true}, {true, false, false, false, false, false, true},
        {true, true, true, true, true, true, true},
    };
    return rows;
}

// The stream writes six significant digits, so colours that differ only beyond those share one
// key.
std::string colourKey(const RGB& colour) {
    std::ostringstream out;
    out << colour.r << "," << colour.g << "," << colour.b;
    return out.str();
}

// The Adwaita theme's PNG of `name` in `category`: the smallest at least as large as the side icons are
// sampled at, else the largest.
std::optional<PremultipliedImage> themeIcon(const std::string& category, const std::string& name) {
    std::optional<fs::path> best;
    int bestSize = 0;
    for (const auto& dir : xdgDataDirs()) {
        std::error_code ec;
        // With the error code, a data directory that has no Adwaita folder yields an empty range
        // instead of an exception.
        for (const auto& sizeDir : fs::directory_iterator(dir / "icons" / "Adwaita", ec)) {
            const int size = std::atoi(sizeDir.path().filename().c_str());  // "256x256"; "scalable" is 0
            const fs::path file = sizeDir.path() / category / (name + ".png");
            std::error_code fe;
            if (size <= 0 || !fs::is_regular_file(file, fe)) continue;
            // While the best is too small any larger one wins; after that only a smaller one that
            // is still large enough does. Against 192, sizes 48, 256 and 512 end at 256 in
            // whatever order the directory lists them.
            const bool better = !best || (bestSize < AppPicture::kIconPixels
                                              ? size > bestSize
                                              : size >= AppPicture::kIconPixels && size < bestSize);
            if (better) {
                best = file;
                bestSize = size;
            }
        }
        // The first data directory that has the icon decides, even when a later one holds a better
        // size.
        if (best) break;
    }
    if (!best) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(*best, ec);
    if (ec || bytes > kIconByteLimit) return std::nullopt;
    std::ifstream in(*best, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    auto picture = MusicRemote::decodePicture(data);
    if (!picture) return std::nullopt;
    return AppPicture::premultiplied(picture->width, picture->height, picture->rgba);
}

// The table of pictures and the look-ups on their way.
struct Pictures {
    // Holds sampled icons under their app's key and drawn pictures under their name and colour.
    // Entries stay until the source is replaced.
    std::unordered_map<std::string, AppPicture> cache;
    // Keeps a picture that is asked for again and again from queueing the same look-up twice.
    std::unordered_set<std::string> pending;                // keys on the worker
    std::unordered_map<std::string, double> standingSince;  // apps without an icon: when last looked up
    std::optional<AppPicture> standBy;                      // the theme's program icon once read
    bool standByAsked = false;
    bool standByPending = false;
    std::uint64_t generation = 0;  // a new source drops the answers of the old
    AppPicture::IconSource source = AppPicture::systemIcons();
    // Atomic because the worker counts while the main thread reads and resets; it is the one
    // member the worker touches.
    std::atomic<int> samples{0};

    static Pictures& shared() {
        static Pictures pictures;
        return pictures;
    }
};

SerialQueue& worker() {
    MainQueue::shared();  // made first, so that it outlives the worker's last posts at exit
    static SerialQueue queue("tessaron.icons");
    return queue;
}

// `count`: a source's own icon, which the samples taken count (the stand-by is not).
std::optional<AppPicture> sampled(const std::optional<PremultipliedImage>& icon, bool count) {
    if (!icon) return std::nullopt;
    // Counted before sampling, so an icon in which nothing is visible counts too.
    if (count) ++Pictures::shared().samples;
    return AppPicture::fromIcon(*icon);
}

// Draws `rows` in `colour` once per colour, kept under `name`.
AppPicture drawn(Pictures& p, const std::string& name, const AppPicture::Rows& rows, const RGB& colour) {
    // The colour is part of the key, for example "drawn:window#1,0,0", so a change of colour draws
    // a new picture instead of returning the old one.
    const std::string cacheKey = name + "#" + colourKey(colour);
    auto found = p.cache.find(cacheKey);
    if (found == p.cache.end()) found = p.cache.emplace(cacheKey, AppPicture::fromRows(rows, colour)).first;
    return found->second;
}

void lookUp(Pictures& p, const std::string& cacheKey, const std::optional<std::string>& key) {
    p.pending.insert(cacheKey);
    // The job takes the source function and the generation by value and leaves the table alone;
    // the result is posted back, so that the table changes on the main thread only.
    worker().async([find = p.source.icon, generation = p.generation, cacheKey, key] {
        std::optional<AppPicture> picture = find ? sampled(find(key), true) : std::nullopt;
        MainQueue::shared().post([generation, cacheKey, key, picture = std::move(picture)] {
            Pictures& now = Pictures::shared();
            // This test must come before `pending` is touched: the same key may be on its way
            // again for the new source, and erasing it would allow a second look-up.
            if (generation != now.generation) return;
            now.pending.erase(cacheKey);
            if (picture) {
                now.cache.emplace(cacheKey, *picture);
                now.standingSince.erase(cacheKey);
            } else {
                // The wait is counted from the arrival of the answer, not from the request, so a
                // slow look-up does not use up the pause.
                now.standingSince[cacheKey] =
                    hostSeconds();  // for the computer: the drawn screen from now on
            }
        });
    });
}

void lookUpStandBy(Pictures& p) {
    // Stays set even when nothing is found, so the program icon is looked up once for each source.
    p.standByAsked = true;
    p.standByPending = true;
    worker().async([find = p.source.standBy, generation = p.generation] {
        std::optional<AppPicture> picture = find ? sampled(find(), false) : std::nullopt;
        MainQueue::shared().post([generation, picture = std::move(picture)] {
            Pictures& now = Pictures::shared();
            if (generation != now.generation) return;
            now.standByPending = false;
            now.standBy = picture;
        });
    });
}

// What shows for an app without a picture of its own.
AppPicture standBy(Pictures& p, const RGB& colour) {
    // The drawn window shows while the program icon is on its way, and for good when the theme has
    // none.
    if (!p.standByAsked) lookUpStandBy(p);
    return p.standBy ? *p.standBy : drawn(p, "drawn:window", windowRows(), colour);
}

}  // namespace

ActionImage AppPicture::image() const {
    if (!pixels || pixels->rgba.empty()) return {};
    const std::shared_ptr<const PremultipliedImage> shown = pixels;
    // Copies of a picture carry the same `textureKey` and so ask for the same texture. This needs
    // a current kit context.
    const unsigned texture = KitContext::current().texture(textureKey, [&shown] {
        auto made = std::make_unique<gl::Texture>(shown->width, shown->height, gl::TextureFormat::rgba8);
        made->upload(shown->rgba.data());  // rows from the top: texture coordinate 0 is the top
        return made;
    });
    return {texture, {static_cast<float>(pixels->width), static_cast<float>(pixels->height)}};
}

// Fills both forms of the picture from one pattern: `dots` for the grid and `pixels` for the
// image, with a round dot for each set cell.
AppPicture AppPicture::fromRows(const Rows& rows, const RGB& colour) {
    AppPicture picture;
    picture.textureKey = nextTextureKey();
    picture.dots.assign(kGrid, std::vector<std::optional<RGB>>(kGrid));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kImagePixels, kImagePixels);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, 1);
    const double pitch = static_cast<double>(kImagePixels) / kGrid;
    const double diameter = 0.82 * pitch;
    // Half of what the dot leaves free in its cell, which centres it: a pitch of 10 gives a
    // diameter of 8.2, a margin of 0.9 and a first centre at 0.9 + 4.1 = 5.
    const double margin = (pitch - diameter) / 2;
    // Rows and columns beyond the grid are ignored; missing ones leave their cells dark.
    for (std::size_t y = 0; y < rows.size() && y < static_cast<std::size_t>(kGrid); ++y)
        for (std::size_t x = 0; x < rows[y].size() && x < static_cast<std::size_t>(kGrid); ++x) {
            if (!rows[y][x]) continue;
            picture.dots[y][x] = colour;
            cairo_new_sub_path(cr);
            cairo_arc(cr, margin + pitch * static_cast<double>(x) + diameter / 2,
                      margin + pitch * static_cast<double>(y) + diameter / 2, diameter / 2, 0,
                      2 * 3.14159265358979);
            cairo_fill(cr);
        }
    // The context goes first, then the pixels are copied out, and only then may the surface be
    // released.
    cairo_destroy(cr);
    picture.pixels = std::make_shared<const PremultipliedImage>(PremultipliedImage::fromCairo(surface));
    cairo_surface_destroy(surface);
    return picture;
}

std::optional<PremultipliedImage> AppPicture::squareBitmap(const PremultipliedImage& image, int side) {
    // `surfaceOf` reads width × height × 4 bytes without a check of its own, so a buffer of
    // another size must be turned away here.
    if (side < 1 || image.width < 1 || image.height < 1 ||
        image.rgba.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
        return std::nullopt;
    cairo_surface_t* source = surfaceOf(image);
    if (!source) return std::nullopt;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(source);
        cairo_surface_destroy(target);
        return std::nullopt;
    }
    cairo_t* cr = cairo_create(target);
    // Each axis has its own factor, so an oblong image is stretched to fill the square: 100 × 50
    // at side 200 is scaled by 2 and 4.
    cairo_scale(cr, static_cast<double>(side) / image.width, static_cast<double>(side) / image.height);
    // Cairo fixes the source to the scale in force at this call; set before `cairo_scale`, the
    // image would be painted at its own size.
    cairo_set_source_surface(cr, source, 0, 0);
    // The pattern belongs to the context and must not be destroyed here.
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // edges keep their colour instead of fading out
    cairo_paint(cr);
    // A Cairo context keeps its first error, so this one test covers the drawing calls above; it
    // has to come before the context is destroyed.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    std::optional<PremultipliedImage> out;
    if (ok) out = PremultipliedImage::fromCairo(target);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    if (out && out->rgba.empty()) return std::nullopt;
    return out;
}

// A size below 1 or one that does not match the byte count answers a default-made image instead of
// a partial one.
PremultipliedImage AppPicture::premultiplied(int width, int height, const std::vector<std::uint8_t>& rgba) {
    PremultipliedImage image;
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return image;
    image.width = width;
    image.height = height;
    image.rgba = rgba;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned a = image.rgba[i + 3];
        // Adding 127 rounds to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
        // Alpha 255 leaves the colour unchanged and alpha 0 makes it 0.
        for (std::size_t c = 0; c < 3; ++c)
            image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 127) / 255);
    }
    return image;
}

std::optional<AppPicture::Square> AppPicture::visibleSquare(const PremultipliedImage& bitmap) {
    const int w = bitmap.width, h = bitmap.height;
    // The limits start inside out, so the first visible pixel sets all four; `maxX` still at -1
    // means that none was found.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (bitmap.alpha(x, y) >= kVisibleAlpha) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0) return std::nullopt;
    const int side = std::max(maxX - minX, maxY - minY) + 1;
    // Centres the square on the visible part, then pushes it back inside the bitmap. Visible x
    // 20…171 and y 50…141 give side 152 at x = 20, y = (50 + 141 + 1 - 152) / 2 = 20. A strip at
    // the top edge, x 0…99 and y 0…9, would start at y = -45 and is clamped to 0.
    return Square{.x = std::clamp((minX + maxX + 1 - side) / 2, 0, std::max(0, w - side)),
                  .y = std::clamp((minY + maxY + 1 - side) / 2, 0, std::max(0, h - side)),
                  .side = side};
}

std::optional<AppPicture> AppPicture::fromIcon(const PremultipliedImage& icon) {
    // Bringing every icon to one size first lets the trimming work at the same scale for small and
    // large artwork.
    const auto bitmap = squareBitmap(icon, kIconPixels);
    if (!bitmap) return std::nullopt;
    const auto square = visibleSquare(*bitmap);
    if (!square) return std::nullopt;
    const PremultipliedImage crop = cropped(*bitmap, square->x, square->y, square->side);

    // Both sizes come from the same crop, so the image and the dots show the same part of the
    // icon.
    auto shown = squareBitmap(crop, kImagePixels);
    auto sample = squareBitmap(crop, kSamplePixels);
    if (!shown || !sample) return std::nullopt;
    AppPicture picture;
    picture.textureKey = nextTextureKey();
    picture.pixels = std::make_shared<const PremultipliedImage>(std::move(*shown));
    picture.dots.assign(kGrid, std::vector<std::optional<RGB>>(kGrid));
    const int cell = kSamplePixels / kGrid;
    for (int r = 0; r < kGrid; ++r)
        for (int c = 0; c < kGrid; ++c) {
            // Sums of premultiplied red, green and blue, and of alpha, over the cell's 100 pixels.
            double sum[4] = {0, 0, 0, 0};
            for (int y = r * cell; y < (r + 1) * cell; ++y)
                for (int x = c * cell; x < (c + 1) * cell; ++x) {
                    const auto px = sample->at(x, y);
                    for (int k = 0; k < 4; ++k) sum[k] += px[static_cast<std::size_t>(k)];
                }
            // With 50 opaque and 50 clear pixels the share is exactly 0.5 and the cell stays dark;
            // 51 opaque ones light it. This also keeps a zero alpha sum from the division below.
            if (sum[3] / (255.0 * cell * cell) <= 0.5) continue;  // at most half covered: dark
            // Dividing by the alpha sum undoes the premultiplying and weights each pixel by its
            // cover: 60 opaque red pixels among 40 clear ones give a red of 1, not 0.6. The
            // results run from 0 to 1.
            picture.dots[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                RGB{sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3]};
        }
    return picture;
}

std::optional<AppPicture> AppPicture::forKey(const std::optional<std::string>& key, const RGB& colour) {
    TESSARON_ASSERT_MAIN();
    Pictures& p = Pictures::shared();
    // The two inputs are drawn from their own dot tables and never go through the icon source.
    if (key == "input:mic") return drawn(p, *key, micDots(), colour);
    if (key == "input:jack") return drawn(p, *key, jackDots(), colour);
    const std::string cacheKey = key.value_or("");
    if (auto found = p.cache.find(cacheKey); found != p.cache.end()) return found->second;
    const auto since = p.standingSince.find(cacheKey);
    if (!key) {
        // No key means the computer. One failed look-up leaves its entry in `standingSince`, which
        // here bars any further try until the source changes.
        if (since == p.standingSince.end() && !p.pending.count(cacheKey)) lookUp(p, cacheKey, key);
        return drawn(p, "drawn:screen", screenRows(), colour);
    }
    // An app is tried again, but only when someone asks: a miss recorded at second 100 is looked
    // up anew by the first call from second 105 on.
    if (!p.pending.count(cacheKey) &&
        (since == p.standingSince.end() || hostSeconds() - since->second >= kStandByRetrySeconds))
        lookUp(p, cacheKey, key);
    return standBy(p, colour);
}

void AppPicture::setIconSource(IconSource source) {
    TESSARON_ASSERT_MAIN();
    Pictures& p = Pictures::shared();
    // Answers still on their way carry the old number and are dropped when they arrive. They
    // arrive through the main queue, so none can come in the middle of this reset.
    ++p.generation;
    p.source = std::move(source);
    p.cache.clear();
    p.pending.clear();
    p.standingSince.clear();
    p.standBy.reset();
    p.standByAsked = false;
    // Must be cleared here, because a dropped answer returns before it would clear the flag, and
    // `lookingUp` would stay true.
    p.standByPending = false;
    p.samples = 0;
}

AppPicture::IconSource AppPicture::systemIcons() {
    // Both functions are called on the worker, so a source must not rely on the main thread.
    return {
        .icon = [](const std::optional<std::string>& key) -> std::optional<PremultipliedImage> {
            if (!key) return themeIcon("devices", "computer");
            auto picture = MusicRemote::appIcon(*key);
            if (!picture) return std::nullopt;
            return premultiplied(picture->width, picture->height, picture->rgba);
        },
        .standBy = [] { return themeIcon("mimetypes", "application-x-executable"); },
    };
}

int AppPicture::samplesTaken() { return Pictures::shared().samples; }

// Takes the table's own key: a drawn picture is found only under its name with the colour
// appended, not under "input:mic" alone.
bool AppPicture::isCached(const std::string& cacheKey) {
    return Pictures::shared().cache.count(cacheKey) != 0;
}

bool AppPicture::lookingUp() {
    const Pictures& p = Pictures::shared();
    // Both turn false only when the posted answers have run on the main queue, so waiting on this
    // without letting that queue run would not end.
    return !p.pending.empty() || p.standByPending;
}

}  // namespace tessaron
