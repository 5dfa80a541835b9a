// The sound file is written by the movie encoder without a picture stream. Its result is looked at when
// the writer closes: a "Sound.m4a" that did not finish is removed rather than left broken beside frames
// that are good on their own.
#include "export/stage_image_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>
#include <thread>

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
                std::fprintf(stderr, "Tessaron export: the GIF could not start: %s\n", error.c_str());
                return nullptr;
            }
            break;
        }
        default:
            w->m_url = o.folder / (base + ".png");
            break;
    }
    w->m_pool = std::make_unique<gl::RecordFramePool>(size.width, size.height, kPoolFrames);
    w->m_queue = std::make_unique<SerialQueue>("tessaron.images");
    return w;
}

StageImageWriter::~StageImageWriter() { m_queue.reset(); }

bool StageImageWriter::started() {
    bool started = false;
    m_queue->sync([&] { started = m_count > 0; });
    return started;
}

std::optional<std::string> StageImageWriter::failure() const {
    std::lock_guard guard(m_failureLock);
    return m_failure;
}

bool StageImageWriter::stopped() const { return m_stopped.load(); }

void StageImageWriter::record(const std::string& text) {
    std::lock_guard guard(m_failureLock);
    if (!m_failure) m_failure = text;
}

SinkFrame StageImageWriter::nextFrame() {
    if (m_finishing.load()) return nullptr;
    return m_pool->take();
}

void StageImageWriter::write(const SinkFrame& frame, double seconds) {
    m_queue->sync([&] { writeFrame(frame, seconds); });
}

void StageImageWriter::writeFrame(const SinkFrame& frame, double seconds) {
    if (m_finishing.load() || failure()) return;
    switch (m_kind) {
        case VideoKind::frames: {
            if (!frame) return record("a frame couldn't be read");
            char name[32];
            std::snprintf(name, sizeof name, "%06d.png", m_count + 1);
            if (!writePng(m_url / name, frame->bgra(), m_width, m_height, frame->stride()))
                return record("frame " + std::to_string(m_count + 1) +
                              " couldn't be written: is the disk full?");
            ++m_count;
            break;
        }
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
    if (m_pool) m_pool->releaseFrames();
}

void StageImageWriter::finishSound() {
    m_queue->sync([&] {
        if (m_sound && !m_finishing.load() && !m_soundFinished) m_soundFinished = true;
    });
}

void StageImageWriter::finish(std::function<void(std::optional<std::filesystem::path>)> completion) {
    m_queue->async([this, completion = std::move(completion)] {
        m_finishing.store(true);
        bool good = m_count >= 1 && !failure();
        if (m_gif) good = m_gif->finish() && !m_gifBroken && good;
        if (m_sound) {
            if (m_soundStarted) {
                if (std::optional<std::string> error = m_sound->finish()) {
                    std::fprintf(stderr, "Tessaron export: the sound beside the frames failed: %s\n",
                                 error->c_str());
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
        MainQueue::shared().post([completion, result] { completion(result); });
    });
}

}  // namespace tessaron
