// Each stretch is counted in whole samples at 48 kHz from the song's start, so that two outputs that meet
// share the sample at which one ends and the other begins, and a block's stamp is simply the samples
// handed out before it. The sound threads never outlive the export's drawing: they are joined right after
// the semaphore says they have ended, so their song files are closed before the writers finish.
#include "export/export_sound.h"

#include <pthread.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <string>
#include <variant>

#include "export/export_sink.h"
#include "export/video_format.h"
#include "platform/media/audio_file.h"

namespace tessaron {
namespace {

constexpr auto kStartPoll = std::chrono::milliseconds(2);
constexpr const char* kThreadName = "tessaron.export.sound";

std::int16_t toSample(float value) {
    if (!(value == value)) return 0;  // NaN
    const double scaled = std::nearbyint(static_cast<double>(value) * 32768.0);
    return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

bool sinkGaveUp(ExportSink& sink) { return sink.stopped() || sink.failure().has_value(); }

// Releases the semaphore when the thread's body leaves, by any way.
struct Release {
    std::counting_semaphore<>& semaphore;
    ~Release() { semaphore.release(); }
};

}  // namespace

SoundFeed::SoundFeed(std::unique_ptr<AudioFile> file, std::int64_t start, std::int64_t length)
    : m_file(std::move(file)), m_start(start), m_length(std::max<std::int64_t>(length, 0)) {
    m_done = m_length == 0;
}

SoundFeed::~SoundFeed() = default;

std::optional<SoundBlock> SoundFeed::next() {
    if (m_done) return std::nullopt;
    const int channels = m_file->channels();
    const int want = static_cast<int>(std::min<std::int64_t>(blockFrames, m_length - m_fed));
    m_buffer.resize(static_cast<std::size_t>(want) * channels);
    const int got = want > 0 ? m_file->read(m_buffer.data(), want) : 0;
    if (got <= 0) {
        m_done = true;  // the stretch, the song or the reading has ended
        return std::nullopt;
    }
    SoundBlock block;
    block.start = m_fed;
    block.samples.resize(static_cast<std::size_t>(got) * SoundBlock::channels);
    for (int i = 0; i < got; ++i) {
        const float* in = m_buffer.data() + static_cast<std::size_t>(i) * channels;
        block.samples[2 * static_cast<std::size_t>(i)] = toSample(in[0]);
        block.samples[2 * static_cast<std::size_t>(i) + 1] = toSample(channels > 1 ? in[1] : in[0]);
    }
    m_fed += got;
    if (m_fed >= m_length) m_done = true;
    return block;
}

std::unique_ptr<SoundFeed> openSound(const std::filesystem::path& song, double from, double to) {
    if (!std::isfinite(from) || !std::isfinite(to)) return nullptr;
    auto opened = AudioFile::open(song, AudioFile::Channels::monoOrStereo, SoundBlock::rate);
    auto* file = std::get_if<std::unique_ptr<AudioFile>>(&opened);
    if (!file || (*file)->fileChannels() < 1 || (*file)->fileSampleRate() <= 0) return nullptr;
    const std::int64_t first = std::max<std::int64_t>(std::llround(from * SoundBlock::rate), 0);
    const std::int64_t last = std::llround(to * SoundBlock::rate);
    if (!(*file)->seek(first)) return nullptr;
    return std::make_unique<SoundFeed>(std::move(*file), first, last - first);
}

void pumpSound(std::counting_semaphore<>& semaphore, const std::atomic<bool>& cancelled, ExportSink& sink,
               SoundFeed& feed) {
    const Release release{semaphore};
    // The writer's clock starts with its first picture; sound before it would have nowhere to go.
    while (!sink.started()) {
        if (cancelled.load(std::memory_order_relaxed) || sinkGaveUp(sink)) return;
        std::this_thread::sleep_for(kStartPoll);
    }
    while (!feed.done() && !cancelled.load(std::memory_order_relaxed)) {
        if (sinkGaveUp(sink)) break;
        std::optional<SoundBlock> block = feed.next();
        if (!block) break;
        if (!sink.appendSound(*block)) {
            feed.markDone();  // what was written stays
            break;
        }
    }
    if (!cancelled.load(std::memory_order_relaxed) && !sinkGaveUp(sink)) sink.finishSound();
}

ExportSoundThreads::~ExportSoundThreads() { endDrawing(false); }

int ExportSoundThreads::start(const Export& e, const std::vector<ExportSink*>& sinks,
                              const std::vector<ExportSpan>& spans, const std::atomic<bool>& cancelled) {
    assert(m_sinks.empty() && m_threads.empty() && "the sound threads start once per export");
    m_sinks = sinks;
    if (!e.sound || e.fps < 1) return 0;
    const std::size_t outputs = std::min(sinks.size(), spans.size());
    for (std::size_t i = 0; i < outputs; ++i) {
        ExportSink* sink = sinks[i];
        if (!sink || !carriesSound(sink->kind())) continue;
        const double from = e.start + static_cast<double>(spans[i].first) / e.fps;
        const double to = std::min(from + static_cast<double>(spans[i].count) / e.fps, e.end);
        std::unique_ptr<SoundFeed> feed = openSound(e.song, from, to);
        if (!feed) continue;  // this output is written without sound
        m_threads.emplace_back([this, &cancelled, sink, feed = std::move(feed)] {
            pthread_setname_np(pthread_self(), std::string(kThreadName).substr(0, 15).c_str());
            try {
                pumpSound(m_semaphore, cancelled, *sink, *feed);
            } catch (...) {
                // Out of memory mid-block: the semaphore was released on the way out; the sound ends here.
            }
        });
    }
    return count();
}

void ExportSoundThreads::endDrawing(bool drawn) {
    if (m_ended) return;
    m_ended = true;
    if (m_threads.empty()) return;
    for (ExportSink* sink : m_sinks) {
        if (!sink) continue;
        if (drawn)
            sink->finishVideo();
        else
            sink->stop();
    }
    for (std::size_t i = 0; i < m_threads.size(); ++i) m_semaphore.acquire();
    for (std::thread& thread : m_threads) thread.join();
}

}  // namespace tessaron
