/*
 * Works out what the playlist shows for a song, from its file's tags or, failing those, from its
 * name. A load passes through two queues: a serial background queue reads the tags, then the main
 * queue hands the result to the caller. Reading cleans the file name first, since that text serves
 * both as the fallback title and as the source of an "Artist - Title" split. Tag values and names
 * go through the same one-line and trim steps, so blank tags count as absent.
 */
#include "audio/song_tags.h"

#include <algorithm>
#include <regex>

#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/core/text_line.h"
#include "platform/media/media_tags.h"

namespace tessaron {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Tags are read one file at a time, off the main thread.
SerialQueue& tagQueue() {
    // The main queue is made first so that it outlives this queue, whose last tasks post to it.
    static MainQueue& main = MainQueue::shared();
    (void)main;
    static SerialQueue queue("tessaron.tags");
    return queue;
}

}  // namespace

std::string SongTags::cleanTitle(const std::string& name) {
    // The last form needs a leading zero, so "01 Intro" loses its number while "99 Nights" keeps
    // it.
    static const std::regex trackNumber(R"(^(\d{1,2}-\d{2}\s+|\d{1,3}([-.]\d{1,3})?\s*[.)-]\s+|0\d\s+))");
    static const std::regex spaces(R"(\s{2,})");
    std::string title = name;
    std::replace(title.begin(), title.end(), '_', ' ');
    std::smatch match;
    // A name such as "01 " matches in full and is left alone, so the title becomes "01" and not a
    // blank.
    if (std::regex_search(title, match, trackNumber) && match.length(0) < static_cast<long>(title.size())) {
        title.erase(0, static_cast<std::size_t>(match.length(0)));
    }
    title = std::regex_replace(title, spaces, " ");
    title = trimmed(oneLine(title));
    return title.empty() ? name : title;
}

std::optional<std::string> SongTags::firstString(const std::vector<std::string>& values) {
    for (const std::string& value : values) {
        std::string text = trimmed(oneLine(value));
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

SongTags SongTags::read(const std::filesystem::path& file) {
    const std::string fallback = cleanTitle(file.stem().string());
    const std::optional<MediaTags> tags = readMediaTags(file);
    if (!tags) return {fallback, std::nullopt};
    std::optional<std::string> title = firstString(tags->titles);
    std::optional<std::string> artist = firstString(tags->artists);
    if (title) return {*title, artist};
    if (artist) return {fallback, artist};
    // "Artist - Title": exactly two parts.
    const std::string separator = " - ";
    // The track number is already gone: "03 - Moon - Sky" arrives as "Moon - Sky" and splits,
    // while "A - B - C" has a second separator and stays whole as the title.
    const std::size_t at = fallback.find(separator);
    if (at != std::string::npos && fallback.find(separator, at + separator.size()) == std::string::npos) {
        const std::string a = trimmed(oneLine(fallback.substr(0, at)));
        const std::string t = trimmed(oneLine(fallback.substr(at + separator.size())));
        if (!a.empty() && !t.empty()) return {t, a};
    }
    return {fallback, std::nullopt};
}

void SongTags::load(const std::filesystem::path& file, std::function<void(SongTags)> done) {
    TESSARON_ASSERT_MAIN();
    tagQueue().async([file, done = std::move(done)]() mutable {
        SongTags tags = read(file);
        MainQueue::shared().post([tags = std::move(tags), done = std::move(done)]() mutable {
            if (done) done(std::move(tags));
        });
    });
}

}  // namespace tessaron
