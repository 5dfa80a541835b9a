// Measures the window's frames for the frame-rate benchmark: the wall time from one presented frame to
// the next, and what the thread that presents them spends meanwhile (its CPU time and its minor page
// faults, as the kernel counts them for that thread alone). Used only by the program's bench mode.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron {

class FrameProbe {
public:
    // What a stretch of frames cost.
    struct Summary {
        std::int64_t frames = 0;
        double seconds = 0;              // wall time from the first counted frame to the last
        double framesPerSecond = 0;      // frames / seconds
        double p50Milliseconds = 0;      // median time between two frames
        double p95Milliseconds = 0;      // 95th percentile of the same
        double cpuPercent = 0;           // the thread's CPU time over the wall time, × 100
        double faultsPerFrame = 0;       // the thread's minor page faults per frame
        double majorFaultsPerFrame = 0;  // and its major ones
    };

    // Starts counting from now: the next call of frameDone ends the first counted frame. Call on the
    // thread that draws the frames.
    void start();
    bool started() const { return m_started; }
    // Ends one frame (call once a frame, after presenting, on the same thread as start).
    void frameDone();
    // Seconds since start (host clock); 0 before it.
    double elapsed() const;
    // The figures of the frames counted since start, on the same thread as start.
    Summary summary() const;

private:
    struct ThreadUse {
        double cpuSeconds = 0;
        std::int64_t minorFaults = 0;
        std::int64_t majorFaults = 0;
    };
    static ThreadUse threadUse();
    bool m_started = false;
    double m_startedAt = 0;  // host seconds
    double m_lastAt = 0;     // host seconds, the last frame's end
    ThreadUse m_startUse;
    std::vector<double> m_frameSeconds;
};

}  // namespace tessaron
