// Reading a picture file (PNG, JPEG, GIF, TIFF, BMP, WebP) into upright RGBA pixels with FFmpeg: its
// orientation tag applied, scaled down to fit a longest side, colours premultiplied by alpha.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/media/picture_orientation.h"

namespace tessaron {

struct PictureLimits {
    int maxSide = 4096;                    // the longest side of the result, in pixels
    std::int64_t maxPixels = 100'000'000;  // stored pictures larger than this are refused from their header
    double timeLimit = 10;                 // seconds the file may take to open and decode
};

// Decodes the first picture of the file. Nothing when it cannot be read or decoded in time, asks for
// more pixels than the limit, or is a format FFmpeg cannot decode (HEIC, HEIF). Blocks; any thread.
std::optional<RgbaImage> decodePicture(const std::filesystem::path& path, RowOrder rows = RowOrder::topFirst,
                                       const PictureLimits& limits = {});

}  // namespace tessaron
