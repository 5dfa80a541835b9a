/*
 * Looks up one level, trying the felt lists first and the plain pulses when those are too short.
 */
#include "model/live_frame.h"

namespace tessaron {

double LiveFrame::level(Pulse pulse, Feel feel) const {
    auto p = static_cast<std::size_t>(pulse);
    auto f = static_cast<std::size_t>(feel);
    if (f < felt.size() && p < felt[f].size()) return felt[f][p];
    if (p < pulses.size()) return pulses[p];
    return 0;
}

}  // namespace tessaron
