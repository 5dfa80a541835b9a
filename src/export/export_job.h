// The progress of the one export that runs: what it makes, how long it is, how far it has come, how fast
// it goes and a recent picture of the stage. The exporter moves it; the export card and the export queue
// observe it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "export/video_format.h"
#include "platform/core/observable.h"

namespace tessaron {

class ExportJob {
public:
    // One output of the export with its frame size.
    struct Video {
        VideoFormat format = VideoFormat::stage;
        int width = 0;  // pixels
        int height = 0;
        friend bool operator==(const Video&, const Video&) = default;
    };

    // A drawn frame as 8-bit BGRA pixels, rows from the top, no padding. Never changed once made: it is
    // shared by pointer, and two previews are the same when they are the same object.
    struct Preview {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> bgra;  // width × height × 4 bytes
    };

    // Made when the export starts; `length` is the seconds of song it covers (end less start).
    ExportJob(std::vector<Video> outputs, int framesPerSecond, double seconds)
        : videos(std::move(outputs)), fps(framesPerSecond), length(seconds) {}

    ExportJob(const ExportJob&) = delete;
    ExportJob& operator=(const ExportJob&) = delete;

    const std::vector<Video> videos;  // the outputs, in output order
    const int fps;                    // frames per second
    const double length;              // seconds

    // Set on the main queue only; a set to the value already held tells nobody.
    Observable<double> done{0.0};   // seconds drawn and written so far
    Observable<double> speed{0.0};  // seconds written per second of wall time; 0 while not known
    Observable<std::shared_ptr<const Preview>> preview;  // the latest drawn stage, at most 480 px long
};

}  // namespace tessaron
