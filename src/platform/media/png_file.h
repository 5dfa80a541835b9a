// PNG files with libpng: writing one picture as 8-bit RGB from BGRA pixels (the alpha byte is dropped), at
// a fast compression level, since exports write a PNG for every frame; and RGBA pictures with straight
// alpha, 8 or 16 bits a sample, to and from bytes in memory, unchanged (no premultiplying).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaron {

// Writes `width` × `height` BGRA pixels (rows from the top, `stride` bytes apart) to `file`, replacing
// it. False when the file cannot be made or written (a partly written file is removed). Any thread.
bool writePng(const std::filesystem::path& file, const std::uint8_t* bgra, int width, int height, int stride);

// An RGBA picture with straight alpha, rows from the top, no padding. 8 bits: 4 bytes a pixel. 16 bits:
// 4 samples of 2 bytes a pixel, each a std::uint16_t in the machine's own byte order.
struct StraightPicture {
    int width = 0;
    int height = 0;
    int bits = 8;  // 8 or 16
    std::vector<std::uint8_t> samples;

    std::size_t bytesPerRow() const { return static_cast<std::size_t>(width) * 4 * (bits == 16 ? 2 : 1); }
};

// The picture as PNG bytes (colour type RGBA at its depth, tagged sRGB), for a file or an atomic write.
// Empty for a picture without pixels, of another depth or whose samples do not fill it. Any thread.
std::vector<std::uint8_t> encodePng(const StraightPicture& picture);
// A PNG's pixels as they are stored: only a PNG of red, green, blue and alpha at 8 or 16 bits is taken
// (16-bit samples come back in the machine's byte order); anything else, or damaged bytes, give nothing.
// Any thread.
std::optional<StraightPicture> decodePng(std::string_view bytes);
std::optional<StraightPicture> readPng(const std::filesystem::path& file);

}  // namespace tessaron
