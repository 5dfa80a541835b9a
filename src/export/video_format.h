// The choices of recordings and exports that the settings keep: the shape of the video, its resolution,
// the kind of file and the part of the song, all stored by raw name; the frame size they give an output,
// and the description of one finished file. Plain values and pure functions, callable from any thread.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/json_fwd.h"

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

// True for the kinds the movie writer makes (mp4, hevc, proRes); the image writer makes the others.
constexpr bool isMovie(VideoKind kind) {
    return kind == VideoKind::mp4 || kind == VideoKind::hevc || kind == VideoKind::proRes;
}

// False for the silent kinds (gif, still); an export's sound setting applies only to the others.
constexpr bool carriesSound(VideoKind kind) { return kind != VideoKind::gif && kind != VideoKind::still; }

// A shape's title: "Stage", "Reel", "Post", "Square", "Wide".
std::string_view title(VideoFormat format);

// The line the export sheet shows with a kind's choice; none for mp4 and proRes.
std::optional<std::string> detail(VideoKind kind);

// The longest side a GIF is written at, its frame rate and its longest length in seconds.
inline constexpr int gifLongSide = 480;
inline constexpr int gifFps = 20;
inline constexpr int gifMaxSeconds = 15;

// A frame size in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The frame size of a shape at a quality for a stage of `stageWidth` × `stageHeight` pixels: the long
// side is 1920 (hd) or 3840 (uhd); the aspect is the stage's own for `stage` (16:9 when the stage height
// is below 1), else the shape's (9:16, 4:5, 1:1, 16:9). Both sides are even and at least 2, as video
// encoders require.
PixelSize pixelSize(VideoFormat format, VideoQuality quality, int stageWidth, int stageHeight);

// One finished output, still in the working folder until it is saved; identified by its `url`.
struct FinishedVideo {
    std::filesystem::path url;  // the file, or for frames the folder
    std::string name;           // the name it will be saved under, without extension
    VideoFormat format = VideoFormat::stage;
    int width = 0;  // pixels
    int height = 0;
    int fps = 0;
    VideoKind kind = VideoKind::mp4;
    friend bool operator==(const FinishedVideo&, const FinishedVideo&) = default;
};

}  // namespace tessaron
