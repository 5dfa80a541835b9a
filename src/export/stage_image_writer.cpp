// The sound file is written by the movie encoder without a picture stream. Its result is looked at when
// the writer closes: a "Sound.m4a" that did not finish is removed rather than left broken beside frames
// that are good on their own.
#include "export/stage_image_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/core/rounding.h"
#include "platform/core/uuid.h"
#include "platform/media/gif_encoder.h"
#include "platform/media/movie_encoder.h"
#include "platform/media/png_file.h"

namespace tessaron {
namespace {

constexpr int kPoolFrames = 3;
constexpr double kPollSeconds = 0.0015;
constexpr double kSoundWaitLimit = 20.0;
constexpr const char* kSoundFile = "Sound.m4a";

// PNG frames are written by this many threads side by side: half the cores, two to four.
int frameWriterCount() {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 2, 4);
}

// Frames a writer may hold: a PNG frame goes as soon as it is written, one each; a GIF frame only once
// every frame before it is encoded, so a slow frame holds back the writers that finished after it and
// then frees them all at once. A second GIF frame waiting at each writer keeps them busy meanwhile,
// rather than idle until the drawing has caught up frame by frame.
int framesPerWriter(VideoKind kind) { return kind == VideoKind::gif ? 2 : 1; }

}  // namespace

PixelSize StageImageWriter::outputSize(VideoKind kind, PixelSize full) {
    if (kind != VideoKind::gif) return full;
    const double s = std::min(static_cast<double>(gifLongSide) / std::max({full.width, full.height, 1}), 1.0);
    auto even = [s](int side) {
        return std::max(2 * clampToInt(roundHalfAway(s * side * 0.5), 0, 1 << 20), 2);
    };
    return {even(full.width), even(full.height)};
}

std::unique_ptr<StageImageWriter> StageImageWriter::make(const Options& o) {
    if (isMovie(o.kind) || o.stageWidth < 1 || o.stageHeight < 1) return nullptr;
    std::unique_ptr<StageImageWriter> w(new StageImageWriter());
    const PixelSize size = outputSize(o.kind, pixelSize(o.format, o.quality, o.stageWidth, o.stageHeight));
    w->m_width = size.width;
    w->m_height = size.height;
    w->m_format = o.format;
    w->m_kind = o.kind;
    w->m_keepFrom = o.keepFrom;
    w->m_fps = o.fps > 0 ? o.fps : 30;
    const std::string base = "Tessaron-" + Uuid::random().text();
    switch (o.kind) {
        case VideoKind::frames: {
            w->m_url = o.folder / base;
            std::error_code ec;
            if (!std::filesystem::create_directories(w->m_url, ec)) return nullptr;
            if (o.sound) {
                MovieEncoder::Settings s;
                s.file = w->m_url / kSoundFile;
                s.container = MovieEncoder::Container::m4a;
                s.video = false;
                s.sound = true;
                if (!o.title.empty()) s.metadata.emplace_back("title", o.title);
                // Without a sound file the frames are still written.
                w->m_sound = MovieEncoder::open(s);
            }
            break;
        }
        case VideoKind::gif: {
            w->m_url = o.folder / (base + ".gif");
            std::string error;
            w->m_gif = GifEncoder::open(w->m_url, size.width, size.height, &error);
            if (!w->m_gif) {
                logLine(LogLevel::error, "Tessaron export: the GIF could not start: " + error);
                return nullptr;
            }
            break;
        }
        default:
            w->m_url = o.folder / (base + ".png");
            break;
    }
    int frames = kPoolFrames;
    if (o.kind == VideoKind::frames || o.kind == VideoKind::gif) {
        // Each frame writer holds the frame it writes or quantises and any waiting for it.
        const int writers = frameWriterCount();
        for (int i = 0; i < writers; ++i) {
            w->m_frameWriters.push_back(
                std::make_unique<SerialQueue>("tessaron.images." + std::to_string(i)));
            if (o.kind == VideoKind::gif)
                w->m_quantisers.push_back(std::make_unique<GifEncoder::Quantiser>(size.width, size.height));
        }
        frames += writers * framesPerWriter(o.kind);
    }
    w->m_pool = std::make_unique<gl::RecordFramePool>(size.width, size.height, frames);
    w->m_queue = std::make_unique<SerialQueue>("tessaron.images");
    return w;
}

StageImageWriter::~StageImageWriter() {
    m_frameWriters.clear();  // runs what is handed to them first
    m_queue.reset();
}

bool StageImageWriter::started() {
    bool started = false;
    m_queue->sync([&] { started = m_count > 0; });
    return started || m_written.load() > 0;
}

std::optional<std::string> StageImageWriter::failure() const {
    std::lock_guard guard(m_failureLock);
    return m_failure;
}

bool StageImageWriter::stopped() const { return m_stopped.load(); }

void StageImageWriter::stop() {
    {
        std::lock_guard guard(m_handedLock);
        m_stopped.store(true);
    }
    m_handedChanged.notify_all();
}

void StageImageWriter::record(const std::string& text) {
    std::lock_guard guard(m_failureLock);
    if (!m_failure) m_failure = text;
}

SinkFrame StageImageWriter::nextFrame() {
    if (m_finishing.load()) return nullptr;
    return m_pool->take();
}

void StageImageWriter::write(const SinkFrame& frame, double seconds) {
    if (!m_frameWriters.empty()) return handOnFrame(frame);
    m_queue->sync([&] { writeFrame(frame, seconds); });
}

