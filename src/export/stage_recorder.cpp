// The recorder's serial queue "tessaron.recorder" owns the file's timeline: the first frame's time
// becomes the file's time 0, and everything later is laid relative to it. Offline waits run on the
// caller's thread, outside the queue, polling every 1.5 ms so a stopped or failed writer lets its
// caller go at once.
#include "export/stage_recorder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/uuid.h"
#include "platform/media/movie_encoder.h"

#ifndef TESSARON_VERSION
#define TESSARON_VERSION ""
#endif

namespace tessaron {
namespace {

constexpr int kStageRecorderPoolFrames = 4;
constexpr double kStageRecorderPollSeconds = 0.0015;
constexpr int kLiveSoundBlocks = 1000;  // sound blocks of a live recording that may wait for the encoder

}  // namespace

// Works out codec, container and bit rate from the frame size alone where it can: above 1920
// pixels on the long side even an mp4 is HEVC, while ProRes stays ProRes at each size and gets no
// bit rate here.
StageRecorder::Encoding StageRecorder::encoding(VideoKind kind, int width, int height, int fps) {
    Encoding e;
    const int longSide = std::max(width, height);
    e.prores = kind == VideoKind::proRes;
    e.hevc = !e.prores && (longSide > 1920 || kind == VideoKind::hevc);
    e.extension = kind == VideoKind::mp4 ? "mp4" : "mov";
    if (!e.prores) {
        // The steps multiply in turn. An mp4 of 1920 x 1080 at 60 fps gets 20 * 3/2 = 30 Mbit/s,
        // and the HEVC kind at that size 30 * 3/5 = 18. Above 1920 the base is 60, or 90 over 30
        // fps, and the HEVC cut is not applied.
        std::int64_t rate = longSide <= 1920 ? 20'000'000 : 60'000'000;
        if (fps > 30) rate = rate * 3 / 2;
        if (kind == VideoKind::hevc && longSide <= 1920) rate = rate * 3 / 5;
        e.bitRate = rate;
    }
    return e;
}

std::unique_ptr<StageRecorder> StageRecorder::make(const Options& o) {
    if (o.stageWidth < 1 || o.stageHeight < 1 || !isMovie(o.kind)) return nullptr;
    std::unique_ptr<StageRecorder> r(new StageRecorder());
    const PixelSize size = pixelSize(o.format, o.quality, o.stageWidth, o.stageHeight);
    r->m_width = size.width;
    r->m_height = size.height;
    r->m_format = o.format;
    r->m_kind = o.kind;
    r->m_fps = o.fps;
    r->m_realtime = o.realtime;
    r->m_sound = o.sound;
    const Encoding e = encoding(o.kind, size.width, size.height, o.fps);
    r->m_url = o.folder / ("Tessaron-" + Uuid::random().text() + "." + e.extension);

    MovieEncoder::Settings s;
    s.file = r->m_url;
    s.container = o.kind == VideoKind::mp4 ? MovieEncoder::Container::mp4 : MovieEncoder::Container::mov;
    s.codec = e.prores ? MovieEncoder::Codec::prores
              : e.hevc ? MovieEncoder::Codec::hevc
                       : MovieEncoder::Codec::h264;
    s.width = size.width;
    s.height = size.height;
    s.fps = o.fps;
    s.bitRate = e.bitRate;
    s.sound = o.sound;
    // A live recording's sound comes in blocks of a few milliseconds while a frame can take the encoder
    // far longer on a busy machine: the sound waits for it (seconds of it are a few hundred kilobytes)
    // rather than leaving gaps. Frames are dropped as the stage drops them.
    if (o.realtime) s.soundQueueLimit = kLiveSoundBlocks;
    s.live = o.realtime;
    // FFmpeg's MP4 muxer writes its own name as the encoder, so the program's name goes in the comment.
    s.metadata.emplace_back("comment", std::string("Tessaron ") + TESSARON_VERSION);
    if (o.title && !o.title->empty()) s.metadata.emplace_back("title", *o.title);
    if (o.artist && !o.artist->empty()) s.metadata.emplace_back("artist", *o.artist);
    std::string error;
    // The encoder is opened before the pool and the queue are made, so a failure here leaves
    // neither behind.
    r->m_encoder = MovieEncoder::open(s, &error);
    if (!r->m_encoder) {
        logLine(LogLevel::error, "Tessaron export: the movie writer could not start: " + error);
        return nullptr;
    }
    r->m_pool = std::make_unique<gl::RecordFramePool>(size.width, size.height, kStageRecorderPoolFrames);
    r->m_queue = std::make_unique<SerialQueue>("tessaron.recorder");
    return r;
}

StageRecorder::~StageRecorder() {
    // Blocks on the queue use the encoder and the resampler through this object, so the queue has
    // to be emptied before the resampler is freed.
    m_queue.reset();  // runs what is queued first
    swr_free(&m_resampler);
}

bool StageRecorder::started() {
    bool started = false;
    // Going through the queue puts this question behind frames already queued by appendFrame(), so
    // a first frame still waiting there counts.
    m_queue->sync([&] { started = m_start.has_value(); });
    return started;
}

std::optional<std::string> StageRecorder::failure() const {
    std::lock_guard guard(m_failureLock);
    return m_failure;
}

bool StageRecorder::stopped() const { return m_stopped.load(); }

// Only raises the flag: a caller sleeping in waitUntilReady() sees it at its next poll. Closing
// the file is left to finish().
void StageRecorder::stop() { m_stopped.store(true); }

void StageRecorder::releaseFrames() {
    if (m_pool) m_pool->releaseFrames();
}

void StageRecorder::record(const std::string& text) {
    std::lock_guard guard(m_failureLock);
    // The first failure is kept, since later ones tend to follow from it.
    if (!m_failure) m_failure = text;
}

SinkFrame StageRecorder::nextFrame() {
    if (m_finishing.load()) return nullptr;
    return m_pool->take();
}

// Sleeps on the caller's thread, because a wait on the queue would hold up finish() and the live
// appends. A true result can be out of date by the time the caller's block runs, so write() and
// appendSound() look at m_finishing again on the queue.
bool StageRecorder::waitUntilReady(bool video) {
    if (m_finishing.load()) return false;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        if (video ? m_encoder->videoReady() : m_encoder->soundReady()) return !m_finishing.load();
        if (m_stopped.load()) return false;
        if (failure()) return false;
        if (std::optional<std::string> text = m_encoder->failure()) {
            logLine(LogLevel::error, "Tessaron export: writer not ready: " + *text);
            // Copied into the recorder's own failure, which failure() reports and which ends later
            // waits as well.
            record(*text);
            return false;
        }
        // Measured on the steady clock instead of adding up the sleeps, which may each last longer
        // than asked.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >= m_waitLimit) {
            logLine(LogLevel::error, "Tessaron export: writer not ready: the encoder took nothing for " +
                                         std::to_string(m_waitLimit) + " s");
            record("the encoder stopped taking frames");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kStageRecorderPollSeconds));
        if (m_finishing.load()) return false;
    }
}

