/*
 * Plays a video against a host-time clock, with one thread that decodes frames ahead into a short
 * queue. Callers change the rate, ask for seeks and take due frames under m_lock, then wake the
 * thread. The thread does the slow decoding and runs the callbacks and completions with the lock
 * released. A generation number, raised by each seek, tells it when work done meanwhile belongs to
 * an old position.
 */
#include "platform/media/video_player.h"

#include <algorithm>
#include <utility>

#include "platform/core/clock.h"
#include "platform/media/video_decoder.h"

namespace tessaron {
namespace {

// Bounds the memory held in converted pictures; the thread sleeps once this many wait.
constexpr std::size_t kQueuedFrames = 3;  // decoded frames kept ahead of the clock
constexpr double kTimeSlack = 1e-6;       // seconds: times closer than this count as equal

}  // namespace

// The thread starts in the body, after the initialisers, because run() reads these members at
// once. A negative maxSide becomes 0, which means full size.
VideoPlayer::VideoPlayer(std::filesystem::path path, Callbacks callbacks, double openTimeLimit, int maxSide)
    : m_path(std::move(path)),
      m_callbacks(std::move(callbacks)),
      m_openTimeLimit(openTimeLimit),
      m_maxSide(std::max(maxSide, 0)) {
    m_anchorHost = hostSeconds();
    m_thread = std::thread([this] { run(); });
}

// run() finds m_decoder already set and skips opening, so the decoder keeps the options it was
// opened with.
VideoPlayer::VideoPlayer(std::unique_ptr<VideoDecoder> opened, Callbacks callbacks)
    : m_path(), m_callbacks(std::move(callbacks)), m_openTimeLimit(0), m_decoder(std::move(opened)) {
    m_anchorHost = hostSeconds();
    m_thread = std::thread([this] { run(); });
}

VideoDecoder::Options VideoPlayer::decoderOptions(double openTimeLimit) {
    VideoDecoder::Options options;
    options.timeLimit = openTimeLimit;
    options.rows = RowOrder::bottomFirst;
    return options;
}

// m_cancel ends an opening still under way, and interrupt() ends a blocking read. The thread is
// joined before any member goes away. Callbacks run on that thread, so the player must not be
// destroyed from inside one.
VideoPlayer::~VideoPlayer() {
    VideoDecoder* decoder = nullptr;
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
        decoder = m_decoder.get();
    }
    m_cancel = true;
    // A decoder opened elsewhere does not watch m_cancel. It lives until the player does.
    if (decoder) decoder->interrupt();
    m_wake.notify_all();
    m_thread.join();
}

// Needs m_lock held. With an anchor of 2 s at rate 1.5, the clock reads 8 s four host seconds
// later, or 6 if m_end is 6. A negative m_end means the end is not known yet.
double VideoPlayer::clockLocked(double now) const {
    double time = m_anchorTime + (now - m_anchorHost) * m_rate;
    time = std::max(time, 0.0);
    if (m_end >= 0) time = std::min(time, m_end);
    return time;
}

double VideoPlayer::currentTime() const {
    const std::lock_guard lock(m_lock);
    return clockLocked(hostSeconds());
}

// Moves the anchor to the present before the rate changes, so the new rate applies only from now
// on and the time does not jump. Negative rates become 0, a pause.
void VideoPlayer::setRate(double rate) {
    {
        const std::lock_guard lock(m_lock);
        const double now = hostSeconds();
        m_anchorTime = clockLocked(now);
        m_anchorHost = now;
        m_rate = std::max(rate, 0.0);
    }
    m_wake.notify_all();
}

double VideoPlayer::rate() const {
    const std::lock_guard lock(m_lock);
    return m_rate;
}

