// Decoding the first video stream of a file (or the one picture of an image file) with FFmpeg into
// upright RGBA frames. Every blocking step, opening included, runs under a time limit, after which it
// gives up as a failure; another thread can cut a blocking read short with interrupt().
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/media/picture_orientation.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

namespace tessaron {

class VideoDecoder {
public:
    struct Options {
        double timeLimit = 10;  // seconds any one open, read or seek may block before it fails
        std::int64_t maxPixels =
            0;            // larger frames are refused from their header, unread; 0: FFmpeg's own limit
        int maxSide = 0;  // frames are scaled down to fit this on their long side; 0: full size
        RowOrder rows = RowOrder::topFirst;
        bool premultiply = false;                   // multiply colours by alpha (pictures with transparency)
        const std::atomic<bool>* cancel = nullptr;  // when set and true, blocking calls fail at once
    };

    // Opens the file's first video stream. Null when the path is not a regular file, the file cannot be
    // opened in time, or it has no video stream or no decoder for it. Any thread; the decoder is then
    // used by one thread at a time.
    static std::unique_ptr<VideoDecoder> open(const std::filesystem::path& path, const Options& options);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The stream's length in seconds; 0 when the file does not say (or for a still picture).
    double duration() const { return m_duration; }
    // Stored width and height of the stream, before any turn or scaling; 0 when not yet known.
    int storedWidth() const;
    int storedHeight() const;
    // The turn the stream's display matrix asks for (frames may carry their own).
    PictureOrientation streamOrientation() const { return m_streamOrientation; }

    // Decodes the next frame in presentation order. False at the end of the stream, on a failure or
    // when interrupted (see failed()); the frame decoded before then stays the current one.
    bool advance();
    // Presentation time of the frame advance() gave, in seconds from the stream's start.
    double frameTime() const { return m_frameTime; }
    // How long that frame shows, in seconds (from the frame, else the stream's rate; 0 when unknown).
    double frameDuration() const { return m_frameDuration; }
    // Converts the current frame (the last one advance() gave since the last seek) into upright RGBA (its
    // display matrix applied, scaled to fit maxSide). False when there is no frame or the conversion fails.
    bool convert(RgbaImage& out);

    // Moves to the key frame at or before `seconds`; advance() then goes on from there. False when the
    // file cannot seek (the position is then unknown).
    bool seek(double seconds);

    // Makes a blocking open, read or seek of this decoder return as a failure, now and from now on.
    // Any thread.
    void interrupt() { m_interrupted = true; }
    // Whether the last advance() ended by a failure rather than the stream's end.
    bool failed() const { return m_failed; }

private:
    VideoDecoder() = default;
    static int interruptCallback(void* opaque);
    void armDeadline();

    Options m_options;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;     // the current frame
    AVFrame* m_incoming = nullptr;  // where the decoder delivers the next one
    SwsContext* m_sws = nullptr;
    int m_stream = -1;
    double m_timeBase = 0;          // seconds per stream tick
    std::int64_t m_startTicks = 0;  // the stream's start time, in stream ticks
    double m_duration = 0;
    double m_nominalFrame = 0;  // seconds a frame by the stream's rate; 0 when unknown
    PictureOrientation m_streamOrientation;
    double m_frameTime = 0;
    double m_frameDuration = 0;
    bool m_haveFrame = false;
    bool m_demuxDone = false;
    bool m_failed = false;
    std::atomic<bool> m_interrupted{false};
    std::atomic<double> m_deadline{0};    // steady-clock seconds after which blocking calls fail
    std::vector<std::uint8_t> m_scratch;  // the converted frame before it is turned
};

}  // namespace tessaron
