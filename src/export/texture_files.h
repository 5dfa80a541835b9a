// How the export's playback of the stage reaches picture and video files: a source of textures per open
// file (a still gives the same texture at every time, a video its frame at a time) and the files they are
// opened from. The export's own implementation loads textures into the GL context current on the export
// thread; the playback itself makes every choice on the CPU, so it runs with other implementations too.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace tessaron {

namespace gl {
class Texture;
}

// One open picture or video.
class TextureSource {
public:
    virtual ~TextureSource() = default;
    // The video's length in seconds (above 0); nothing for a still.
    virtual std::optional<double> duration() const = 0;
    // The texture to draw for `seconds` into a video (a still ignores the time); null while there is
    // none. Valid until the next call. Thread of the export's GL context.
    virtual const gl::Texture* texture(double seconds) = 0;
};

// Where textures come from.
class TextureFiles {
public:
    virtual ~TextureFiles() = default;
    // Whether something exists at the path. Any thread.
    virtual bool exists(const std::filesystem::path& path) = 0;
    // The picture file decoded into a texture; null when it cannot be read. Thread of the export's GL
    // context.
    virtual std::unique_ptr<TextureSource> loadStill(const std::filesystem::path& path) = 0;
    // A frame-accurate reader of the video; null when it cannot be opened. Thread of the export's GL
    // context; blocks while it opens the file.
    virtual std::unique_ptr<TextureSource> openVideo(const std::filesystem::path& path) = 0;
};

// The files of the file system, with textures of the GL context current on the calling thread.
std::unique_ptr<TextureFiles> glTextureFiles();

}  // namespace tessaron
