/*
 * Brings decoded pixels upright in two stages: a display matrix is reduced to a mirror flag and a
 * count of clockwise quarter turns, and a copy then sends each stored pixel to its turned place.
 * Both stages take the mirror as coming before the turn, so they must change together. Row order
 * only decides where a row lands in memory, and the pixel lookup undoes it.
 */
#include "platform/media/picture_orientation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cassert>
#include <cmath>
#include <cstring>

namespace tessaron {

const std::uint8_t* RgbaImage::pixel(int x, int y) const {
    assert(x >= 0 && x < width && y >= 0 && y < height && "pixel outside the image");
    // With 4 rows stored bottom first, y = 0 reads stored row 3.
    const int row = rows == RowOrder::topFirst ? y : height - 1 - y;
    return rgba.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + x) * 4;
}

PictureOrientation orientationFromDisplayMatrix(const std::int32_t* matrix) {
    PictureOrientation orientation;
    if (!matrix) return orientation;
    // A negative determinant means the matrix mirrors; FFmpeg's rotation angle is then measured on
    // the mirrored picture, counter-clockwise.
    const double determinant =
        static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
    orientation.mirrored = determinant < 0;
    std::int32_t m[9];
    std::memcpy(m, matrix, sizeof m);
    // The flip negates the matrix's first column in place, hence the copy; what remains no longer
    // mirrors, so its angle can be measured.
    if (orientation.mirrored) av_display_matrix_flip(m, 1, 0);
    const double angle = av_display_rotation_get(m);
    // NaN comes from a matrix with an all-zero column, which has no angle; the picture then stays
    // as stored.
    if (std::isnan(angle)) return {};
    long turns = std::lround(-angle / 90.0);
    // Taking the flip off last leaves "turn, then mirror", which is "mirror, then turn the other way".
    if (orientation.mirrored) turns = -turns;
    // C++ gives -1 % 4 as -1, so 4 is added: 90° counter-clockwise is -1 turn and ends as 3.
    orientation.quarterTurns = static_cast<int>(((turns % 4) + 4) % 4);
    return orientation;
}

void orientRgba(const std::uint8_t* source, int width, int height, int stride, PictureOrientation orientation,
                RowOrder rows, RgbaImage& out) {
    const bool swap = orientation.quarterTurns % 2 == 1;
    out.width = swap ? height : width;
    out.height = swap ? width : height;
    out.rows = rows;
    const std::size_t outWidth = static_cast<std::size_t>(out.width);
    out.rgba.resize(outWidth * static_cast<std::size_t>(out.height) * 4);
    auto* target = reinterpret_cast<std::uint32_t*>(out.rgba.data());
    const bool flipRows = rows == RowOrder::bottomFirst;

    if (orientation.identity()) {
        for (int y = 0; y < height; ++y) {
            const int row = flipRows ? height - 1 - y : y;
            std::memcpy(target + static_cast<std::size_t>(row) * outWidth,
                        source + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(width) * 4);
        }
        return;
    }
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = source + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const int mx = orientation.mirrored ? width - 1 - x : x;
            int dx = mx;
            int dy = y;
            // In a 3 × 2 picture turned once, stored (0, 0) goes to (1, 0), the top right of the 2
            // × 3 result; turned three times, to (0, 2), the bottom left.
            switch (orientation.quarterTurns) {
                case 1:
                    dx = height - 1 - y;
                    dy = mx;
                    break;
                case 2:
                    dx = width - 1 - mx;
                    dy = height - 1 - y;
                    break;
                case 3:
                    dx = y;
                    dy = width - 1 - mx;
                    break;
                default:
                    break;
            }
            // Counts from the output's height, since an odd turn has swapped the sides.
            if (flipRows) dy = out.height - 1 - dy;
            std::uint32_t value;
            std::memcpy(&value, line + static_cast<std::ptrdiff_t>(x) * 4, 4);
            target[static_cast<std::size_t>(dy) * outWidth + static_cast<std::size_t>(dx)] = value;
        }
    }
}

}  // namespace tessaron
