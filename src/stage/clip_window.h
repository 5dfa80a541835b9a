// The loop of a video clip in seconds: which stretch of the video a clip's settings repeat, for a given
// length of the video and, for clips counted in bars, the video seconds one bar of the song spans.
#pragma once

#include <optional>

#include "model/clip_settings.h"

namespace tessaron {

struct ClipWindow {
    double start = 0;  // seconds into the video
    double end = 0;    // seconds into the video, ≥ start
    friend bool operator==(const ClipWindow&, const ClipWindow&) = default;
};

// The loop of `clip` on a video of `duration` seconds; `secondsPerBar` is the video seconds one bar
// spans, absent while no tempo gives it. Fractions are held within 0…1; a bar-counted loop keeps its
// start unless it would run past the end of the video; the loop is never shorter than 0.1 s unless the
// video is. A duration of 0 or less gives 0 to 0. Any thread.
ClipWindow clipWindow(const ClipSettings& clip, double duration, std::optional<double> secondsPerBar);

}  // namespace tessaron
