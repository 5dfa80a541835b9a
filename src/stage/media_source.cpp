/*
 * Opens a picture or video by its file extension and hands out its current frame as a texture. A
 * picture is decoded at once and uploaded on the first texture() call; a video runs in a player
 * whose frames are taken as texture() is called. The player's callbacks and seek completions are
 * posted to the main queue, where they change the source's state. Clip playback needs the
 * duration: a start requested earlier waits for durationLoaded(), after which keepInClip() holds
 * the playhead inside the clip window and pauses its checks while a seek is pending.
 */
#include "stage/media_source.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <string_view>

#include "desktop/file_types.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"
#include "platform/media/picture_decoder.h"
#include "platform/media/video_decoder.h"
#include "platform/media/video_metadata.h"
#include "platform/media/video_player.h"
#include "stage/clip_window.h"

namespace tessaron {
namespace {

std::string lowered(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes outside ASCII can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

double uniformBetween(double low, double high) {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_real_distribution<double>(low, high)(generator);
}

}  // namespace

std::optional<MediaSource::Kind> MediaSource::kind(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The extension includes its dot, so a name without one or ending in a bare dot has no kind.
    // The contents of the file are not looked at.
    if (extension.size() < 2) return std::nullopt;
    extension = lowered(extension.substr(1));
    if (std::find(kPictureExtensions.begin(), kPictureExtensions.end(), extension) !=
        kPictureExtensions.end())
        return Kind::image;
    if (std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) != kVideoExtensions.end())
        return Kind::video;
    return std::nullopt;
}

std::vector<std::string> MediaSource::extensions(Kind kind) {
    if (kind == Kind::image) return {kPictureExtensions.begin(), kPictureExtensions.end()};
    return {kVideoExtensions.begin(), kVideoExtensions.end()};
}

MediaSource::MediaSource(std::filesystem::path url, Kind kind) : m_url(std::move(url)), m_kind(kind) {}

std::shared_ptr<MediaSource> MediaSource::make(const std::filesystem::path& path) {
    const auto fileKind = kind(path);
    if (!fileKind) return nullptr;
    std::shared_ptr<MediaSource> source(new MediaSource(path, *fileKind));
    // Starts the wait that hasNoFrames() measures, so the time spent opening the decoder counts
    // towards it.
    source->m_madeAt = hostSeconds();
    if (*fileKind == Kind::image) {
        source->m_decoded = decodePicture(path, RowOrder::bottomFirst);
        if (!source->m_decoded) return nullptr;
        source->m_width = source->m_decoded->width;
        source->m_height = source->m_decoded->height;
        return source;
    }
    // A video counts as opened only once its decoder opens; the player then goes on with that decoder.
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(path, VideoPlayer::decoderOptions());
    if (!decoder) return nullptr;
    // An odd number of quarter turns swaps the sides: a stored 1920 × 1080 with one turn is
    // reported as 1080 × 1920.
    const bool turned = decoder->streamOrientation().quarterTurns % 2 == 1;
    source->m_width = turned ? decoder->storedHeight() : decoder->storedWidth();
    source->m_height = turned ? decoder->storedWidth() : decoder->storedHeight();
    // The player's news reaches the source on the main queue, and only while the source lives.
    const std::weak_ptr<MediaSource> weak = source;
    VideoPlayer::Callbacks callbacks;
    // The callbacks hold the source weakly because it owns the player that owns them; a strong
    // pointer would close a cycle and keep both alive.
    callbacks.durationLoaded = [weak](double seconds) {
        MainQueue::shared().post([weak, seconds] {
            if (auto alive = weak.lock()) alive->durationLoaded(seconds);
        });
    };
    callbacks.reachedEnd = [weak] {
        MainQueue::shared().post([weak] {
            if (auto alive = weak.lock()) alive->reachedEnd();
        });
    };
    source->m_player = std::make_unique<VideoPlayer>(std::move(decoder), std::move(callbacks));
    return source;
}

MediaSource::~MediaSource() = default;

// Decodes and uploads in one go, so unlike make() it needs a current GL context. The texture
// belongs to the caller.
std::optional<gl::Texture> MediaSource::loadTexture(const std::filesystem::path& path) {
    auto image = decodePicture(path, RowOrder::bottomFirst);
    if (!image) return std::nullopt;
    gl::Texture texture(image->width, image->height, gl::TextureFormat::rgba8);
    texture.upload(image->rgba.data());
    return texture;
}

// Both the file name and the container's metadata must match. The name is tested first, so the
// container is only read for videos whose stem ends in the stamp; metadata that cannot be read
// means false.
bool MediaSource::isExport(const std::filesystem::path& path) {
    if (kind(path) != Kind::video) return false;
    static const std::regex stamp(R"(\d{1,2}-\d{1,2}-\d{4}, \d{1,2}\.\d{2}$)");
    const std::string name = path.stem().string();
    if (!std::regex_search(name, stamp)) return false;
    const auto items = readContainerMetadata(path);
    if (!items) return false;
    for (const auto& [key, value] : *items) {
        const std::string lowerKey = lowered(key);
        if (lowerKey != softwareMetadataKey && lowerKey != "software") continue;
        if (std::string_view(value).starts_with("Tessaron")) return true;
    }
    return false;
}

// Must run with the GL context current, since uploads happen here. The pointer refers to a texture
// the source owns. When the player has no new frame, the last one is returned again.
const gl::Texture* MediaSource::texture() {
    TESSARON_ASSERT_MAIN();
    if (m_kind == Kind::image) {
        if (!m_still && m_decoded) {
            m_still.emplace(m_decoded->width, m_decoded->height, gl::TextureFormat::rgba8);
            m_still->upload(m_decoded->rgba.data());
            // The pixels are on the GPU now; later calls find m_still and do not need them.
            m_decoded.reset();
        }
        return m_still ? &*m_still : nullptr;
    }
    if (m_player) {
        if (auto frame = m_player->takeFrame(m_player->currentTime())) {
            const RgbaImage& image = frame->image;
            // The texture is remade only when the frame size changes; the reported width and
            // height then follow the actual frame instead of the values read at opening.
            if (!m_latest || m_latest->width() != image.width || m_latest->height() != image.height) {
                m_latest.emplace(image.width, image.height, gl::TextureFormat::rgba8);
                m_width = image.width;
                m_height = image.height;
            }
            m_latest->upload(image.rgba.data());
        }
    }
    return m_latest ? &*m_latest : nullptr;
}

// Only texture() fills m_latest, so a video whose texture is not asked for also ends up here as
// having no frames once the wait is over. After one frame has been shown the answer stays false,
// even if the player fails later.
bool MediaSource::hasNoFrames() const {
    if (m_kind != Kind::video || m_latest) return false;
    return !m_player || m_player->failed() || hostSeconds() - m_madeAt >= noFramesAfter;
}

double MediaSource::currentTime() const { return m_player ? m_player->currentTime() : 0; }

void MediaSource::setRate(float rate) {
    if (rate == m_rate) return;
    m_rate = rate;
    if (m_player) m_player->setRate(rate);
}

// An unusable duration is ignored, leaving a waiting start in place. A usable one runs that start
// now, with the resume position copied out before the mark is cleared.
void MediaSource::durationLoaded(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return;
    m_duration = seconds;
    if (m_waitingToStart) {
        const std::optional<double> resume = *m_waitingToStart;
        m_waitingToStart.reset();
        seekToClipStart(resume);
    }
}

void MediaSource::reachedEnd() {
    const double loopStart =
        m_kind == Kind::video && m_duration > 0 ? clipWindow(clip, m_duration, clipBar).start : 0;
    if (!m_player) return;
    // Seeks without setting m_seekingTo, so keepInClip() is not held off. The rate goes straight
    // to the player because setRate() would return early on an unchanged value.
    m_player->seek(loopStart);
    m_player->setRate(m_rate);
}

// Callers check m_player first. Until the seek completes m_seekingTo stays set, which keeps
// keepInClip() from judging the old position and seeking again on each call. If seek 5 replaces
// seek 4, the completion of 4 finds token 5 and leaves the mark alone.
void MediaSource::seekExactly(double target) {
    m_seekingTo = target;
    const std::uint64_t token = ++m_seekToken;
    const std::weak_ptr<MediaSource> weak = weak_from_this();
    m_player->seek(target, [weak, token](bool) {
        MainQueue::shared().post([weak, token] {
            auto alive = weak.lock();
            // Only the latest seek clears the mark: a replaced seek's completion must not end the wait.
            if (alive && alive->m_seekToken == token) alive->m_seekingTo.reset();
        });
    });
}

void MediaSource::seekToClipStart(std::optional<double> resumePosition) {
    TESSARON_ASSERT_MAIN();
    if (m_kind != Kind::video) return;
    if (!(m_duration > 0)) {
        // A later request replaces the waiting one, so the most recent resume position is used.
        m_waitingToStart = resumePosition;
        return;
    }
    const ClipWindow window = clipWindow(clip, m_duration, clipBar);
    double target = window.start;
    switch (clip.plays) {
        case ClipPlays::restart:
        case ClipPlays::song:
            break;
        case ClipPlays::resume:
            // Both ends of the window count as inside; a position outside it, or none, falls back
            // to the window's start.
            if (resumePosition && *resumePosition >= window.start && *resumePosition <= window.end)
                target = *resumePosition;
            break;
        case ClipPlays::random: {
            // Stays 0.2 s clear of the end: a window of 10…14 s gives 10…13.8. For a window of 0.1
            // s the second term wins and gives 10…10.001, keeping the upper bound above the lower
            // as the distribution requires.
            const double high = std::max(window.end - 0.2, window.start + 0.001);
            target = uniformBetween(window.start, high);
            break;
        }
    }
    if (!m_player) return;
    seekExactly(target);
}

void MediaSource::keepInClip(double songTime, double rate) {
    TESSARON_ASSERT_MAIN();
    if (m_kind != Kind::video || !(m_duration > 0) || m_seekingTo) return;
    const ClipWindow window = clipWindow(clip, m_duration, clipBar);
    const double current = currentTime();
    // For a window of 10…14 s the playhead is sent back from 13.99 s on, or when before 9.95 s.
    // The slack at the start lets a seek land slightly early without causing another.
    if (clip.plays != ClipPlays::song) {
        // The loop's end inside the file; the file's own end comes back through reachedEnd().
        if (current >= window.end - 0.01 || current < window.start - 0.05) {
            if (m_player) seekExactly(window.start);
        }
        return;
    }
    const double span = window.end - window.start;
    if (!(span > 0)) return;
    // The song time wraps into the window: with a span of 4 s from 10 s, song time 13 at rate 1
    // gives offset 1 and target 11. fmod keeps the sign, so song time −1 gives −1 and is lifted to
    // 3.
    double offset = std::fmod(songTime * rate, span);
    if (offset < 0) offset += span;
    const double target = window.start + offset;
    // With the same window, a playhead at 13.95 and a target of 10.05 drift by 3.9, above 3.88, so
    // no seek is made. Spans of 0.24 s or less leave no drift that passes both limits and are not
    // corrected.
    const double drift = std::abs(current - target);
    // A drift of nearly a whole span is the loop's own wrap, not a stray playhead.
    if (drift > 0.12 && drift < span - 0.12 && m_player) seekExactly(target);
}

}  // namespace tessaron
