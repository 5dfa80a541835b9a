// What the export sheet shows of a finished video's file: its length in seconds and its size on disk.
// Both are read once per file on a worker and kept for the life of the card that asked (a frames
// folder is never walked again per frame); answers come back through the main queue, and an answer that
// arrives after its card has gone is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "export/video_format.h"
#include "platform/core/serial_queue.h"

namespace tessaron {

class ExportFileFacts {
public:
    struct Facts {
        std::optional<double> seconds;      // none when a movie's length could not be read
        std::optional<std::int64_t> bytes;  // none when nothing is there or it has no size
        friend bool operator==(const Facts&, const Facts&) = default;
    };

    // Reads the facts of one video, by its kind: a movie's duration (its decoder, within 5 s; none on
    // failure), a GIF's images at 20 a second (0 when unreadable), a frames folder's PNGs at its rate (0
    // when unreadable), a still 0; and the size on disk. Blocks; any thread.
    static Facts read(const FinishedVideo& video);

    ExportFileFacts() = default;
    // Waits for a read under way; its answer is dropped.
    ~ExportFileFacts();
    ExportFileFacts(const ExportFileFacts&) = delete;
    ExportFileFacts& operator=(const ExportFileFacts&) = delete;

    // Starts reading the video's facts unless its file was asked for before. Main thread.
    void ask(const FinishedVideo& video);
    // The facts of the file once read; null before. Main thread.
    const Facts* find(const std::filesystem::path& url) const;

private:
    std::map<std::string, Facts> m_facts;
    std::set<std::string> m_asked;
    std::shared_ptr<ExportFileFacts*> m_anchor = std::make_shared<ExportFileFacts*>(this);
    SerialQueue m_worker{"tessaron.export.facts"};  // last: it stops before the rest goes
};

}  // namespace tessaron