// The offline path: it waits for the encoder rather than dropping a frame, and returns once the
// frame was handed over or refused. With a first frame at 12.50 s, one at 12.54 s lands at 0.04 s
// in the file.
void StageRecorder::write(const SinkFrame& frame, double seconds) {
    if (!frame || !waitUntilReady(true)) return;
    m_queue->sync([&] {
        if (m_finishing.load() || m_videoFinished) return;
        if (!m_start) m_start = seconds;
        m_encoder->addFrame(frame->bgra(), frame->stride(), seconds - *m_start);
        if (std::optional<std::string> text = m_encoder->failure()) {
            logLine(LogLevel::error,
                    "Tessaron export: frame at " + std::to_string(seconds) + " refused: " + *text);
            record(*text);
        }
    });
}

// The live path never waits. The block holds its own reference to the frame until it has run, and
// a frame that finds the encoder busy is dropped.
void StageRecorder::appendFrame(const SinkFrame& frame, double hostSeconds) {
    if (!frame) return;
    m_queue->async([this, frame, hostSeconds] {
        if (m_finishing.load() || m_videoFinished) return;
        // Set before the encoder is asked, so even a dropped first frame fixes time 0. If the
        // frame at 100.0 s is dropped and the next comes at 100.5 s, that one lands at 0.5 s and
        // the sound still fits it.
        if (!m_start) m_start = hostSeconds;
        if (!m_encoder->videoReady()) return;
        const double at = hostSeconds - *m_start;
        // The encoder keeps only a frame later than the one before.
        if (m_framesTaken.load() > 0 && at <= m_lastFrameAt.load()) return;
        m_encoder->addFrame(frame->bgra(), frame->stride(), at);
        // Time before count: fileFps() reads them in the opposite order from outside the queue, so
        // a count it sees always has its time stored.
        m_lastFrameAt.store(at);
        m_framesTaken.fetch_add(1);
    });
}

int StageRecorder::fileFps() const {
    const std::int64_t frames = m_framesTaken.load();
    if (!m_realtime || frames < 1 || m_fps < 1) return m_fps;
    // The last frame's own duration is added, so a single frame at 0 gives 1/fps and not a
    // division by zero.
    const double length = m_lastFrameAt.load() + 1.0 / m_fps;
    const double real = static_cast<double>(frames) / length;
    // At 30 fps, 290 frames over 10 s make 29, which is at least 27, so 30 is kept; 200 frames
    // over 10 s give 20. The lower bound of 1 covers recordings with less than a frame every two
    // seconds.
    if (real >= 0.9 * m_fps) return m_fps;
    return static_cast<int>(std::max<long long>(1, std::llround(real)));
}

