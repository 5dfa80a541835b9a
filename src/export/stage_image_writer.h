// The writer of the exports that are no movies: a looping GIF (at most 480 pixels on its long side, 0.05 s
// a frame), one still PNG (the first frame from the still's time on), or a folder of PNG frames
// ("000001.png" on) with the song's sound beside them in "Sound.m4a". File work runs on its own serial
// queue "tessaron.images", except the PNG frames, which a few frame writers write side by side (each
// frame's name fixed in the order the frames came, at most one frame per writer waiting), and the GIF's
// frames, which the frame writers quantise side by side (at most two per writer waiting, each writer
// with filters of its own) before the queue encodes them in order. The
// output is made in the working folder and removed again by the writer when it ends without a good
// output.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "export/export_sink.h"
#include "platform/core/serial_queue.h"
#include "platform/media/gif_encoder.h"

namespace tessaron {

class MovieEncoder;

class StageImageWriter final : public ExportSink {
public:
    struct Options {
        std::filesystem::path folder;  // where the output is made (the working folder)
        int stageWidth = 0;            // pixels; only the stage shape's aspect comes from them
        int stageHeight = 0;
        VideoFormat format = VideoFormat::stage;
        VideoQuality quality = VideoQuality::hd;
        int fps = 30;
        VideoKind kind = VideoKind::gif;
        bool sound = false;  // a "Sound.m4a" beside the frames (frames only)
        std::string title;
        double keepFrom = 0;  // seconds on the output's clock: the still is the first frame from here on
    };

    // The frame size of an output: the shape's size, and for a GIF that reduced to at most 480 pixels on
    // its long side (never enlarged; both sides even and at least 2).
    static PixelSize outputSize(VideoKind kind, PixelSize full);

    // Makes the output; none for a movie kind, a stage side below 1, a frames folder that cannot be made
    // or a GIF that cannot be opened. A sound file that cannot be made leaves the frames without one.
    // Main thread.
    static std::unique_ptr<StageImageWriter> make(const Options& options);
    ~StageImageWriter() override;

    const std::filesystem::path& url() const override { return m_url; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    VideoFormat format() const override { return m_format; }
    VideoKind kind() const override { return m_kind; }

    bool started() override;
    std::optional<std::string> failure() const override;
    bool stopped() const override;

    SinkFrame nextFrame() override;
    // Writes the frame on the writer's queue and returns once it is written or refused; a PNG
    // or GIF frame is handed to a free frame writer instead (waiting for one) and returns at once.
    void write(const SinkFrame& frame, double seconds) override;
    // Waits (up to 20 s, giving up when stopped or failed) until the sound file takes more, then appends.
    bool appendSound(const SoundBlock& block) override;
    void finishVideo() override {}
    void finishSound() override;
    void stop() override;
    void releaseFrames() override;
    void finish(std::function<void(std::optional<std::filesystem::path>)> completion) override;

    // The sound file's encoder, for tests that hold it; null without a sound file.
    MovieEncoder* soundEncoderForTesting() { return m_sound.get(); }

private:
    StageImageWriter() = default;
    void writeFrame(const SinkFrame& frame, double seconds);
    // Hands a PNG or GIF frame to the frame writers, waiting while every one of them is busy. Caller's
    // thread.
    void handOnFrame(const SinkFrame& frame);
    // Waits until the frame writers have written every frame handed to them.
    void awaitFrameWriters();
    void record(const std::string& text);

    std::filesystem::path m_url;
    int m_width = 0;
    int m_height = 0;
    int m_fps = 30;
    VideoFormat m_format = VideoFormat::stage;
    VideoKind m_kind = VideoKind::gif;
    double m_keepFrom = 0;

    std::unique_ptr<gl::RecordFramePool> m_pool;
    std::unique_ptr<GifEncoder> m_gif;
    std::unique_ptr<MovieEncoder> m_sound;
    std::unique_ptr<SerialQueue> m_queue;  // "tessaron.images"
    // The frame writers ("tessaron.images.N"), and the frames handed to them and not yet written.
    std::vector<std::unique_ptr<SerialQueue>> m_frameWriters;
    // A GIF's quantiser of each frame writer, used on that writer only.
    std::vector<std::unique_ptr<GifEncoder::Quantiser>> m_quantisers;
    std::mutex m_handedLock;
    std::condition_variable m_handedChanged;
    int m_handed = 0;
    int m_named = 0;                // frames named so far (the caller of write())
    std::atomic<int> m_written{0};  // PNG frames written

    // On m_queue only.
    int m_count = 0;
    bool m_gifBroken = false;
    bool m_soundStarted = false;
    bool m_soundFinished = false;

    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_stopped{false};
    mutable std::mutex m_failureLock;
    std::optional<std::string> m_failure;
};

}  // namespace tessaron
