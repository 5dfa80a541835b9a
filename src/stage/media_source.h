// A picture or a looping video as a texture the stage samples on every frame. A picture is decoded
// once, upright and at most 4096 pixels on its long side, into memory, and goes to the GPU the first
// time its texture is asked for. A video plays muted through our own player, loops over its clip, starts
// its clip as the clip's settings ask and hands out its newest frame. A source is made on any thread (it
// touches no GL) and then lives on the main thread, where the GL context of the stage is current.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/clip_settings.h"
#include "platform/gl/texture.h"
#include "platform/media/picture_orientation.h"

namespace tessaron {

class VideoPlayer;

class MediaSource : public std::enable_shared_from_this<MediaSource> {
public:
    enum class Kind { image, video };

    // The metadata key of a container that carries the writing program's name ("Tessaron …") in the
    // videos Tessaron writes. FFmpeg writes it into MP4 and MOV alike without further flags; a "software"
    // key (written with movflags=use_metadata_tags) is read as well.
    static constexpr const char* softwareMetadataKey = "comment";

    // How long (host seconds) a video may go without its first frame before hasNoFrames() says so.
    static constexpr double noFramesAfter = 3.0;

    // The class of a file by its extension, in any case; nothing for other extensions. Any thread.
    static std::optional<Kind> kind(const std::filesystem::path& path);
    // The lower-cased extensions (without the dot) that kind() takes for the class. Any thread.
    static std::vector<std::string> extensions(Kind kind);

    // A source for the file: nothing when the file is of neither class, is a picture that cannot be
    // decoded or a video that cannot be opened (its first video stream and a decoder for it). Blocks
    // while it decodes the picture or opens the video (at most a few seconds); touches no GL. Any
    // thread; the source then belongs to the main thread.
    static std::shared_ptr<MediaSource> make(const std::filesystem::path& path);

    // Decodes a picture file into an RGBA8 texture (premultiplied alpha, upright, at most 4096 pixels
    // on its long side, rows in GL order). Nothing when it cannot be read or decoded. Thread of the
    // current GL context (the exporter loads its stills on its own).
    static std::optional<gl::Texture> loadTexture(const std::filesystem::path& path);

    // Whether the file is a video Tessaron wrote: a video whose name ends with a date and time stamp
    // ("3-7-2025, 9.05") and whose software metadata begins with "Tessaron". Blocks while it reads the
    // file's headers (at most a few seconds); any thread, so callers run it off the main thread.
    static bool isExport(const std::filesystem::path& path);

    // Pauses and stops the player. Main thread.
    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    const std::filesystem::path& url() const { return m_url; }
    Kind kind() const { return m_kind; }

    // The texture to draw: the picture (uploaded at the first call), or the newest frame of the video
    // (uploaded here when a new one is due). Null before a video's first frame. Main thread, with a GL
    // context current.
    const gl::Texture* texture();

    // The upright size in pixels of the picture, or of the video's frames (the stream's own size with
    // its turn until the first frame comes). Main thread.
    int width() const { return m_width; }
    int height() const { return m_height; }

    // True for a video that has shown no frame at all: its player failed, or `noFramesAfter` seconds
    // passed since the source was made. The look can then draw something else and the app report the
    // file. Main thread.
    bool hasNoFrames() const;

    // Starts the clip as its `plays` asks (loop start, the remembered position, a random point, or the
    // loop start for song-locked clips). Before the video's length is known the request waits and runs
    // when it arrives; a later request replaces a waiting one. Main thread.
    void seekToClipStart(std::optional<double> resumePosition);

    // Keeps the playhead inside the loop, or in step with the song for song-locked clips, with an exact
    // seek where it has strayed; does nothing while a seek is in flight. `songTime` in seconds, `rate`
    // the clip's playback rate. Main thread, every frame, after clip, clipBar and setRate.
    void keepInClip(double songTime, double rate);

    // The playback rate the clip's pace asks for; a change goes to the player at once. Main thread.
    void setRate(float rate);
    float rate() const { return m_rate; }

    // The video's length in seconds; 0 until it is known (always 0 for a picture). Main thread.
    double duration() const { return m_duration; }
    // The target of an exact seek still in flight. Main thread.
    std::optional<double> seekingTo() const { return m_seekingTo; }
    // The playhead of a video in seconds (0 for a picture). Main thread.
    double currentTime() const;
    // The player of a video, null for a picture.
    VideoPlayer* player() const { return m_player.get(); }

    // Set by the clip step every frame: the stretch to loop and how it starts, and the length of one
    // bar of the song in the video's own seconds at its pace (absent while no tempo gives it).
    ClipSettings clip;
    std::optional<double> clipBar;

private:
    MediaSource(std::filesystem::path url, Kind kind);
    void durationLoaded(double seconds);
    void reachedEnd();
    void seekExactly(double target);

    std::filesystem::path m_url;
    Kind m_kind;
    std::optional<RgbaImage> m_decoded;  // the picture until its first upload (images only)
    std::optional<gl::Texture> m_still;  // the picture once uploaded (images only)
    int m_width = 0;                     // pixels
    int m_height = 0;
    std::unique_ptr<VideoPlayer> m_player;  // videos only
    std::optional<gl::Texture> m_latest;    // the newest video frame, once one came
    float m_rate = 1.0f;
    double m_duration = 0;
    std::optional<std::optional<double>> m_waitingToStart;  // a start asked for before the length was known
    std::optional<double> m_seekingTo;
    std::uint64_t m_seekToken = 0;  // tells the completion of the latest seek from replaced ones
    double m_madeAt = 0;            // host seconds
};

}  // namespace tessaron
