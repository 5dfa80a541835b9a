/*
 * Finds a finished video's running time and size on disk without holding up the caller, and
 * remembers the answers by path. ask hands each new path to the worker, which calls read; the
 * result is then posted to the main queue and stored, and find returns it from then on. Since the
 * store happens on the main queue, find belongs on the main thread too.
 */
#include "export_sheet/export_file_facts.h"

#include <algorithm>
#include <utility>

#include "export/export_record.h"
#include "platform/core/main_queue.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_metadata.h"

namespace tessaron {

namespace {

constexpr double kReadLimit = 5;  // seconds a file may take to open or read

// The PNG files of a folder; 0 when it cannot be listed.
std::int64_t pngCount(const std::filesystem::path& folder) {
    // The error_code forms report a missing or unreadable folder without throwing.
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    std::int64_t n = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) return 0;
        const std::string name = it->path().filename().string();
        // The match is case-sensitive, and a file named just ".png" is not counted.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) ++n;
    }
    return n;
}

}  // namespace

// Uses no object state, so the worker can run it. A file that cannot be opened leaves its field at
// the default.
ExportFileFacts::Facts ExportFileFacts::read(const FinishedVideo& video) {
    Facts facts;
    switch (video.kind) {
        case VideoKind::gif:
            facts.seconds = static_cast<double>(videoPacketCount(video.url, kReadLimit).value_or(0)) / gifFps;
            break;
        case VideoKind::still:
            facts.seconds = 0;
            break;
        case VideoKind::frames:
            // 48 pictures at 24 fps give 2 seconds; the minimum of 1 avoids dividing by zero.
            facts.seconds = static_cast<double>(pngCount(video.url)) / std::max(video.fps, 1);
            break;
        case VideoKind::mp4:
        case VideoKind::hevc:
        case VideoKind::proRes: {
            VideoDecoder::Options options;
            options.timeLimit = kReadLimit;
            if (std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(video.url, options))
                facts.seconds = decoder->duration();
            break;
        }
    }
    if (const std::optional<std::uint64_t> size = ExportRecord::diskSize(video.url))
        facts.bytes = static_cast<std::int64_t>(std::min<std::uint64_t>(*size, INT64_MAX));
    return facts;
}

// Dropping the anchor before the other members go makes later callbacks find their weak pointer
// empty.
ExportFileFacts::~ExportFileFacts() { m_anchor.reset(); }

void ExportFileFacts::ask(const FinishedVideo& video) {
    const std::string key = video.url.string();
    // A path is read once per object, however often it is asked for and whatever the read found.
    if (!m_asked.insert(key).second) return;
    std::weak_ptr<ExportFileFacts*> weak = m_anchor;
    // Captures copies and a weak pointer, never `this`, so a slow read may outlast the object.
    m_worker.async([weak, video, key] {
        Facts facts = read(video);
        MainQueue::shared().post([weak, key, facts = std::move(facts)] {
            if (auto anchor = weak.lock()) (*anchor)->m_facts[key] = facts;
        });
    });
}

const ExportFileFacts::Facts* ExportFileFacts::find(const std::filesystem::path& url) const {
    const auto found = m_facts.find(url.string());
    // Null means that no answer has been stored for this path yet.
    return found == m_facts.end() ? nullptr : &found->second;
}

}  // namespace tessaron