// Only records the request; run() carries it out and calls the completion on its own thread. The
// clock shows the target at once. An unstarted earlier seek is set aside for run() to complete
// with false, as calling it here would run foreign code under the lock.
void VideoPlayer::seek(double seconds, std::function<void(bool finished)> completion) {
    {
        const std::lock_guard lock(m_lock);
        if (m_seekCompletion) m_superseded.push_back(std::move(m_seekCompletion));
        const double target = std::max(seconds, 0.0);
        m_seekTarget = target;
        m_seekCompletion = std::move(completion);
        ++m_seekGeneration;
        m_anchorTime = m_end >= 0 ? std::min(target, m_end) : target;
        m_anchorHost = hostSeconds();
        m_frames.clear();
        m_decoderAtEnd = false;
        m_endReported = false;
    }
    m_wake.notify_all();
}

// Returns the latest due frame and drops older ones: with frames at 0.00, 0.04 and 0.08 and an
// itemTime of 0.05, it gives 0.04 and leaves 0.08. Taking a frame makes room, so the thread is
// woken.
std::optional<VideoFrame> VideoPlayer::takeFrame(double itemTime) {
    std::optional<VideoFrame> newest;
    {
        const std::lock_guard lock(m_lock);
        while (!m_frames.empty() && m_frames.front().time <= itemTime + kTimeSlack) {
            newest = std::move(m_frames.front());
            m_frames.pop_front();
        }
    }
    if (newest) m_wake.notify_all();
    return newest;
}

bool VideoPlayer::failed() const {
    const std::lock_guard lock(m_lock);
    return m_failed;
}

