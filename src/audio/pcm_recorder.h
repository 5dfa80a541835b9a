// The sound side of a recording as the listener sees it: something that takes every captured buffer
// while a recording runs. The stage recorder implements it; the listener only holds it in its recorder
// slot and hands it buffers.
#pragma once

#include "audio/pcm_buffer.h"

namespace tessaron {

class PcmRecorder {
public:
    virtual ~PcmRecorder() = default;

    // Takes one captured buffer (any sample rate and channel count) whose first frame sounds at hostTime
    // (seconds, host clock). Called on a capture thread: returns at once and copies whatever it keeps,
    // since the buffer is valid only during the call. Reports no failure.
    virtual void appendPCM(const PcmBuffer& buffer, double hostTime) = 0;
};

}  // namespace tessaron
