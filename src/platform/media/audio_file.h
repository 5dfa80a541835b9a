// Reading a song file with FFmpeg: the first audio stream decoded to interleaved float frames, resampled
// and mixed with libswresample, read to the real end of the file. The file's length is worked out once
// when it is opened, exactly where the container allows, so that the analysis and the player agree on it.
// Only plain files are opened (a named pipe or a device would block or never end), and every blocking
// step of opening, reading and seeking gives up as a failure after timeLimit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace tessaron {

// A failure of FFmpeg, passed on as it is: its error code (a negative AVERROR) and its text.
struct MediaError {
    int code = 0;
    std::string message;
};

// Makes a MediaError from an FFmpeg error code.
MediaError mediaError(int code);

class AudioFile {
public:
    // How the channels come out.
    enum class Channels {
        mono,          // one channel: the sum of every channel × 1 / (channel count)
        monoOrStereo,  // mono stays mono, stereo stays stereo, more channels are folded down to stereo
    };

    // Seconds any one blocking step (opening, reading a packet, seeking) may take before it fails.
    static constexpr double timeLimit = 10;

    // Opens the file's first audio stream. sampleRate 0 keeps the file's own rate. Fails with FFmpeg's
    // error when the file cannot be opened or holds no decodable audio (AVERROR_STREAM_NOT_FOUND), with
    // AVERROR(EINVAL) when the path (followed through links) is no plain file, and with AVERROR_EXIT when
    // a step runs past timeLimit.
    // Headerless MP3 and ADTS AAC give no exact length, so those are scanned packet by packet, which reads
    // the file once without decoding it. Any thread; the object is then used by one thread at a time.
    static std::variant<std::unique_ptr<AudioFile>, MediaError> open(const std::filesystem::path& path,
                                                                     Channels channels, int sampleRate = 0);
    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int fileChannels() const { return m_fileChannels; }
    double fileSampleRate() const { return m_fileRate; }
    int channels() const { return m_channels; }       // channels of the frames that read() gives
    double sampleRate() const { return m_outRate; }   // rate of the frames that read() gives, Hz
    std::int64_t length() const { return m_length; }  // the file's length in frames at sampleRate()

    // Reads up to `frames` interleaved frames into out (room for frames × channels() floats). Returns the
    // frames read; 0 at the end of the file; −1 on a read failure (see lastError()). Damaged packets are
    // skipped, as players do. Where length() was counted rather than taken from the container, reading
    // goes on to the real end of the file.
    int read(float* out, int frames);
    // Moves to a frame (at sampleRate()); the next read starts there. False when the file cannot seek.
    bool seek(std::int64_t frame);
    // The frame that the next read starts at.
    std::int64_t position() const { return m_position; }
    const MediaError& lastError() const { return m_error; }

private:
    AudioFile() = default;
    static int pastDeadline(void* opaque);
    void armDeadline();
    std::int64_t scanLength();
    bool configureResampler(const AVFrame* frame);
    bool convert(const AVFrame* frame);  // appends the frame's converted samples to m_pending
    int decodeMore();                    // 1: progress, 0: end of file, −1: failure

    AVFormatContext* m_format = nullptr;
    double m_deadline = 0;  // steady-clock seconds after which FFmpeg's blocking calls give up
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_swr = nullptr;
    int m_stream = -1;
    Channels m_mix = Channels::mono;
    int m_fileChannels = 0;
    double m_fileRate = 0;
    int m_channels = 0;
    int m_outRate = 0;
    std::int64_t m_length = 0;
    bool m_endsAtLength = false;  // the container's length is exact: reading stops there

    // The input the resampler was made for; a change mid-stream makes a new one.
    int m_swrFormat = -1;
    int m_swrRate = 0;
    std::string m_swrLayout;

    std::vector<float> m_pending;  // converted frames not yet handed out, interleaved
    std::size_t m_pendingAt = 0;   // floats of m_pending already handed out
    std::int64_t m_position = 0;
    std::int64_t m_seekTarget = -1;  // after a seek: the frame the first decoded frame is measured against
    std::int64_t m_skip = 0;         // frames still to drop to land exactly on the sought frame
    bool m_demuxDone = false;
    bool m_decoderDone = false;
    bool m_failed = false;
    MediaError m_error;
};

}  // namespace tessaron
