// Reading HEIC and HEIF pictures (what phones save photos in) with libheif, decoding HEVC through
// libde265: the primary picture, turned upright by its own rotation and mirroring, inside the same
// limits as the other pictures. decodePicture() hands such files here; nothing else needs to.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/media/picture_decoder.h"

namespace tessaron {

// Whether the file starts like a HEIF file (an "ftyp" box with a HEIF brand). Reads a few bytes; any
// thread.
bool isHeifFile(const std::filesystem::path& path);

// Decodes the primary picture of a HEIF file into RGBA: turned as its rotation and mirroring say (its
// EXIF orientation, which those supersede, is not applied again), scaled down to fit `limits.maxSide`,
// colours premultiplied by alpha. Nothing when the file cannot be read or decoded, when its header
// claims more than `limits.maxPixels` (refused before any picture memory is taken, whether the picture
// is one image or a grid of tiles), or when reading it outlasts `limits.timeLimit`. Blocks; any thread.
std::optional<RgbaImage> decodeHeifPicture(const std::filesystem::path& path, RowOrder rows,
                                           const PictureLimits& limits);

}  // namespace tessaron
