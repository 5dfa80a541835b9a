#include "audio/audio_player.h"

#include <algorithm>

#include "audio/song_analysis.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/pulse/pulse_playback.h"

namespace tessaron {
namespace {

// A song at or within this many seconds of its end starts again from 0.
constexpr double kRestartMargin = 0.05;

}  // namespace

AudioPlayer::AudioPlayer()
    : m_output(std::make_unique<PulsePlayback>()), m_anchor(std::make_shared<AudioPlayer*>(this)) {
    std::weak_ptr<AudioPlayer*> weak = m_anchor;
    m_output->setEventHandler([weak](PulsePlayback::Event event, std::uint64_t stream) {
        // On the playback thread: only the stream's serial crosses to the main queue.
        MainQueue::shared().post([weak, event, stream] {
            auto anchor = weak.lock();
            if (!anchor) return;
            if (event == PulsePlayback::Event::drained) {
                (*anchor)->segmentDone(stream);
            } else {
                (*anchor)->engineChanged(stream);
            }
        });
    });
}

AudioPlayer::~AudioPlayer() {
    m_anchor.reset();
    m_output.reset();  // the playback thread reads the file: it stops first
}

std::optional<AudioPlayer::LoadFailure> AudioPlayer::load(const std::filesystem::path& path) {
    TESSARON_ASSERT_MAIN();
    stop();
    auto opened = openAudioFile(path, AudioFile::Channels::monoOrStereo);
    if (auto* error = std::get_if<MediaError>(&opened)) {
        return LoadFailure{LoadFailure::Cause::file, error->code, error->message};
    }
    m_output->closeStream();
    m_file = std::move(std::get<std::unique_ptr<AudioFile>>(opened));
    m_sampleRate = m_file->sampleRate();
    m_length = m_file->length();
    m_duration = m_sampleRate > 0 ? static_cast<double>(m_length) / m_sampleRate : 0;
    m_startTime = 0;
    m_pausedTime = 0;
    if (int error = m_output->connect()) {
        return LoadFailure{LoadFailure::Cause::output, error, PulsePlayback::errorText(error)};
    }
    if (!openIdleStream()) {
        return LoadFailure{LoadFailure::Cause::output, 0, "The sound server refused the song's stream."};
    }
    return std::nullopt;
}

bool AudioPlayer::openIdleStream() {
    if (!m_file) return false;
    PulsePlayback::Format format{static_cast<int>(m_sampleRate), m_file->channels()};
    return m_output->openStream(format, {}, true, m_volume) != 0;
}

void AudioPlayer::unload() {
    TESSARON_ASSERT_MAIN();
    stop();
    m_output->closeStream();
    m_file.reset();
    m_length = 0;
    m_duration = 0;
}

void AudioPlayer::play() {
    TESSARON_ASSERT_MAIN();
    if (!m_file || m_isPlaying) return;
    if (m_pausedTime >= m_duration - kRestartMargin) m_pausedTime = 0;
    if (!m_output->connected() && m_output->connect() != 0) return;
    if (!schedule(m_pausedTime)) return;
    m_isPlaying = true;
}

bool AudioPlayer::schedule(double from) {
    if (!m_file) return false;
    ++m_generation;
    const auto start = static_cast<std::int64_t>(m_sampleRate * from);
    const std::int64_t count = m_length - start;
    if (count < 1) return false;
    // The old stream goes first: from here on nothing else reads the file.
    m_output->closeStream();
    if (!m_file->seek(start)) return false;
    m_startTime = from;
    m_segmentLeft = count;
    m_segmentHanded = 0;
    m_held.clear();
    m_heldFrames = 0;
    PulsePlayback::Format format{static_cast<int>(m_sampleRate), m_file->channels()};
    const std::uint64_t stream = m_output->openStream(
        format,
        [this](float* out, int frames, std::optional<double> until) {
            return fillFromFile(out, frames, until);
        },
        false, m_volume);
    if (stream == 0) return false;
    m_segmentStream = stream;
    m_segmentGeneration = m_generation;
    return true;
}

int AudioPlayer::fillFromFile(float* out, int frames, std::optional<double> secondsUntilHeard) {
    const int wanted = static_cast<int>(std::min<std::int64_t>(frames, m_segmentLeft));
    int got = wanted > 0 ? m_file->read(out, wanted) : 0;
    if (got < 0) got = 0;  // a read failure ends the song where it is
    m_segmentLeft -= got;
    if (got > 0) tapBlock(out, got, secondsUntilHeard, got < frames || m_segmentLeft == 0);
    m_segmentHanded += got;
    return got;
}

void AudioPlayer::tapBlock(const float* samples, int frames, std::optional<double> secondsUntilHeard,
                           bool last) {
    std::shared_ptr<const TapHandler> tap;
    {
        std::lock_guard lock(m_tapLock);
        tap = m_tap;
    }
    const int channels = m_file->channels();
    if (!tap) {
        m_held.clear();
        m_heldFrames = 0;
        return;
    }
    // A stream's first sound goes out before the server has said when it will be heard (a sink can
    // start a second late): it waits, up to a second of it, and is stamped with the sound that follows
    // it. Should the song end first, it goes out as if heard now.
    if (!secondsUntilHeard && !last && m_heldFrames < static_cast<std::int64_t>(m_sampleRate)) {
        m_held.push_back({std::vector<float>(samples, samples + static_cast<std::size_t>(frames) * channels),
                          frames, m_segmentHanded});
        m_heldFrames += frames;
        return;
    }
    const double until = secondsUntilHeard.value_or(0.0);
    for (const HeldBlock& held : m_held) {
        const double earlier = static_cast<double>(m_segmentHanded - held.at) / m_sampleRate;
        forwardTapBuffer(PcmBuffer{held.samples.data(), held.frames, channels, m_sampleRate, true},
                         std::nullopt, until - earlier, *tap);
    }
    m_held.clear();
    m_heldFrames = 0;
    forwardTapBuffer(PcmBuffer{samples, frames, channels, m_sampleRate, true}, std::nullopt, until, *tap);
}

void AudioPlayer::stopSound() { m_output->stopStream(); }

void AudioPlayer::pause() {
    TESSARON_ASSERT_MAIN();
    if (!m_isPlaying) return;
    m_pausedTime = currentTime();
    ++m_generation;
    stopSound();
    m_isPlaying = false;
}

void AudioPlayer::seek(double seconds) {
    TESSARON_ASSERT_MAIN();
    const bool wasPlaying = m_isPlaying;
    ++m_generation;
    stopSound();
    m_isPlaying = false;
    m_pausedTime = seconds == seconds ? std::clamp(seconds, 0.0, std::max(m_duration, 0.0)) : 0.0;
    if (wasPlaying) play();
}

void AudioPlayer::stop() {
    TESSARON_ASSERT_MAIN();
    ++m_generation;
    stopSound();
    m_isPlaying = false;
    m_startTime = 0;
    m_pausedTime = 0;
}

double AudioPlayer::currentTime() {
    if (!m_isPlaying) return m_pausedTime;
    const std::optional<double> heard = m_output->streamTime();
    if (!heard) return m_pausedTime;
    // The stream's time is what has been heard of it (the sink's latency taken off), starting at 0 with
    // each segment; the tap's stamps come from the same count.
    const double t = std::clamp(m_startTime + *heard, 0.0, m_duration);
    m_lastHeard = t;
    return t;
}

void AudioPlayer::setVolume(double value) {
    TESSARON_ASSERT_MAIN();
    m_volume = value == value ? std::clamp(value, 0.0, 1.0) : 0.0;
    m_output->setVolume(m_volume);
}

void AudioPlayer::segmentDone(std::uint64_t stream) {
    if (stream != m_segmentStream || m_segmentGeneration != m_generation || !m_isPlaying) return;
    m_isPlaying = false;
    m_pausedTime = m_duration;
    if (onFinished) onFinished();
}

void AudioPlayer::engineChanged(std::uint64_t stream) {
    // Only the stream that is still ours counts; one replaced since has nothing to say.
    if (stream == 0 || stream != m_output->stream()) return;
    const bool wasPlaying = m_isPlaying;
    const double resumeAt = wasPlaying ? m_lastHeard : m_pausedTime;
    ++m_generation;
    stopSound();
    m_isPlaying = false;
    if (!m_file) return;
    if (m_output->connected() || m_output->connect() == 0) openIdleStream();
    m_pausedTime = resumeAt;
    if (wasPlaying) play();
}

void AudioPlayer::setTap(TapHandler handler) {
    TESSARON_ASSERT_MAIN();
    auto tap = handler ? std::make_shared<const TapHandler>(std::move(handler)) : nullptr;
    std::lock_guard lock(m_tapLock);
    m_tap = std::move(tap);
}

void AudioPlayer::forwardTapBuffer(const PcmBuffer& buffer, std::optional<double> bufferHostTime,
                                   double outputLatency, const TapHandler& handler) {
    if (!handler) return;
    handler(buffer, (bufferHostTime ? *bufferHostTime : hostSeconds()) + outputLatency);
}

}  // namespace tessaron
