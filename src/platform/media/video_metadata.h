// The container-level metadata of a media file (MP4 and MOV tags such as "comment", "title" or
// "encoder"), in the order the file gives them, and the number of pictures its video stream holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaron {

// Key and value of each container tag, in order. Nothing when FFmpeg cannot open the file within
// `timeLimit` seconds. Blocks while reading the headers; any thread.
std::optional<std::vector<std::pair<std::string, std::string>>> readContainerMetadata(
    const std::filesystem::path& path, double timeLimit = 5);

// The number of packets of the file's first video stream (for a GIF, its images), read from the
// container without decoding them. Nothing when the file cannot be opened or read through within
// `timeLimit` seconds or has no video stream. Blocks; any thread.
std::optional<std::int64_t> videoPacketCount(const std::filesystem::path& path, double timeLimit = 5);

}  // namespace tessaron
