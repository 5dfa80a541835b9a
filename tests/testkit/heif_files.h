// HEIC and HEIF pictures for the tests, written with libheif's own encoder: the four-quadrant picture
// of testkit/media_files.h (red top left, blue top right, lime green bottom left, white bottom right,
// 32 × 16) stored with a rotation and mirroring, and a copy whose header claims a huge size.
#pragma once

#include <filesystem>

namespace tessaron::testkit {

// Writes the quadrant picture as HEVC in a HEIF file whose rotation and mirroring say what EXIF
// orientation `orientation` (1…8) says: how to turn the stored picture to show it. False on failure.
bool makeOrientedHeif(const std::filesystem::path& path, int orientation = 1);

// Rewrites the size that `path`'s header claims for its picture to `width` × `height`, leaving the
// picture data as it is. False when the file has no size box.
bool claimHeifSize(const std::filesystem::path& path, unsigned width, unsigned height);

}  // namespace tessaron::testkit
