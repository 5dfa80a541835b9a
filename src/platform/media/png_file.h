// Writing one picture as a PNG file with libpng: 8-bit RGB from BGRA pixels (the alpha byte is dropped),
// at a fast compression level, since exports write a PNG for every frame.
#pragma once

#include <cstdint>
#include <filesystem>

namespace tessaron {

// Writes `width` × `height` BGRA pixels (rows from the top, `stride` bytes apart) to `file`, replacing
// it. False when the file cannot be made or written (a partly written file is removed). Any thread.
bool writePng(const std::filesystem::path& file, const std::uint8_t* bgra, int width, int height, int stride);

}  // namespace tessaron
