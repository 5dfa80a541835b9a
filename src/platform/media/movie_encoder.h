// Writing a movie file with FFmpeg: one video stream (H.264, HEVC or ProRes 422 from BGRA frames,
// tagged BT.709, limited range) and optionally one AAC sound stream (48 kHz stereo), with title, artist
// and comment metadata; or a sound file alone (M4A). Frames are converted on the caller's thread (in
// slices over the cores, the caller waiting) and encoded on the encoder's own thread behind a short queue, so
// a caller can ask whether the encoder takes more before handing it a frame. Sound is laid on the file's
// clock by sample position: sound before the file's start or over sound already written is dropped, a gap is
// filled with silence.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/sound_block.h"

namespace tessaron {

class MovieEncoder {
public:
    enum class Container { mp4, mov, m4a };
    enum class Codec { h264, hevc, prores };

    struct Settings {
        std::filesystem::path file;
        Container container = Container::mp4;
        bool video = true;  // false: a sound file only (then `sound` must be true)
        Codec codec = Codec::h264;
        int width = 0;  // pixels, even
        int height = 0;
        int fps = 30;                         // the expected frame rate
        std::optional<std::int64_t> bitRate;  // bits a second on average; none for ProRes
        bool sound = false;                   // whether the file has a sound stream
        std::vector<std::pair<std::string, std::string>> metadata;  // container items, in order
        // Frames come on the host clock as the stage draws them and may be dropped (a live recording):
        // the rate is spread over the frame rate, each frame given one frame's share of it, not a share of
        // the time until the next frame, which before a gap would ask for a picture the size of the gap.
        bool live = false;
        int queueLimit = 2;       // frames that may wait for the encoder
        int soundQueueLimit = 2;  // sound blocks that may wait for the encoder
    };

    // Creates the file, sets up the encoders and writes the header. None with FFmpeg's error text in
    // `error` on failure (the file is removed then). The encoder's threads run at nice 10, below the
    // drawing's default priority, or at the caller's where that is lower still. Any thread.
    static std::unique_ptr<MovieEncoder> open(const Settings& settings, std::string* error = nullptr);

    // Stops the encoder thread. A file that was neither finished nor cancelled is removed.
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // Whether the encoder takes a frame (a sound block) now: fewer than the queue limit wait. Any thread.
    bool videoReady() const;
    bool soundReady() const;

    // Converts one BGRA frame (rows from the top, `stride` bytes apart, the settings' size) and queues it
    // at `seconds` on the file's clock. A frame not later than the one before is dropped. The frame's
    // memory is free again when this returns. One caller at a time.
    void addFrame(const std::uint8_t* bgra, int stride, double seconds);

    // Queues one sound block; its `start` counts samples on the file's clock. Nothing without sound.
    void addSound(SoundBlock block);

    // The first failure (FFmpeg's error text); none while all is well. Any thread.
    std::optional<std::string> failure() const;

    // Encodes what waits, flushes the encoders and writes the trailer. None when the file is complete,
    // else the failure text (the file is left for the caller to remove). Once only.
    std::optional<std::string> finish();

    // Gives up on the file: stops encoding and removes it. Once only, instead of finish().
    void cancel();

    // The file's path.
    const std::filesystem::path& file() const;

    // Holds the encoder thread (queued work waits) until released: an encoder that takes nothing.
    void holdForTesting(bool hold);
    // Records a failure as FFmpeg would: a file whose writing failed.
    void failForTesting(const std::string& text);

private:
    struct State;
    explicit MovieEncoder(std::unique_ptr<State> state);
    // open()'s work, on the thread whose priority the encoder's threads take.
    static std::unique_ptr<MovieEncoder> openHere(const Settings& settings, std::string* error);
    void run();

    std::unique_ptr<State> m_state;
};

}  // namespace tessaron
