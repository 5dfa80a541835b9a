#include "panel/clip_strip.h"

#include <cmath>
#include <utility>

#include "platform/core/main_queue.h"
#include "platform/media/video_decoder.h"

namespace tessaron {

double ClipStrip::frameTime(int i, double duration) { return (i + 0.5) * duration / kFrames; }

namespace {

// The frame for time `t` of an open decoder, as ClipStrip::make describes it; nothing when none can be
// made. Each time starts from its own seek, so a damaged stretch costs only the frames inside it.
std::optional<RgbaImage> frameAt(VideoDecoder& decoder, double t) {
    if (!decoder.seek(t)) return std::nullopt;
    std::optional<RgbaImage> near;
    while (decoder.advance()) {
        const double start = decoder.frameTime();
        const double length = decoder.frameDuration();
        if (start > t + ClipStrip::kTolerance) break;
        if (start <= t) {
            const bool onShow = !(length > 0) || start + length > t;
            if (onShow || start >= t - ClipStrip::kTolerance) {
                RgbaImage image;
                if (decoder.convert(image)) near = std::move(image);
                // Without a length the next frame tells whether this one still shows at t.
                if (onShow && length > 0) break;
            }
            continue;
        }
        // The first frame after t: only when nothing before t showed.
        if (!near) {
            RgbaImage image;
            if (decoder.convert(image)) near = std::move(image);
        }
        break;
    }
    return near;
}

}  // namespace

std::optional<ClipStrip> ClipStrip::make(const std::filesystem::path& path) {
    VideoDecoder::Options options;
    options.timeLimit = kFrameTimeLimit;
    options.maxSide = kMaxSide;
    options.rows = RowOrder::topFirst;
    options.premultiply = true;
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(path, options);
    if (!decoder) return std::nullopt;
    const double duration = decoder->duration();
    if (!std::isfinite(duration) || !(duration > 0)) return std::nullopt;
    ClipStrip strip;
    strip.duration = duration;
    for (int i = 0; i < kFrames; ++i) {
        if (std::optional<RgbaImage> image = frameAt(*decoder, frameTime(i, duration)))
            strip.frames.push_back(std::move(*image));
    }
    return strip;
}

ClipStrips& ClipStrips::shared() {
    TESSARON_ASSERT_MAIN();
    // Never destroyed: views may ask until the very end of the run.
    static ClipStrips* const strips = new ClipStrips();
    return *strips;
}

ClipStrips::ClipStrips() = default;
ClipStrips::~ClipStrips() = default;

ClipStrips::Strip ClipStrips::kept(const std::string& path) const {
    TESSARON_ASSERT_MAIN();
    const auto found = m_kept.find(path);
    return found == m_kept.end() ? nullptr : found->second;
}

void ClipStrips::load(const std::string& path, Done done) {
    TESSARON_ASSERT_MAIN();
    if (Strip strip = kept(path)) {
        done(strip);
        return;
    }
    std::weak_ptr<void> life = m_life;
    m_worker.async([this, life, path, done = std::move(done)]() mutable {
        std::optional<ClipStrip> made = ClipStrip::make(path);
        Strip strip = made ? std::make_shared<const ClipStrip>(std::move(*made)) : nullptr;
        MainQueue::shared().post([this, life, path, strip = std::move(strip), done = std::move(done)] {
            if (life.expired()) return;
            if (strip) {
                m_kept[path] = strip;
                done(strip);
                return;
            }
            static const Strip unread = std::make_shared<const ClipStrip>();
            done(unread);
        });
    });
}

}  // namespace tessaron
