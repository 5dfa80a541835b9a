/*
 * Times a run of frames on one thread and works out what they cost. The start notes the host clock
 * and the thread's counters, each frame's end adds the gap since the last one, and the summary
 * reads the counters again and divides the differences, so all three calls belong on the same
 * thread.
 */
#include "platform/window/frame_probe.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/core/clock.h"

namespace tessaron {

FrameProbe::ThreadUse FrameProbe::threadUse() {
    ThreadUse use;
    timespec cpu{};
    // A call that fails leaves its fields at 0, so a refused counter reads as zero use, not as an
    // error.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        use.cpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) == 0) {
        use.minorFaults = usage.ru_minflt;
        use.majorFaults = usage.ru_majflt;
    }
    return use;
}

void FrameProbe::start() {
    m_started = true;
    m_startedAt = m_lastAt = hostSeconds();
    m_frameSeconds.clear();
    m_frameSeconds.reserve(4096);  // the probe's own growth should not show in the faults it counts
    m_startUse = threadUse();
}

void FrameProbe::frameDone() {
    if (!m_started) return;
    const double now = hostSeconds();
    m_frameSeconds.push_back(now - m_lastAt);
    m_lastAt = now;
}

double FrameProbe::elapsed() const { return m_started ? hostSeconds() - m_startedAt : 0; }

FrameProbe::Summary FrameProbe::summary() const {
    Summary s;
    if (!m_started || m_frameSeconds.empty()) return s;
    const ThreadUse use = threadUse();
    s.frames = static_cast<std::int64_t>(m_frameSeconds.size());
    s.seconds = m_lastAt - m_startedAt;
    if (s.seconds > 0) {
        s.framesPerSecond = static_cast<double>(s.frames) / s.seconds;
        s.cpuPercent = 100 * (use.cpuSeconds - m_startUse.cpuSeconds) / s.seconds;
    }
    s.faultsPerFrame =
        static_cast<double>(use.minorFaults - m_startUse.minorFaults) / static_cast<double>(s.frames);
    s.majorFaultsPerFrame =
        static_cast<double>(use.majorFaults - m_startUse.majorFaults) / static_cast<double>(s.frames);
    std::vector<double> sorted = m_frameSeconds;
    std::sort(sorted.begin(), sorted.end());
    // Nearest rank in the sorted gaps, in milliseconds: of 21 frames, 0.5 picks index 10 and 0.95
    // index 19, the second slowest.
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(std::lround(q * static_cast<double>(sorted.size() - 1)));
        return 1000 * sorted[std::min(i, sorted.size() - 1)];
    };
    s.p50Milliseconds = at(0.5);
    s.p95Milliseconds = at(0.95);
    return s;
}

}  // namespace tessaron
