// The title and artist of a song file for the playlist: a title cleaned from the file name at once, and
// later the title and artist from the file's own tags, with the file name as the fallback for both.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

struct SongTags {
    std::string title;                  // never empty after cleaning unless the name itself was
    std::optional<std::string> artist;  // absent when neither the tags nor the name give one

    // Equal when the titles are equal and the artists both absent or equal.
    bool operator==(const SongTags&) const = default;

    // A display title from a file name without its extension: underscores become spaces, a leading
    // track number ("01 ", "1-03 ", "2. ", "3 - ") goes unless it is all there is, runs of whitespace
    // become one space, NULs go, and the ends are trimmed. An empty result gives the name back.
    static std::string cleanTitle(const std::string& name);

    // Reads the file's tags (FFmpeg: the container's, then the audio stream's): the first non-blank title
    // and artist. Without a title the cleaned file name stands in, and a name "Artist - Title" gives both
    // when the tags carry no artist. Never fails. Blocks while reading the file's headers; any thread.
    static SongTags read(const std::filesystem::path& file);

    // read() on a background queue; `done` gets the result on the main queue. Main thread.
    static void load(const std::filesystem::path& file, std::function<void(SongTags)> done);

    // The first of the values that is not blank once made one line (NULs removed, each run of other
    // control characters such as line breaks one space) and the ends trimmed, so trimmed.
    static std::optional<std::string> firstString(const std::vector<std::string>& values);
};

}  // namespace tessaron
