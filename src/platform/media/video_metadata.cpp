#include "platform/media/video_metadata.h"

#include "platform/core/guarded_file.h"
#include "platform/media/media_log.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>

namespace tessaron {
namespace {

struct Deadline {
    std::chrono::steady_clock::time_point at;
};

int videoMetadataPastDeadline(void* opaque) {
    return std::chrono::steady_clock::now() > static_cast<Deadline*>(opaque)->at ? 1 : 0;
}

Deadline deadlineIn(double seconds) {
    return {std::chrono::steady_clock::now() +
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(seconds))};
}

// Opens the container at `path`, its reads given up at `deadline` (which must outlive the context);
// null for anything but a regular file, since a FIFO or a device would block in open() or read(), where
// no time limit can reach.
AVFormatContext* openUntil(const std::filesystem::path& path, Deadline& deadline) {
    quietMediaLogs();
    if (!checkGuarded(path, GuardedKind::video).ok()) return nullptr;
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return nullptr;
    format->interrupt_callback = {&videoMetadataPastDeadline, &deadline};
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    return format;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> readContainerMetadata(
    const std::filesystem::path& path, double timeLimit) {
    Deadline deadline = deadlineIn(timeLimit);
    AVFormatContext* format = openUntil(path, deadline);
    if (!format) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> items;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        items.emplace_back(entry->key, entry->value);
    avformat_close_input(&format);
    return items;
}

std::optional<std::int64_t> videoPacketCount(const std::filesystem::path& path, double timeLimit) {
    Deadline deadline = deadlineIn(timeLimit);
    AVFormatContext* format = openUntil(path, deadline);
    if (!format) return std::nullopt;
    std::optional<std::int64_t> count;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                           : -1;
    AVPacket* packet = stream >= 0 ? av_packet_alloc() : nullptr;
    if (packet) {
        std::int64_t n = 0;
        int read = 0;
        while ((read = av_read_frame(format, packet)) >= 0) {
            if (packet->stream_index == stream) ++n;
            av_packet_unref(packet);
        }
        if (read == AVERROR_EOF) count = n;  // a cut-short read (the time limit) counts nothing
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return count;
}

}  // namespace tessaron