bool StageRecorder::appendSound(const SoundBlock& block) {
    if (!m_sound) return false;
    if (!waitUntilReady(false)) return false;
    bool taken = false;
    m_queue->sync([&] {
        // Without a first frame there is no time 0 to place the sound against, so the block is
        // refused.
        if (m_finishing.load() || m_soundFinished || !m_start) return;
        SoundBlock placed = block;
        // Block starts count samples, so the start time is turned into samples before it is taken
        // off.
        placed.start -= std::llround(*m_start * SoundBlock::rate);
        m_encoder->addSound(std::move(placed));
        taken = true;
    });
    return taken;
}

void StageRecorder::appendPCM(const PcmBuffer& buffer, double hostTime) {
    if (!m_sound || !buffer.data || buffer.frames <= 0 || buffer.channels <= 0 || buffer.sampleRate < 1)
        return;
    // The buffer is valid only during this call: copy it, interleaved.
    std::vector<float> copy(static_cast<std::size_t>(buffer.frames) * buffer.channels);
    for (int i = 0; i < buffer.frames; ++i)
        for (int c = 0; c < buffer.channels; ++c)
            copy[static_cast<std::size_t>(i) * buffer.channels + c] = buffer.at(i, c);
    const int rate = static_cast<int>(std::lround(buffer.sampleRate));
    const int channels = buffer.channels;
    const int frames = buffer.frames;
    m_queue->async([this, copy = std::move(copy), rate, channels, frames, hostTime] {
        // A buffer that begins before the first frame is dropped whole, not trimmed, and one that
        // finds the encoder full is dropped too.
        if (m_finishing.load() || !m_start || hostTime < *m_start || !m_encoder->soundReady()) return;
        // The resampler is kept from buffer to buffer because it carries samples over between
        // calls; a new one is built only when the rate or channel count changes.
        if (!m_resampler || rate != m_resamplerRate || channels != m_resamplerChannels) {
            swr_free(&m_resampler);
            AVChannelLayout in{}, out{};
            av_channel_layout_default(&in, channels);
            av_channel_layout_default(&out, SoundBlock::channels);
            if (swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, SoundBlock::rate, &in,
                                    AV_SAMPLE_FMT_FLT, rate, 0, nullptr) < 0 ||
                swr_init(m_resampler) < 0) {
                // Leaves the pointer null, so the next buffer tries to set it up again.
                swr_free(&m_resampler);
                return;
            }
            m_resamplerRate = rate;
            m_resamplerChannels = channels;
        }
        SoundBlock block;
        // Each block is placed by its own host time, not by a running sample count, so a dropped
        // buffer doesn't shift the sound after it.
        block.start = std::llround((hostTime - *m_start) * SoundBlock::rate);
        // An upper bound per channel that includes samples the resampler still holds; the block is
        // cut to the real number after the conversion.
        const int room = swr_get_out_samples(m_resampler, frames);
        if (room <= 0) return;
        block.samples.resize(static_cast<std::size_t>(room) * SoundBlock::channels);
        auto* out = reinterpret_cast<std::uint8_t*>(block.samples.data());
        const auto* in = reinterpret_cast<const std::uint8_t*>(copy.data());
        const int made = swr_convert(m_resampler, &out, room, &in, frames);
        if (made <= 0) return;
        block.samples.resize(static_cast<std::size_t>(made) * SoundBlock::channels);
        m_encoder->addSound(std::move(block));
    });
}

void StageRecorder::finishVideo() {
    // Runs behind the frames already queued, so those still go in and only later ones are refused.
    m_queue->sync([&] {
        if (!m_finishing.load()) m_videoFinished = true;
    });
}

void StageRecorder::finishSound() {
    m_queue->sync([&] {
        if (!m_finishing.load() && m_sound) m_soundFinished = true;
    });
}

void StageRecorder::finish(std::function<void(std::optional<std::filesystem::path>)> completion) {
    m_queue->async([this, completion = std::move(completion)]() mutable {
        // Set on the queue, so work queued before finish() is still written, while blocks queued
        // after it do nothing.
        m_finishing.store(true);
        std::optional<std::filesystem::path> result;
        if (!m_start) {
            // No frame ever came, so there is nothing to close and the completion gets no path.
            m_encoder->cancel();
        } else if (std::optional<std::string> text = m_encoder->finish()) {
            // A file the encoder couldn't close is removed, and the completion gets no path; the
            // reason stays in failure().
            record(*text);
            std::error_code ec;
            std::filesystem::remove(m_url, ec);
        } else {
            result = m_url;
        }
        // The completion leaves this queue with the post: what it holds may own this writer, which must
        // not be let go of on its own queue.
        MainQueue::shared().post([completion = std::move(completion), result] { completion(result); });
    });
}

}  // namespace tessaron
