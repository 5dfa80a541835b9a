// The song player: plays the song the user chose through a PulseAudio playback stream and is the stage's
// clock while a song plays. Keeps its own pause position, resumes where it was heard last when the server
// moves its stream to another sink or loses it, reports the song's end, and hands the sound it plays to
// a recording tap.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_buffer.h"

namespace tessaron {

class AudioFile;
class PulsePlayback;

class AudioPlayer {
public:
    // Why a song could not be loaded: FFmpeg's error for a file that is no readable audio, or the sound
    // server's when it cannot be reached.
    struct LoadFailure {
        enum class Cause { file, output };
        Cause cause = Cause::file;
        int code = 0;  // FFmpeg's AVERROR or PulseAudio's PA_ERR_… code
        std::string message;
    };
    // Receives the sound the player hands to the sound server and the host time (seconds, hostSeconds())
    // at which its first frame will be heard. Runs on the playback thread; the buffer is valid only during
    // the call.
    using TapHandler = std::function<void(const PcmBuffer& buffer, double hostTime)>;

    // Connects nothing yet: the first load() connects to the sound server. Main thread.
    AudioPlayer();
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Stops, then loads a song at time 0, paused. On failure the earlier song stays loaded (stopped at 0)
    // when the file is no audio; when the sound server cannot be reached the new song is loaded anyway
    // and play() tries again. Main thread.
    std::optional<LoadFailure> load(const std::filesystem::path& file);
    // Stops and drops the song; duration() becomes 0. Main thread.
    void unload();
    // Plays from the pause position; a song at or within 50 ms of its end starts again from 0. Does
    // nothing without a song, while playing, or when the sound server cannot be reached. Main thread.
    void play();
    // Keeps the present time as the pause position and stops the sound. Main thread.
    void pause();
    // Moves to `seconds` (limited to 0…duration); playback goes on from there when it was playing.
    void seek(double seconds);
    // Stops the sound and goes back to time 0. Main thread.
    void stop();
    // The song time in seconds, 0…duration: the pause position while not playing, otherwise the time of
    // the sound being heard now. Main thread; costs two lock-protected server queries, no allocation.
    double currentTime();
    // Clamps to 0…1, keeps it and sets the stream's volume. Main thread.
    void setVolume(double value);

    bool isPlaying() const { return m_isPlaying; }
    double duration() const { return m_duration; }  // seconds; 0 without a song
    double volume() const { return m_volume; }      // 0…1

    // Called on the main thread when the song has played to its end; never after pause, seek or stop.
    std::function<void()> onFinished;

    // Starts or stops handing the played sound to `handler` (an empty handler stops it). Main thread.
    void setTap(TapHandler handler);
    // The tap's body: hands the buffer on with the host time at which it will be heard, that is its own
    // host time (or the present one when it has none) plus the output latency in seconds. Any thread.
    static void forwardTapBuffer(const PcmBuffer& buffer, std::optional<double> bufferHostTime,
                                 double outputLatency, const TapHandler& handler);

private:
    bool schedule(double from);
    void stopSound();
    bool openIdleStream();
    void segmentDone(std::uint64_t stream);
    void engineChanged(std::uint64_t stream);
    int fillFromFile(float* out, int frames, std::optional<double> secondsUntilHeard);  // playback thread
    void tapBlock(const float* samples, int frames, std::optional<double> secondsUntilHeard, bool last);

    std::unique_ptr<PulsePlayback> m_output;
    std::unique_ptr<AudioFile> m_file;
    // Main-queue tasks hold this weakly and do nothing once the player is gone.
    std::shared_ptr<AudioPlayer*> m_anchor;

    bool m_isPlaying = false;
    double m_duration = 0;  // seconds
    double m_volume = 0.8;
    double m_sampleRate = 44100;            // Hz, of the loaded song
    std::int64_t m_length = 0;              // frames of the loaded song
    double m_startTime = 0;                 // seconds: where in the song the present segment starts
    double m_pausedTime = 0;                // seconds
    double m_lastHeard = 0;                 // seconds: the last time the clock gave while playing
    std::uint64_t m_generation = 0;         // every stop and every new segment makes earlier segments stale
    std::uint64_t m_segmentStream = 0;      // stream serial of the present segment
    std::uint64_t m_segmentGeneration = 0;  // generation of the present segment
    std::int64_t m_segmentLeft = 0;         // frames the present segment still hands out; playback thread
    std::int64_t m_segmentHanded = 0;       // frames the present segment handed out; playback thread

    // Sound handed to the stream before the server said when it is heard, waiting for the tap until it
    // does. Playback thread (and schedule(), between streams).
    struct HeldBlock {
        std::vector<float> samples;
        int frames = 0;
        std::int64_t at = 0;  // frames into the segment
    };
    std::vector<HeldBlock> m_held;
    std::int64_t m_heldFrames = 0;

    std::mutex m_tapLock;  // held only to copy or swap the tap
    std::shared_ptr<const TapHandler> m_tap;
};

}  // namespace tessaron
