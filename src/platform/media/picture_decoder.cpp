#include "platform/media/picture_decoder.h"

#include "platform/core/guarded_file.h"
#include "platform/media/heif_picture.h"
#include "platform/media/video_decoder.h"

namespace tessaron {

std::optional<RgbaImage> decodePicture(const std::filesystem::path& path, RowOrder rows,
                                       const PictureLimits& limits) {
    // A picture is smaller than a video may be; checked before either library opens it.
    if (!checkGuarded(path, GuardedKind::picture).ok()) return std::nullopt;
    // FFmpeg reads no HEIF stills; libheif does.
    if (isHeifFile(path)) return decodeHeifPicture(path, rows, limits);
    VideoDecoder::Options options;
    options.timeLimit = limits.timeLimit;
    options.maxPixels = limits.maxPixels;
    options.maxSide = limits.maxSide;
    options.rows = rows;
    options.premultiply = true;
    auto decoder = VideoDecoder::open(path, options);
    if (!decoder || !decoder->advance()) return std::nullopt;
    RgbaImage image;
    if (!decoder->convert(image) || image.width < 1 || image.height < 1) return std::nullopt;
    return image;
}

}  // namespace tessaron
