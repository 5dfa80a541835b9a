#include "stage/offline_video.h"

#include <algorithm>
#include <cmath>

#include "platform/media/video_decoder.h"

namespace tessaron {
namespace {

constexpr double kSlack = 1e-6;  // seconds: frame times this close to the time asked for count as equal

}  // namespace

std::unique_ptr<OfflineVideo> OfflineVideo::make(const std::filesystem::path& path, double timeLimit) {
    VideoDecoder::Options options;
    options.timeLimit = timeLimit;
    options.rows = RowOrder::bottomFirst;
    auto decoder = VideoDecoder::open(path, options);
    if (!decoder) return nullptr;
    const double duration = decoder->duration();
    if (!std::isfinite(duration) || duration <= 0) return nullptr;
    std::unique_ptr<OfflineVideo> video(new OfflineVideo);
    video->m_url = path;
    video->m_duration = duration;
    video->m_decoder = std::move(decoder);
    return video;
}

OfflineVideo::~OfflineVideo() = default;

void OfflineVideo::restart(double seconds) {
    ++m_restarts;
    // Starting half a second early lets the frame at the time itself come out of a normal forward read.
    m_rangeStart = seconds > 0.5 ? seconds - 0.5 : 0;
    m_reading = m_decoder->seek(m_rangeStart);
    m_shownAt = -1;
}

const gl::Texture* OfflineVideo::texture(double seconds) {
    double time = std::fmod(seconds, m_duration);
    if (!(time >= 0)) time = 0;
    if (m_restarts == 0 || time < m_asked - 0.001 || time > std::max(m_shownAt, m_asked) + 2.0) restart(time);
    m_asked = time;

    bool advanced = false;
    while (m_shownAt < time - kSlack) {
        if (!m_reading || !m_decoder->advance()) {
            m_shownAt = m_duration;
            break;
        }
        const double frameTime = m_decoder->frameTime();
        if (frameTime + std::max(m_decoder->frameDuration(), 0.0) <= m_rangeStart + kSlack &&
            m_rangeStart > 0)
            continue;  // before the stretch this restart reads
        advanced = true;
        m_shownAt = frameTime;
    }
    // Only the frame that is kept is converted and uploaded; those read past are dropped.
    if (advanced) {
        RgbaImage image;
        if (m_decoder->convert(image)) {
            if (!m_latest || m_latest->width() != image.width || m_latest->height() != image.height)
                m_latest.emplace(image.width, image.height, gl::TextureFormat::rgba8);
            m_latest->upload(image.rgba.data());
        }
    }
    return m_latest ? &*m_latest : nullptr;
}

}  // namespace tessaron
