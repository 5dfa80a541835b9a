// The strip of small frames a video's trimmer lays under its handles, and the video's length that its
// clip controls need: up to ten frames taken from the middles of ten equal slices of the video, each
// upright and at most 160 pixels on its long side. A strip is made once per path for the whole run, on a
// worker, and kept by path; views make their textures from its pixels when they first show it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/serial_queue.h"
#include "platform/media/picture_orientation.h"

namespace tessaron {

struct ClipStrip {
    static constexpr int kFrames = 10;
    static constexpr int kMaxSide = 160;       // pixels
    static constexpr double kTolerance = 0.2;  // seconds a frame may lie from the time asked
    static constexpr int kFrameTimeLimit = 5;  // seconds any one read or seek may block

    std::vector<RgbaImage> frames;  // in time order, 0 to 10; top row first, premultiplied
    double duration = 0;            // seconds; 0 when the video cannot be read

    // The time of frame `i` of a video `duration` seconds long: (i + 0.5) × duration / 10.
    static double frameTime(int i, double duration);

    // Makes the strip of the file: nothing when it does not open as a video or its length is not a finite
    // number above 0 (a still picture, a missing file); otherwise its length and the frames that could be
    // made, each the one on show at its time (the last starting at or before it while it still shows,
    // else one starting within 0.2 s after it). A frame that cannot be made is left out. Blocks; any
    // thread.
    static std::optional<ClipStrip> make(const std::filesystem::path& path);
};

// The strips of the run, kept by path exactly as asked.
class ClipStrips {
public:
    using Strip = std::shared_ptr<const ClipStrip>;
    using Done = std::function<void(Strip)>;

    // The one cache of the application, made on first use. Main thread.
    static ClipStrips& shared();

    ClipStrips();
    // Waits for a strip under way; answers it would have given are dropped.
    ~ClipStrips();
    ClipStrips(const ClipStrips&) = delete;
    ClipStrips& operator=(const ClipStrips&) = delete;

    // The strip of the video at `path`: a path made before answers at once. Otherwise the strip is made
    // on the worker and `done` runs later on the main queue; a video that got as far as its frames is
    // kept for the rest of the run (even with none of them), anything else answers no frames and a
    // length of 0 and is asked afresh next time. Two requests under way for one path both do the work.
    // Main thread.
    void load(const std::string& path, Done done);
    // The strip kept for `path`, if any. Main thread.
    Strip kept(const std::string& path) const;

private:
    std::map<std::string, Strip> m_kept;                      // never pruned
    std::shared_ptr<void> m_life = std::make_shared<int>(0);  // expires with the cache
    SerialQueue m_worker{"tessaron.strips"};                  // last: it stops before the rest goes
};

}  // namespace tessaron
