// The choices of recordings and exports that the settings keep: the shape of the video, its resolution,
// the kind of file and the part of the song. All are stored by raw name.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/core/json.h"

namespace tessaron {

// The shape of a recording or export: the stage's own shape, or a fixed social shape.
enum class VideoFormat { stage, reel, post, square, wide };

// The resolution of recordings and exports.
enum class VideoQuality { hd, uhd };

// The kind of output file.
enum class VideoKind { mp4, hevc, proRes, gif, still, frames };

// Which part of the song an export covers.
enum class ExportWhat { wholeSong, loopStretch, fromHere, part };

template <>
struct JsonEnum<VideoFormat> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 5> names{"stage", "reel", "post", "square", "wide"};
};

template <>
struct JsonEnum<VideoQuality> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 2> names{"hd", "uhd"};
};

template <>
struct JsonEnum<VideoKind> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 6> names{"mp4", "hevc", "proRes", "gif", "still", "frames"};
};

template <>
struct JsonEnum<ExportWhat> {
    static constexpr bool byName = true;
    static constexpr std::array<std::string_view, 4> names{"wholeSong", "loopStretch", "fromHere", "part"};
};

// Reads a stored format name: the current raw names, and the older "original" (stage), "tiktok" (reel)
// and "youtube" (wide). None for any other text (case counts). Pure.
inline std::optional<VideoFormat> decodeLegacyVideoFormat(std::string_view name) {
    if (name == "original") return VideoFormat::stage;
    if (name == "tiktok") return VideoFormat::reel;
    if (name == "youtube") return VideoFormat::wide;
    return enumFromName<VideoFormat>(name);
}

}  // namespace tessaron
