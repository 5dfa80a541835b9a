// The small pictures of what is being heard: an app's icon trimmed to its visible part, the computer,
// or an input drawn as dots, each with the 7 × 7 grid of coloured dots the listen icon dissolves it
// into. `forKey` keeps every picture it makes for the life of the process, so an app's icon is read and
// sampled once. Main thread unless a function says otherwise.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/actions_list.h"
#include "kit/image_cache.h"
#include "kit/theme.h"

namespace tessaron {

struct AppPicture {
    static constexpr int kGrid = 7;           // dots a side
    static constexpr float kPoints = 16;      // the image's side, points
    static constexpr int kImagePixels = 32;   // the image's side, pixels
    static constexpr int kIconPixels = 192;   // the side icons are sampled at, pixels
    static constexpr int kSamplePixels = 70;  // the side the dots are read from, pixels: 10 a cell

    using Rows = std::vector<std::vector<bool>>;
    using Dots = std::vector<std::vector<std::optional<RGB>>>;

    std::shared_ptr<const PremultipliedImage> pixels;  // the image, kImagePixels square
    Dots dots;                                         // 7 rows of 7, row 0 at the top; none: a dark dot
    std::string textureKey;                            // names the image's texture in the kit

    // The image as a texture of the kit context in use, made the first time it is asked for; texture 0
    // when no GL context is current.
    ActionImage image() const;

    // `rows` (7 × 7) in `colour`: lit dots in the colour, the image the dots drawn as circles 0.82 of
    // their pitch wide. Any thread.
    static AppPicture fromRows(const Rows& rows, const RGB& colour);
    // The icon drawn at 192 pixels, cut to the square around its visible pixels (alpha 25 or more),
    // that square as the image and, read at 70 pixels in cells of 10, the dots: dark where at most half
    // the cell is covered, else the cell's average colour. None when no pixel is visible. Any thread.
    static std::optional<AppPicture> fromIcon(const PremultipliedImage& icon);
    // The square cut from a 192-pixel bitmap: side the longer span of the visible pixels (alpha 25 or
    // more), centred on them, moved inwards where it would leave the bitmap. None when none is visible.
    struct Square {
        int x = 0, y = 0, side = 0;  // pixels
    };
    static std::optional<Square> visibleSquare(const PremultipliedImage& bitmap);
    // `image` scaled with Cairo's best filter into a `side` × `side` premultiplied bitmap; none for an
    // empty image or a side below 1, or when Cairo cannot make it. Any thread.
    static std::optional<PremultipliedImage> squareBitmap(const PremultipliedImage& image, int side);
    // Straight (not premultiplied) RGBA pixels, rows from the top, as premultiplied ones. Any thread.
    static PremultipliedImage premultiplied(int width, int height, const std::vector<std::uint8_t>& rgba);

    // The picture of a source: "input:mic" and "input:jack" the input pictures in `colour` (kept per
    // colour); none the computer (the icon theme's, else a drawn screen); any other text an app's display
    // name, whose icon is looked up on a worker once and kept; until it comes, and when the app has none,
    // the icon theme's generic program icon (else a drawn window) stands in, never kept, and the app is
    // looked up again after a few seconds.
    static std::optional<AppPicture> forKey(const std::optional<std::string>& key, const RGB& colour);

    // Where forKey finds icons, on its worker: `icon` for a key (none: the computer), `standBy` for the
    // generic program icon. Handing in a source empties the cache and resets the count (tests).
    struct IconSource {
        std::function<std::optional<PremultipliedImage>(const std::optional<std::string>& key)> icon;
        std::function<std::optional<PremultipliedImage>()> standBy;
    };
    static void setIconSource(IconSource source);
    // The source of the running program: the Adwaita icon theme's "computer", an app's icon as its
    // player announces it, the theme's "application-x-executable". Reads files; any thread.
    static IconSource systemIcons();
    // Icons forKey has sampled (fromIcon) since the source was set, and whether `cacheKey` is kept.
    static int samplesTaken();
    static bool isCached(const std::string& cacheKey);
    // Whether an icon look-up is still on the worker (tests wait for it by draining the main queue).
    static bool lookingUp();
};

}  // namespace tessaron
