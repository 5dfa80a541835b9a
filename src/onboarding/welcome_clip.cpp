// The player's callbacks come on its own thread: they only post to the main queue, through a weak
// pointer, so a clip that has gone ignores them.
#include "onboarding/welcome_clip.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/main_queue.h"
#include "platform/gl/texture.h"
#include "platform/media/video_player.h"

namespace tessaron {

struct WelcomeClip::Inner {
    std::unique_ptr<VideoPlayer> player;
    std::optional<gl::Texture> texture;
    std::optional<double> shown;
    std::optional<double> duration;
    bool still = false;
    bool holding = false;  // still: no frame is taken before the seek to the end has come
};

WelcomeClip::WelcomeClip(std::optional<std::filesystem::path> url, bool still)
    : m_inner(std::make_shared<Inner>()) {
    m_inner->still = still;
    if (!url) return;
    std::weak_ptr<Inner> weak = m_inner;
    VideoPlayer::Callbacks callbacks;
    callbacks.durationLoaded = [weak](double seconds) {
        MainQueue::shared().post([weak, seconds] {
            const std::shared_ptr<Inner> inner = weak.lock();
            if (!inner) return;
            inner->duration = seconds;
            if (!inner->still || !inner->player) return;
            inner->player->seek(std::max(0.0, seconds - kLastFrame), [weak](bool) {
                MainQueue::shared().post([weak] {
                    if (const std::shared_ptr<Inner> held = weak.lock()) held->holding = false;
                });
            });
        });
    };
    m_inner->player = std::make_unique<VideoPlayer>(*url, std::move(callbacks));
    if (still) {
        m_inner->player->setRate(0);
        m_inner->holding = true;
    }
}

WelcomeClip::~WelcomeClip() {
    if (m_inner->player) m_inner->player->setRate(0);
}

bool WelcomeClip::draw(ImVec2 min, ImVec2 max, float corner) const {
    Inner& in = *m_inner;
    if (in.player && !in.holding) {
        // Standing still, the frame is the one at the end the seek brought.
        const double at = in.still && in.duration ? *in.duration : in.player->currentTime();
        if (std::optional<VideoFrame> frame = in.player->takeFrame(at)) {
            const RgbaImage& image = frame->image;
            if (!in.texture || in.texture->width() != image.width || in.texture->height() != image.height)
                in.texture.emplace(image.width, image.height, gl::TextureFormat::rgba8);
            in.texture->upload(image.rgba.data());
            in.shown = frame->time;
        }
    }
    if (!in.texture) return false;
    const ImVec4 uv = fill({max.x - min.x, max.y - min.y}, {static_cast<float>(in.texture->width()),
                                                            static_cast<float>(in.texture->height())});
    // The texture keeps its bottom row first: v is turned over.
    ImGui::GetWindowDrawList()->AddImageRounded(
        reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(in.texture->id())), min, max,
        {uv.x, 1 - uv.y}, {uv.z, 1 - uv.w},
        IM_COL32(255, 255, 255, static_cast<int>(255 * ImGui::GetStyle().Alpha)), corner);
    return true;
}

ImVec4 WelcomeClip::fill(ImVec2 area, ImVec2 picture) {
    if (area.x <= 0 || area.y <= 0 || picture.x <= 0 || picture.y <= 0) return {0, 0, 1, 1};
    const float areaShape = area.x / area.y, pictureShape = picture.x / picture.y;
    if (pictureShape > areaShape) {
        const float keep = areaShape / pictureShape;  // of the picture's width
        return {(1 - keep) / 2, 0, (1 + keep) / 2, 1};
    }
    const float keep = pictureShape / areaShape;  // of its height
    return {0, (1 - keep) / 2, 1, (1 + keep) / 2};
}

std::optional<double> WelcomeClip::shownTime() const { return m_inner->shown; }
std::optional<double> WelcomeClip::duration() const { return m_inner->duration; }

}  // namespace tessaron
