// A view's player lives in the kit's view state, so it goes when its view stops being drawn; the state's
// id carries the file, so another file takes a new player. The players' threads talk back only through
// the main queue, holding a weak anchor that dies with the player, so a late wrap or picture is dropped.
#include "export_sheet/export_players.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "export_sheet/movie_loop.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/time_texts.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/texture.h"
#include "platform/media/picture_decoder.h"
#include "stage/stage_shape.h"

namespace tessaron {

namespace {

constexpr float kBar = 30;          // points: the height of the player's controls
constexpr double kSeekStep = 0.02;  // seconds: a scrub seeks only when it moves at least this far

bool glReady() { return glGetString(GL_VERSION) != nullptr; }

// The longest side of min…max in pixels, for the decoders to scale to.
int pixelSide(ImVec2 min, ImVec2 max) {
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const float side =
        std::max((max.x - min.x) * std::max(scale.x, 1.0f), (max.y - min.y) * std::max(scale.y, 1.0f));
    return std::max(1, static_cast<int>(std::ceil(side)));
}

struct LoopState {
    std::unique_ptr<MovieLoop> loop;
};

// The id of the view `id` of `url` in the current ID scope.
ImGuiID viewId(const char* id, const std::filesystem::path& url) {
    ImGui::PushID(id);
    const ImGuiID made = ImGui::GetID(url.c_str());
    ImGui::PopID();
    return made;
}

MovieLoop& loopOf(const char* id, const std::filesystem::path& url, ImVec2 min, ImVec2 max, bool withSound) {
    LoopState& state = KitContext::current().state<LoopState>(viewId(id, url));
    if (!state.loop) state.loop = std::make_unique<MovieLoop>(url, pixelSide(min, max), withSound);
    return *state.loop;
}

// The player's controls along the foot of min…max: play and pause, a scrub line and the time.
void showControls(MovieLoop& loop, ImVec2 min, ImVec2 max) {
    Painter painter = Painter::window();
    const ImVec2 top{min.x, std::max(min.y, max.y - kBar)};
    painter.rect(top, max, RGB{0, 0, 0}, 0.45);
    const RGB light{0.93, 0.91, 0.88};
    const float mid = (top.y + max.y) / 2;

    // Play and pause.
    ImGui::SetCursorScreenPos({top.x + 6, mid - 10});
    if (ImGui::InvisibleButton("play", {20, 20})) loop.setPaused(!loop.paused);
    PlayPauseGlyph{.progress = loop.paused ? 0.0 : 1.0, .colour = light}.draw(painter, {top.x + 9, mid - 7},
                                                                              14);

    // The time: where it stands and how long the movie is.
    const FontFace mono = Font::mono12();
    const std::string text = clockText(loop.time()) + " / " + clockText(loop.duration);
    const float textWidth = mono.measure(text).x;
    painter.text(mono, {max.x - 10 - textWidth, mid - mono.size / 2 - 1}, text, light);

    // The scrub line: a press or drag seeks there.
    const float x0 = top.x + 34, x1 = std::max(x0 + 1, max.x - 20 - textWidth);
    ImGui::SetCursorScreenPos({x0, mid - 8});
    ImGui::InvisibleButton("scrub", {x1 - x0, 16});
    const double share = loop.duration > 0 ? std::clamp(loop.time() / loop.duration, 0.0, 1.0) : 0;
    painter.line({x0, mid}, {x1, mid}, light, 2, 0.35);
    painter.line({x0, mid}, {x0 + static_cast<float>(share) * (x1 - x0), mid}, light, 2);
    painter.circle({x0 + static_cast<float>(share) * (x1 - x0), mid}, 4, light);
    if (ImGui::IsItemActive() && loop.duration > 0) {
        const double fraction = std::clamp((ImGui::GetIO().MousePos.x - x0) / (x1 - x0), 0.0f, 1.0f);
        const double target = fraction * loop.duration;
        if (std::abs(target - loop.lastSeek) >= kSeekStep) {
            loop.seek(target);
            loop.lastSeek = target;
        }
    } else {
        loop.lastSeek = -1;
    }
}

// A picture read once on a worker, then kept on the graphics card; an animating GIF plays as a muted
// loop instead.
struct PictureState {
    struct Read {
        std::optional<RgbaImage> image;
        bool done = false;
    };
    std::unique_ptr<PlayerLookEntry> look;
    std::unique_ptr<MovieLoop> loop;
    std::shared_ptr<Read> read;
    ExportFrameTexture frame;
};

SerialQueue& pictureWorker() {
    static SerialQueue worker("tessaron.export.pictures");
    return worker;
}

bool isGif(const std::filesystem::path& url) {
    std::string ext = url.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".gif";
}

}  // namespace

ExportFrameTexture::ExportFrameTexture() = default;
ExportFrameTexture::~ExportFrameTexture() = default;

void ExportFrameTexture::put(const RgbaImage& image) {
    width = image.width;
    height = image.height;
    m_rows = image.rows;
    if (width <= 0 || height <= 0 || !glReady()) return;
    if (!m_texture || m_texture->width() != width || m_texture->height() != height)
        m_texture = std::make_unique<gl::Texture>(width, height, gl::TextureFormat::rgba8);
    m_texture->upload(image.rgba.data());
}

std::pair<ImVec2, ImVec2> ExportFrameTexture::draw(ImVec2 min, ImVec2 max, bool fill, double opacity) const {
    ImVec2 a = min, b = max;
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    const double area = (max.y - min.y) > 0 ? (max.x - min.x) / static_cast<double>(max.y - min.y) : 0;
    if (!fill) {
        const StageRect r = aspectFit(aspect(), {min.x, min.y, max.x - min.x, max.y - min.y});
        a = {static_cast<float>(r.x), static_cast<float>(r.y)};
        b = {static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)};
    } else if (area > 0 && aspect() > 0) {
        if (aspect() > area) {
            const float keep = static_cast<float>(area / aspect());
            u0 = (1 - keep) / 2;
            u1 = 1 - u0;
        } else {
            const float keep = static_cast<float>(aspect() / area);
            v0 = (1 - keep) / 2;
            v1 = 1 - v0;
        }
    }
    // A texture's first row is v = 0: the top for pictures, the bottom for video frames.
    if (m_rows == RowOrder::bottomFirst) {
        v0 = 1 - v0;
        v1 = 1 - v1;
    }
    if (m_texture) {
        Painter painter = Painter::window();
        painter.premultipliedPolygon(m_texture->id(), {a, {b.x, a.y}, b, {a.x, b.y}},
                                     {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, opacity, this);
    }
    return {a, b};
}

void SilentLoop::show(const char* id, ImVec2 min, ImVec2 max, double opacity) const {
    MovieLoop& loop = loopOf(id, url, min, max, false);
    loop.step();
    if (loop.frame().has()) loop.drawn(loop.frame().draw(min, max, true, opacity));
}

void LoopingPlayer::show(const char* id, ImVec2 min, ImVec2 max) const {
    MovieLoop& loop = loopOf(id, url, min, max, true);
    loop.step();
    if (!loop.frame().has()) return;
    const auto [a, b] = loop.frame().draw(min, max, false, 1);
    loop.drawn({a, b});
    ImGui::PushID(id);
    ImGui::PushID(url.c_str());
    const bool over = ImGui::IsMouseHoveringRect(a, b) && ImGui::IsWindowHovered();
    if (over || loop.paused || ImGui::IsAnyItemActive()) showControls(loop, a, b);
    ImGui::PopID();
    ImGui::PopID();
}

void ExportPicture::show(const char* id, ImVec2 min, ImVec2 max, double opacity) const {
    PictureState& state = KitContext::current().state<PictureState>(viewId(id, url));
    if (animates && isGif(url)) {
        if (!state.loop) state.loop = std::make_unique<MovieLoop>(url, pixelSide(min, max), false);
        state.loop->step();
        if (state.loop->frame().has()) state.loop->drawn(state.loop->frame().draw(min, max, false, opacity));
        return;
    }
    if (!state.read) {
        state.look = std::make_unique<PlayerLookEntry>(url);
        state.read = std::make_shared<PictureState::Read>();
        std::weak_ptr<PictureState::Read> weak = state.read;
        PictureLimits limits;
        limits.maxSide = pixelSide(min, max);
        pictureWorker().async([weak, file = url, limits] {
            std::optional<RgbaImage> image = decodePicture(file, RowOrder::topFirst, limits);
            MainQueue::shared().post([weak, image = std::move(image)]() mutable {
                if (auto read = weak.lock()) {
                    read->image = std::move(image);
                    read->done = true;
                }
            });
        });
    }
    if (state.read->image) {
        state.frame.put(*state.read->image);
        state.read->image.reset();  // on the card now
    }
    if (!state.frame.has()) return;
    const auto at = state.frame.draw(min, max, false, opacity);
    if (ExportPlayerLook* look = state.look->look()) {
        look->frameTime = 0;
        look->frameWidth = state.frame.width;
        look->frameHeight = state.frame.height;
        look->drawnMin = at.first;
        look->drawnMax = at.second;
    }
}

}  // namespace tessaron
