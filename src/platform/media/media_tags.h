// The text tags of a media file as FFmpeg reads them. MP3 (ID3) and MPEG-4 tags sit on the container,
// Vorbis and Opus comments on the audio stream, so both are read: the container's first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

struct MediaTags {
    std::vector<std::string> titles;   // every "title" value, any case of the key, in order
    std::vector<std::string> artists;  // every "artist" value, likewise
};

// Reads the tags of the file; nothing when FFmpeg cannot open it, when the path (followed through links)
// is no plain file, or when reading the headers takes more than ten seconds. Blocks while reading the
// file's headers; any thread.
std::optional<MediaTags> readMediaTags(const std::filesystem::path& path);

}  // namespace tessaron
