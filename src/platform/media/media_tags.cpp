/*
 * Gathers titles and artists by running one dictionary scan over the container's metadata and then
 * over that of the best audio stream. Both passes append to the same MediaTags, so a value present
 * in both places appears twice. One deadline, polled by FFmpeg through a callback, covers opening
 * and probing together.
 */
#include "platform/media/media_tags.h"

#include "platform/core/guarded_file.h"
#include "platform/media/media_log.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <strings.h>

#include <chrono>

namespace tessaron {
namespace {

// Seconds reading the headers may block before it gives up.
constexpr double kTimeLimit = 10;

// A non-zero result makes FFmpeg abandon the blocking operation it is in.
int pastDeadline(void* opaque) {
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(opaque)
               ? 1
               : 0;
}

// Handing the previous entry back to av_dict_get continues the walk, so repeated keys each add a
// value.
void collect(const AVDictionary* dict, MediaTags& tags) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(dict, "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!entry->key || !entry->value) continue;
        if (strcasecmp(entry->key, "title") == 0) tags.titles.emplace_back(entry->value);
        if (strcasecmp(entry->key, "artist") == 0) tags.artists.emplace_back(entry->value);
    }
}

}  // namespace

std::optional<MediaTags> readMediaTags(const std::filesystem::path& path) {
    quietMediaLogs();
    // A named pipe would block in open() or read(), where no time limit can reach; a device would never
    // end.
    if (!checkGuarded(path, GuardedKind::song).ok()) return std::nullopt;
    std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(kTimeLimit));
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return std::nullopt;
    // Set before opening, so the open itself can be interrupted; `deadline` must outlive `format`.
    format->interrupt_callback = {&pastDeadline, &deadline};
    // On failure FFmpeg frees the context itself, so nothing is left to close.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    MediaTags tags;
    collect(format->metadata, tags);
    int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Probing reads packets, so it is done only when the header revealed no audio stream.
    if (audio < 0 && avformat_find_stream_info(format, nullptr) >= 0) {
        audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (audio >= 0) collect(format->streams[audio]->metadata, tags);
    avformat_close_input(&format);
    return tags;
}

}  // namespace tessaron
