// The size an export's file is expected to reach, worked out before it is made: what the export card
// shows beside its Export button. Pure values, any thread.
#pragma once

#include <cstdint>

#include "export/video_format.h"

namespace tessaron {

// The estimate of one output's file in bytes, for `kind` at `rate` frames a second over `seconds`, from
// its frame size at the chosen quality (a GIF's frame is scaled to 480 pixels on its longer side first).
// Past the 64-bit range it holds at the largest value.
std::int64_t outputEstimate(VideoKind kind, PixelSize size, std::int64_t rate, double seconds);

}  // namespace tessaron
