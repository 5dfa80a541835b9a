// The movie writer of recordings and exports: mp4 (H.264, or HEVC above 1920 pixels), hevc and proRes
// files with AAC sound, on FFmpeg. Offline (export) its write() and appendSound() wait until the encoder
// takes more, giving up after a time limit or when the writer fails or is stopped; live (recording) frames
// and sound arrive on the host clock and are dropped while the encoder is busy, never waiting.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/pcm_recorder.h"
#include "export/export_sink.h"
#include "platform/core/serial_queue.h"
#include "stage/recording_feed.h"

struct SwrContext;

namespace tessaron {

class MovieEncoder;

class StageRecorder final : public ExportSink, public PcmRecorder, public RecordingFeed {
public:
    using Frame = SinkFrame;

    struct Options {
        std::filesystem::path folder;  // where the file is made (the working folder)
        int stageWidth = 0;            // pixels; only the stage shape's aspect comes from them
        int stageHeight = 0;
        VideoFormat format = VideoFormat::stage;
        VideoQuality quality = VideoQuality::hd;
        int fps = 30;
        bool realtime = false;  // live recording
        VideoKind kind = VideoKind::mp4;
        bool sound = true;
        std::optional<std::string> title;
        std::optional<std::string> artist;
    };

    // The codec, container and bit rate a recorder of these options writes.
    struct Encoding {
        bool hevc = false;  // HEVC, else H.264 (ProRes aside)
        bool prores = false;
        const char* extension = "mp4";
        std::optional<std::int64_t> bitRate;  // bits a second; none for ProRes
    };
    static Encoding encoding(VideoKind kind, int width, int height, int fps);

    // Makes the file and starts writing; none for a kind that is no movie, a stage side below 1, or a
    // file or encoder that cannot be set up. Main thread.
    static std::unique_ptr<StageRecorder> make(const Options& options);
    ~StageRecorder() override;

    const std::filesystem::path& url() const override { return m_url; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    VideoFormat format() const override { return m_format; }
    VideoKind kind() const override { return m_kind; }
    int fps() const override { return m_fps; }
    // The rate the finished file holds: the one asked for, unless a live recording's frames over its
    // length (to the last frame's end) fall short of it by more than a tenth; then that, rounded (at
    // least 1). Read once the recording has finished.
    int fileFps() const;

    bool started() override;
    std::optional<std::string> failure() const override;
    bool stopped() const override;

    SinkFrame nextFrame() override;
    void write(const SinkFrame& frame, double seconds) override;
    bool appendSound(const SoundBlock& block) override;
    void finishVideo() override;
    void finishSound() override;
    void stop() override;
    void releaseFrames() override;
    void finish(std::function<void(std::optional<std::filesystem::path>)> completion) override;

    // Live: queues a drawn, read-back frame stamped at `hostSeconds`; dropped when the encoder is busy.
    // Any thread; never waits.
    void appendFrame(const SinkFrame& frame, double hostSeconds) override;
    // Live: copies captured sound (any rate and channels), resamples it to 48 kHz stereo and lays it at
    // its host time on the file's clock. Sound before the first frame is dropped. Capture thread; never
    // waits.
    void appendPCM(const PcmBuffer& buffer, double hostTime) override;

    // How long an offline wait gives an encoder that takes nothing (seconds; 120 by default).
    void setWaitLimit(double seconds) { m_waitLimit = seconds; }
    // The encoder, for tests that hold it.
    MovieEncoder& encoderForTesting() { return *m_encoder; }

private:
    StageRecorder() = default;
    bool waitUntilReady(bool video);
    void record(const std::string& text);
    void queueSound(SoundBlock block);

    std::filesystem::path m_url;
    int m_width = 0;
    int m_height = 0;
    int m_fps = 30;
    VideoFormat m_format = VideoFormat::stage;
    VideoKind m_kind = VideoKind::mp4;
    bool m_realtime = false;
    bool m_sound = false;
    double m_waitLimit = 120.0;

    std::unique_ptr<MovieEncoder> m_encoder;
    std::unique_ptr<gl::RecordFramePool> m_pool;
    std::unique_ptr<SerialQueue> m_queue;  // "tessaron.recorder": the encoder, start and the flags below

    // On m_queue only.
    std::optional<double> m_start;  // the first frame's time: the file's time 0
    bool m_videoFinished = false;
    bool m_soundFinished = false;
    SwrContext* m_resampler = nullptr;  // live sound
    int m_resamplerRate = 0;
    int m_resamplerChannels = 0;

    // Live frames handed to the encoder, and the last one's time on the file's clock.
    std::atomic<std::int64_t> m_framesTaken{0};
    std::atomic<double> m_lastFrameAt{0};

    std::atomic<bool> m_finishing{false};
    std::atomic<bool> m_stopped{false};
    mutable std::mutex m_failureLock;
    std::optional<std::string> m_failure;
};

}  // namespace tessaron
