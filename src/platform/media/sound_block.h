// One block of an export's sound as the sound threads hand it to the writers: 48 kHz stereo, 16-bit,
// interleaved, stamped with the position of its first sample counted from the output's start.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaron {

struct SoundBlock {
    static constexpr int rate = 48000;  // samples a second
    static constexpr int channels = 2;

    std::int64_t start = 0;             // position of the first sample, in samples from the output's start
    std::vector<std::int16_t> samples;  // left, right, left, right, …

    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};

}  // namespace tessaron
