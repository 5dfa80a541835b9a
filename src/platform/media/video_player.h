// A muted video player of our own: it decodes one file on its own thread into a short queue of upright
// RGBA frames, keeps a media clock on the host clock, seeks exactly and plays at any rate from 0 up.
// At the file's end it stands still on the last frame and says so once; looping is its owner's choice.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/media/picture_orientation.h"
#include "platform/media/video_decoder.h"

namespace tessaron {

// One decoded frame: its presentation time in seconds and its pixels (rows bottom first, ready for GL).
struct VideoFrame {
    double time = 0;
    RgbaImage image;
};

class VideoPlayer {
public:
    // Called on the player's thread; keep them short (post to the main queue).
    struct Callbacks {
        std::function<void(double seconds)> durationLoaded;  // once, when the file gives a length above 0
        std::function<void()> reachedEnd;                    // each time the clock reaches the end
    };

    // Starts opening the file on the player's own thread and plays from 0 at rate 1. Opening gives up
    // after `openTimeLimit` seconds; the player then stays without frames (failed() turns true). Frames
    // longer than `maxSide` pixels on their long side are scaled down on the player's thread (0: full
    // size).
    VideoPlayer(std::filesystem::path path, Callbacks callbacks, double openTimeLimit = 10, int maxSide = 0);
    // Plays a file already opened (with decoderOptions() and no cancel flag of its own): the player's
    // thread starts at once with it and never fails to open. Any thread.
    VideoPlayer(std::unique_ptr<VideoDecoder> opened, Callbacks callbacks);
    // The decoder options the player opens its file with (rows bottom first, for GL).
    static VideoDecoder::Options decoderOptions(double openTimeLimit = 10);
    // Stops the thread, cutting a blocking read short. Pending seeks are completed as not finished.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // The playhead in seconds: where the media clock stands at the current host time, held within the
    // file once its end is known. Any thread.
    double currentTime() const;
    // Playback rate (0 stands still; negative rates count as 0). Any thread.
    void setRate(double rate);
    double rate() const;
    // Moves the playhead to `seconds` and shows the first frame at or after it (an exact seek). The
    // completion runs on the player's thread with true when the frame is there, false when a later
    // seek, the end of the player or a failure cut it short. Any thread.
    void seek(double seconds, std::function<void(bool finished)> completion = {});

    // The newest queued frame whose time has come at `itemTime`, taken out of the queue with every older
    // one; nothing when no new frame is due. Any thread (the main thread in practice).
    std::optional<VideoFrame> takeFrame(double itemTime);

    // True once the file could not be opened or decoding failed. Any thread.
    bool failed() const;

private:
    void run();
    double clockLocked(double now) const;

    std::filesystem::path m_path;
    Callbacks m_callbacks;
    double m_openTimeLimit;
    int m_maxSide = 0;  // pixels; 0: full size

    mutable std::mutex m_lock;  // guards everything below; never held while decoding
    std::condition_variable m_wake;
    std::deque<VideoFrame> m_frames;  // decoded, in time order
    double m_anchorTime = 0;          // the clock: m_anchorTime + (host − m_anchorHost) × m_rate
    double m_anchorHost = 0;
    double m_rate = 1;
    double m_end = -1;                   // the file's end in seconds; negative until known
    std::optional<double> m_seekTarget;  // asked for, not yet started by the thread
    std::function<void(bool)> m_seekCompletion;
    std::uint64_t m_seekGeneration = 0;
    bool m_decoderAtEnd = false;
    bool m_endReported = false;
    bool m_failed = false;
    bool m_stopping = false;
    std::vector<std::function<void(bool)>> m_superseded;  // completions of seeks replaced before they ran
    std::atomic<bool> m_cancel{false};        // cuts the decoder's blocking calls short when stopping
    std::unique_ptr<VideoDecoder> m_decoder;  // the file's decoder, used by the thread; lives until the join
    std::thread m_thread;
};

}  // namespace tessaron