// Each round does one piece of work in a fixed order: superseded completions, the end report, a
// seek, decoding ahead, then sleep. Whatever releases the lock goes back to the top, since callers
// may have changed the state meanwhile.
void VideoPlayer::run() {
    if (!m_decoder) {
        VideoDecoder::Options options = decoderOptions(m_openTimeLimit);
        options.cancel = &m_cancel;
        options.maxSide = m_maxSide;
        std::unique_ptr<VideoDecoder> opened = VideoDecoder::open(m_path, options);
        // The decoder is opened without the lock and stored under it, because the destructor reads
        // m_decoder from another thread.
        const std::lock_guard lock(m_lock);
        m_decoder = std::move(opened);
    }
    VideoDecoder* const decoder = m_decoder.get();

    std::unique_lock lock(m_lock);
    // A failed opening does not end the loop, so later seeks still have their completions called.
    if (!decoder) {
        m_failed = true;
    } else {
        // A seek made during opening has already set its own anchor, which must stand.
        if (m_seekGeneration == 0) m_anchorHost = hostSeconds();  // the clock starts once the file is open
        const double duration = decoder->duration();
        if (duration > 0) {
            m_end = duration;
            lock.unlock();
            if (m_callbacks.durationLoaded) m_callbacks.durationLoaded(duration);
            lock.lock();
        }
    }
    double lastEnd = 0;  // where the last decoded frame stops showing

    while (!m_stopping) {
        if (!m_superseded.empty()) {
            auto superseded = std::exchange(m_superseded, {});
            lock.unlock();
            for (auto& completion : superseded) {
                if (completion) completion(false);
            }
            lock.lock();
            continue;
        }

        const double now = hostSeconds();
        if (decoder && m_end >= 0 && !m_endReported && clockLocked(now) >= m_end) {
            // Set before the lock is released, so the end is reported once until a seek clears the
            // flag.
            m_endReported = true;
            lock.unlock();
            if (m_callbacks.reachedEnd) m_callbacks.reachedEnd();
            lock.lock();
            continue;
        }

        if (m_seekTarget) {
            // Taking target and completion together makes this seek the thread's own. A later
            // seek() finds no completion to supersede, and only the changed generation shows that
            // this one is stale.
            const double target = *std::exchange(m_seekTarget, std::nullopt);
            auto completion = std::exchange(m_seekCompletion, {});
            const std::uint64_t generation = m_seekGeneration;
            if (!decoder || m_failed) {
                lock.unlock();
                if (completion) completion(false);
                lock.lock();
                continue;
            }
            lock.unlock();
            // Decode from the key frame before the target up to the frame that shows at the target.
            bool cut = false;
            bool found = false;
            if (decoder->seek(target)) {
                while (decoder->advance()) {
                    const double frameEnd = decoder->frameTime() + std::max(decoder->frameDuration(), 0.0);
                    lastEnd = std::max(lastEnd, frameEnd);
                    // A frame at 1.00 lasting 0.04 is the one for target 1.03, since it ends at
                    // 1.04. The second test accepts a frame of unknown duration that starts at or
                    // after the target.
                    if (frameEnd > target + kTimeSlack || decoder->frameTime() >= target - kTimeSlack) {
                        found = true;
                        break;
                    }
                    // Checked after each skipped frame, so a long run from the key frame gives way
                    // to a newer seek or to stopping.
                    const std::lock_guard check(m_lock);
                    if (m_stopping || m_seekGeneration != generation) {
                        cut = true;
                        break;
                    }
                }
            }
            VideoFrame frame;
            const bool converted = found && decoder->convert(frame.image);
            frame.time = decoder->frameTime();
            const bool failure = !found && !cut && decoder->failed();
            lock.lock();
            // The generation is compared again because a seek may have come in during the
            // conversion; this frame must then not enter the queue.
            if (cut || m_seekGeneration != generation) {
                lock.unlock();
                if (completion) completion(false);
                lock.lock();
                continue;
            }
            if (failure) m_failed = true;
            if (!found) {
                m_decoderAtEnd = true;
                // Without a stated duration the end is learnt from decoding: the latest moment at
                // which a decoded frame stops showing.
                if (m_end < 0 && lastEnd > 0) m_end = lastEnd;
            }
            if (converted) m_frames.push_back(std::move(frame));
            lock.unlock();
            // Running out of frames before the target without a failure still counts as finished,
            // though no frame is queued.
            if (completion) completion(found || !failure);
            lock.lock();
            continue;
        }

        if (decoder && !m_failed && !m_decoderAtEnd && m_frames.size() < kQueuedFrames) {
            // The generation, clock and queue state are copied while locked, for use during
            // decoding when callers may change them.
            const std::uint64_t generation = m_seekGeneration;
            const double clock = clockLocked(now);
            const bool queueEmpty = m_frames.empty();
            // Once the clock stands at the end every frame left is late, yet the last of them is the one
            // the player must end on: so none is skipped then.
            const bool clockAtEnd = m_end >= 0 && clock >= m_end - kTimeSlack;
            lock.unlock();
            VideoFrame frame;
            const bool decoded = decoder->advance();
            bool converted = false;
            if (decoded) {
                const double frameEnd = decoder->frameTime() + std::max(decoder->frameDuration(), 0.0);
                lastEnd = std::max(lastEnd, frameEnd);
                // A frame whose time has already passed is not worth converting unless nothing else waits.
                if (queueEmpty || clockAtEnd || frameEnd > clock) converted = decoder->convert(frame.image);
                frame.time = decoder->frameTime();
            }
            const bool failure = !decoded && decoder->failed();
            lock.lock();
            if (generation != m_seekGeneration)
                continue;  // a seek came in meanwhile: its frames start afresh
            if (!decoded) {
                m_decoderAtEnd = true;
                if (failure) m_failed = true;
                if (m_end < 0 && lastEnd > 0) m_end = lastEnd;
                continue;
            }
            if (converted) m_frames.push_back(std::move(frame));
            continue;
        }

        // Nothing to decode: sleep until a seek, a taken frame or a rate change, or until the clock
        // reaches the end.
        double wait = 0.25;
        // With the end at 10, the clock at 9.9 and rate 2, the wait is 0.05 s. The lower bound
        // keeps the loop from spinning on a zero wait. Waking early is harmless, since the loop
        // checks everything again.
        if (decoder && m_end >= 0 && !m_endReported && m_rate > 0)
            wait = std::clamp((m_end - clockLocked(now)) / m_rate, 0.001, wait);
        m_wake.wait_for(lock, std::chrono::duration<double>(wait));
    }

    // Seeks still pending when the player stops are completed with false, so their callers are not
    // left waiting.
    auto leftovers = std::exchange(m_superseded, {});
    if (m_seekCompletion) leftovers.push_back(std::exchange(m_seekCompletion, {}));
    lock.unlock();
    for (auto& completion : leftovers) {
        if (completion) completion(false);
    }
}

}  // namespace tessaron
