// Paces the window's frames to a target rate on the host clock. Vsync cannot be relied on (under
// Xvfb it does nothing), so the frame loop sleeps until each frame's deadline itself.
#pragma once

#include <cstdint>

namespace tessaron {

class FramePacer {
public:
    // `framesPerSecond` ≥ 1 (60, 30 or 10 in practice).
    explicit FramePacer(int framesPerSecond = 60);

    // Changes the rate from the next frame on. Main thread.
    void setFramesPerSecond(int framesPerSecond);
    int framesPerSecond() const { return m_framesPerSecond; }

    // Call once a frame, after presenting, with the host time now (seconds). Returns how long to wait
    // (seconds, ≥ 0) before starting the next frame. Deadlines follow each other one period apart so
    // that short and long frames even out; a frame that overruns its successor's deadline starts the
    // schedule afresh instead of rushing to catch up. The wait is never longer than one period.
    double frameDone(double now);

    // Frames finished so far.
    std::uint64_t frames() const { return m_frames; }

private:
    int m_framesPerSecond = 60;
    double m_nextDeadline = 0.0;  // host seconds; valid once m_frames > 0
    std::uint64_t m_frames = 0;
};

}  // namespace tessaron
