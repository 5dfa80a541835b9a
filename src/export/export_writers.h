// What an export needs of the machine and its files before it runs: whether an offscreen GL context can
// be had for the export thread (and the largest texture it draws), and one writer per output — the movie
// writer for movie kinds, the image writer for GIFs, stills and frames.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "export/export_sink.h"
#include "export/video_format.h"

namespace tessaron {

// The choices one output's writer is made with.
struct ExportWriterOptions {
    std::filesystem::path folder;  // the working folder, where the file or folder is made
    int stageWidth = 0;            // pixels
    int stageHeight = 0;
    VideoFormat format = VideoFormat::stage;
    VideoQuality quality = VideoQuality::hd;
    int fps = 30;
    VideoKind kind = VideoKind::mp4;
    bool sound = true;  // for image kinds, only frames carry sound
    std::string title;
    std::optional<std::string> artist;
    double stillOffset = 0;  // seconds from the export's start to the still's moment
};

// The writer of one output: a StageRecorder (offline) for mp4, hevc and proRes, else a StageImageWriter;
// none when it cannot be made. Main thread.
std::shared_ptr<ExportSink> makeExportWriter(const ExportWriterOptions& options);

// The largest texture side an offscreen GL context draws; none when no such context can be made (the
// machine cannot export). Asked once, on a helper thread so that the caller's own context stays current,
// and remembered for the run. Any thread; the first call waits for the answer.
std::optional<int> exportDeviceTextureLimit();

}  // namespace tessaron
