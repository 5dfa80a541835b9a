// Upright RGBA pixels from decoded pictures and video frames: the pixel type both decoders hand out, how a
// picture is turned to stand upright (an EXIF orientation or a video track's display matrix), and the
// copy that applies it.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron {

// The order of rows in memory: top row first (as files store them) or bottom row first (as GL textures
// take them).
enum class RowOrder { topFirst, bottomFirst };

// 8-bit RGBA pixels, 4 bytes a pixel, rows without padding, in `rows` order.
struct RgbaImage {
    int width = 0;
    int height = 0;
    RowOrder rows = RowOrder::topFirst;
    std::vector<std::uint8_t> rgba;

    // The 4 bytes of pixel (x, y), y counted from the top whatever the row order.
    const std::uint8_t* pixel(int x, int y) const;
};

// How to turn stored pixels to stand upright: first mirror left to right (when `mirrored`), then turn
// clockwise by `quarterTurns` × 90°.
struct PictureOrientation {
    int quarterTurns = 0;  // 0…3
    bool mirrored = false;

    bool identity() const { return quarterTurns == 0 && !mirrored; }
    friend bool operator==(const PictureOrientation&, const PictureOrientation&) = default;
};

// The turn that a 3 × 3 display matrix (FFmpeg's layout, 16.16 fixed point) asks for, rounded to whole
// quarter turns. Null gives the identity.
PictureOrientation orientationFromDisplayMatrix(const std::int32_t* matrix);

// Copies `width` × `height` RGBA pixels (top row first, `stride` bytes a row) into `out`, turned by
// `orientation`, in `rows` order. `out` takes the turned size (width and height swap for odd turns).
void orientRgba(const std::uint8_t* source, int width, int height, int stride, PictureOrientation orientation,
                RowOrder rows, RgbaImage& out);

}  // namespace tessaron
