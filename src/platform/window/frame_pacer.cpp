#include "platform/window/frame_pacer.h"

#include <cassert>

namespace tessaron {

FramePacer::FramePacer(int framesPerSecond) { setFramesPerSecond(framesPerSecond); }

void FramePacer::setFramesPerSecond(int framesPerSecond) {
    assert(framesPerSecond >= 1 && "a frame rate of at least one frame a second");
    m_framesPerSecond = framesPerSecond < 1 ? 1 : framesPerSecond;
}

double FramePacer::frameDone(double now) {
    const double period = 1.0 / m_framesPerSecond;
    // The first frame's start is unknown: count it as starting now.
    m_nextDeadline = (m_frames == 0 ? now : m_nextDeadline) + period;
    ++m_frames;
    if (now >= m_nextDeadline) {
        m_nextDeadline = now;
        return 0.0;
    }
    // Never wait more than one period, even if the clock stood still or stepped back.
    if (m_nextDeadline - now > period) m_nextDeadline = now + period;
    return m_nextDeadline - now;
}

}  // namespace tessaron
