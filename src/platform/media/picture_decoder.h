// Reading a picture file (PNG, JPEG, GIF, TIFF, BMP, WebP with FFmpeg; HEIC and HEIF with libheif) into
// upright RGBA pixels: its orientation applied, scaled down to fit a longest side, colours premultiplied
// by alpha.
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
// more pixels than the limit, or is in no format either library decodes. Blocks; any thread.
std::optional<RgbaImage> decodePicture(const std::filesystem::path& path, RowOrder rows = RowOrder::topFirst,
                                       const PictureLimits& limits = {});

}  // namespace tessaron
