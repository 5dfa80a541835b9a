// One buffer of captured sound as the capture threads hand it on: float samples, interleaved or one
// channel after another, valid only during the call that receives it.
#pragma once

namespace tessaron {

struct PcmBuffer {
    const float* data = nullptr;  // nullptr: the buffer carries no float samples
    int frames = 0;               // samples per channel
    int channels = 0;
    double sampleRate = 0;  // samples per second
    bool interleaved =
        true;  // true: frame i, channel c at data[i * channels + c]; false: at data[c * frames + i]

    // The sample of frame i in channel c. No bounds check.
    float at(int i, int c) const {
        return interleaved ? data[static_cast<long>(i) * channels + c]
                           : data[static_cast<long>(c) * frames + i];
    }
};

}  // namespace tessaron
