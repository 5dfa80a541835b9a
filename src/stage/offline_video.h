// Frame-exact reading of a video for exports: each exported frame asks for the video's frame at its own
// time, however fast the export renders. Reading moves forward; going back, or forward by more than two
// seconds, starts decoding again half a second before the time asked for.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/gl/texture.h"

namespace tessaron {

class VideoDecoder;

class OfflineVideo {
public:
    // Opens the video: nothing when the file cannot be opened within `timeLimit` seconds, has no video
    // stream, or its length is unknown, 0 or not finite. Blocks; call it on the exporter's thread, with
    // the GL context the textures are for current there.
    static std::unique_ptr<OfflineVideo> make(const std::filesystem::path& path, double timeLimit = 10);
    ~OfflineVideo();
    OfflineVideo(const OfflineVideo&) = delete;
    OfflineVideo& operator=(const OfflineVideo&) = delete;

    // The frame for `seconds` into the video: the first frame not before that time, or the last frame
    // when none is. Times past the end wrap around (the video loops); negative times give the first
    // frame. The texture (RGBA8, upright, rows in GL order) stays valid until the next call; null until a
    // frame could be read. Exporter's thread.
    const gl::Texture* texture(double seconds);

    const std::filesystem::path& url() const { return m_url; }
    double duration() const { return m_duration; }  // seconds, above 0
    // How often decoding has (re)started; for diagnostics and tests.
    int restarts() const { return m_restarts; }

private:
    OfflineVideo() = default;
    void restart(double seconds);

    std::filesystem::path m_url;
    double m_duration = 0;
    std::unique_ptr<VideoDecoder> m_decoder;
    bool m_reading = false;   // decoding has started and its last restart succeeded
    double m_rangeStart = 0;  // frames that end before this are skipped after a restart
    std::optional<gl::Texture> m_latest;
    double m_shownAt = -1;  // time of the frame last read; −1 after a restart; the length once read out
    double m_asked = -1;    // the last time asked for; −1 at first
    int m_restarts = 0;
};

}  // namespace tessaron