void StageImageWriter::handOnFrame(const SinkFrame& frame) {
    if (m_finishing.load() || failure()) return;
    if (!frame) return record("a frame couldn't be read");
    const int writers = static_cast<int>(m_frameWriters.size());
    const int limit = writers * framesPerWriter(m_kind);
    {
        std::unique_lock lock(m_handedLock);
        m_handedChanged.wait(lock, [&] { return m_handed < limit || m_stopped.load(); });
        if (m_stopped.load()) return;
        ++m_handed;
    }
    const int number = ++m_named;
    const auto slot = static_cast<std::size_t>(number % writers);
    SerialQueue& writer = *m_frameWriters[slot];
    const auto handedBack = [this] {
        {
            std::lock_guard guard(m_handedLock);
            --m_handed;
        }
        m_handedChanged.notify_all();
    };
    if (m_kind == VideoKind::frames) {
        writer.async([this, frame = SinkFrame(frame), number, handedBack]() mutable {
            if (!m_stopped.load() && !failure()) {
                char name[32];
                std::snprintf(name, sizeof name, "%06d.png", number);
                if (writePng(m_url / name, frame->bgra(), m_width, m_height, frame->stride()))
                    ++m_written;
                else
                    record("frame " + std::to_string(number) + " couldn't be written: is the disk full?");
            }
            frame.reset();  // back in the pool before the next frame is asked for
            handedBack();
        });
        return;
    }
    // A GIF frame is quantised on its writer and encoded on the writer's queue, in the order it came.
    auto quantised = std::make_shared<std::promise<std::shared_ptr<GifEncoder::Quantised>>>();
    writer.async([this, frame = SinkFrame(frame), quantised, &quantiser = *m_quantisers[slot]]() mutable {
        std::shared_ptr<GifEncoder::Quantised> made;
        if (!m_stopped.load() && !failure()) made = quantiser.quantise(frame->bgra(), frame->stride());
        frame.reset();  // back in the pool before the next frame is asked for
        quantised->set_value(std::move(made));
    });
    m_queue->async([this, next = quantised->get_future().share(), handedBack] {
        const std::shared_ptr<GifEncoder::Quantised> made = next.get();
        if (!m_finishing.load() && !failure() && !m_stopped.load()) {
            if (!m_gifBroken && (!made || !m_gif->addQuantised(*made))) m_gifBroken = true;
            ++m_count;
        }
        handedBack();
    });
}

void StageImageWriter::awaitFrameWriters() {
    for (const auto& writer : m_frameWriters) writer->sync([] {});
}

void StageImageWriter::writeFrame(const SinkFrame& frame, double seconds) {
    if (m_finishing.load() || failure()) return;
    switch (m_kind) {
        case VideoKind::still: {
            if (m_count != 0 || seconds < m_keepFrom - 0.5 / m_fps) return;
            if (!frame) return record("a frame couldn't be read");
            if (!writePng(m_url, frame->bgra(), m_width, m_height, frame->stride()))
                return record("the PNG couldn't be written");
            m_count = 1;
            break;
        }
        default: {
            if (!m_gif || !frame) return record("a frame couldn't be read");
            if (!m_gifBroken && !m_gif->addFrame(frame->bgra(), frame->stride())) m_gifBroken = true;
            ++m_count;
            break;
        }
    }
}

bool StageImageWriter::appendSound(const SoundBlock& block) {
    if (!m_sound) return false;
    double waited = 0;
    while (!m_sound->soundReady()) {
        if (m_stopped.load() || failure() || m_sound->failure() || waited > kSoundWaitLimit) return false;
        std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
        waited += kPollSeconds;
    }
    bool taken = false;
    m_queue->sync([&] {
        if (m_finishing.load() || m_soundFinished) return;
        m_soundStarted = true;
        m_sound->addSound(block);
        taken = !m_sound->failure();
    });
    return taken;
}

void StageImageWriter::releaseFrames() {
    // The frames the frame writers still hold come back first, to be deleted here under their context.
    awaitFrameWriters();
    if (m_pool) m_pool->releaseFrames();
}

void StageImageWriter::finishSound() {
    m_queue->sync([&] {
        if (m_sound && !m_finishing.load() && !m_soundFinished) m_soundFinished = true;
    });
}

void StageImageWriter::finish(std::function<void(std::optional<std::filesystem::path>)> completion) {
    m_queue->async([this, completion = std::move(completion)]() mutable {
        m_finishing.store(true);
        awaitFrameWriters();
        bool good = m_count + m_written.load() >= 1 && !failure();
        if (m_gif) good = m_gif->finish() && !m_gifBroken && good;
        if (m_sound) {
            if (m_soundStarted) {
                if (std::optional<std::string> error = m_sound->finish()) {
                    logLine(LogLevel::error,
                            "Tessaron export: the sound beside the frames failed: " + *error);
                    std::error_code ec;
                    std::filesystem::remove(m_url / kSoundFile, ec);
                }
            } else {
                m_sound->cancel();
            }
            m_sound.reset();
        }
        if (!good) {
            std::error_code ec;
            std::filesystem::remove_all(m_url, ec);
        }
        std::optional<std::filesystem::path> result;
        if (good) result = m_url;
        // The completion leaves this queue with the post: what it holds may own this writer, which must
        // not be let go of on its own queue.
        MainQueue::shared().post([completion = std::move(completion), result] { completion(result); });
    });
}

}  // namespace tessaron
