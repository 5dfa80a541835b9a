/*
 * Turns a clip's fractions or bar count into seconds and fits the loop into the video.
 */
#include "stage/clip_window.h"

#include <algorithm>

namespace tessaron {

ClipWindow clipWindow(const ClipSettings& clip, double duration, std::optional<double> secondsPerBar) {
    if (!(duration > 0)) return {};
    double a = duration * std::clamp(clip.start, 0.0, 1.0);
    double b = duration * std::clamp(clip.end, 0.0, 1.0);
    if (clip.bars >= 1 && secondsPerBar && *secondsPerBar > 0) {
        const double length = std::min(*secondsPerBar * clip.bars, duration);
        // On a 10 s video, 8 s of bars starting at 5 s move back to run from 2 s to 10 s.
        a = std::min(a, duration - length);
        b = a + length;
    }
    if (b - a < 0.1) {
        b = std::min(a + 0.1, duration);
        a = std::max(b - 0.1, 0.0);
    }
    return {a, b};
}

}  // namespace tessaron
