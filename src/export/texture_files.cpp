/*
 * Opens pictures and videos behind one interface, so that the caller asks for the texture at a
 * time without knowing which of the two it holds. A still is loaded once and kept, while a video
 * keeps its reader and passes each request on to it. The wrappers are made only after the load or
 * opening succeeded, so neither has to check for a missing texture or reader.
 */
#include "export/texture_files.h"

#include <system_error>
#include <utility>

#include "platform/gl/texture.h"
#include "stage/media_source.h"
#include "stage/offline_video.h"

namespace tessaron {

namespace {

class StillTexture final : public TextureSource {
public:
    explicit StillTexture(gl::Texture texture) : m_texture(std::move(texture)) {}
    std::optional<double> duration() const override { return std::nullopt; }
    // Points at the member, so it is never null and stays the same for as long as the source
    // lives.
    const gl::Texture* texture(double) override { return &m_texture; }

private:
    gl::Texture m_texture;
};

class VideoTexture final : public TextureSource {
public:
    explicit VideoTexture(std::unique_ptr<OfflineVideo> video) : m_video(std::move(video)) {}
    std::optional<double> duration() const override { return m_video->duration(); }
    const gl::Texture* texture(double seconds) override { return m_video->texture(seconds); }

private:
    std::unique_ptr<OfflineVideo> m_video;
};

class GlTextureFiles final : public TextureFiles {
public:
    bool exists(const std::filesystem::path& path) override {
        std::error_code error;
        // The overload with an error code reports a path that cannot be examined as false instead
        // of throwing.
        return std::filesystem::exists(path, error);
    }
    std::unique_ptr<TextureSource> loadStill(const std::filesystem::path& path) override {
        std::optional<gl::Texture> texture = MediaSource::loadTexture(path);
        if (!texture) return nullptr;
        return std::make_unique<StillTexture>(std::move(*texture));
    }
    std::unique_ptr<TextureSource> openVideo(const std::filesystem::path& path) override {
        std::unique_ptr<OfflineVideo> video = OfflineVideo::make(path);
        if (!video) return nullptr;
        return std::make_unique<VideoTexture>(std::move(video));
    }
};

}  // namespace

std::unique_ptr<TextureFiles> glTextureFiles() { return std::make_unique<GlTextureFiles>(); }

}  // namespace tessaron
