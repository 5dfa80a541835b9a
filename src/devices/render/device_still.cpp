// Stills of the device drawn offscreen, and the trading card's camera with the edits the card view's
// gestures make.
#include <algorithm>
#include <cmath>

#include "devices/render/device_renderer.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/state_keeper.h"

namespace tessaron {
namespace {

DeviceRenderer::CardCamera clamped(DeviceRenderer::CardCamera camera) {
    camera.span = std::clamp(camera.span, 40.0f, 4000.0f);
    camera.pitch = std::clamp(camera.pitch, -40.0f, 70.0f);
    return camera;
}

}  // namespace

std::optional<gl::Image> DeviceRenderer::still(double width, double height, double scale) {
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(height * scale);
    if (parts.empty() || w < 1 || h < 1) return std::nullopt;
    const std::unique_ptr<gl::MultisampleTarget> target = gl::MultisampleTarget::make(w, h, 4);
    if (!target) return std::nullopt;
    // The still is drawn in whatever context is current: its bindings and state are put back after.
    const gl::StateKeeper keep(device::kUnitCount, device::kBindingU);
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_TIME_ELAPSED, query);
    target->bind();
    glClearColor(studio.backdrop[0], studio.backdrop[1], studio.backdrop[2], 1);
    glClearDepth(1);
    const std::vector<std::pair<const Part*, device::U>> draws = frameDraws(width, height);
    if (sceneBreak) {
        drawBanded(draws, *target);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        encodeDraws(draws);
        target->resolve();
    }
    glEndQuery(GL_TIME_ELAPSED);
    gl::Image image = target->resolved().framebuffer().read();
    GLuint64 elapsed = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &elapsed);
    glDeleteQueries(1, &query);
    lastGPUTime = static_cast<double>(elapsed) / 1e9;
    // The still is opaque: alpha is not written by the opaque pass.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

void DeviceRenderer::drawBanded(const std::vector<std::pair<const Part*, device::U>>& draws,
                                gl::MultisampleTarget& target) {
    const int w = target.width(), h = target.height();
    // Each draw's rows on the target, bottom and top: a band draws only the pieces whose boxes reach into
    // it, as each draw it takes costs this thread the piece's vertices again.
    std::vector<std::array<float, 2>> spans;
    spans.reserve(draws.size());
    for (const auto& [part, u] : draws) {
        const std::optional<std::array<float, 4>> box = screenBox(part->bounds, u.mvp);
        spans.push_back(box ? std::array<float, 2>{((*box)[1] * 0.5f + 0.5f) * static_cast<float>(h),
                                                   ((*box)[3] * 0.5f + 0.5f) * static_cast<float>(h)}
                            : std::array<float, 2>{-1e9f, 1e9f});
    }
    // Bands are whole rows of 8: a quad of pixels split between two bands would take its derivatives apart.
    const int rows = std::max(8, static_cast<int>(kStillBandPixels / w) / 8 * 8);
    std::vector<std::pair<const Part*, device::U>> band;
    glEnable(GL_SCISSOR_TEST);
    for (int y = 0; y < h; y += rows) {
        const int top = std::min(y + rows, h);
        band.clear();
        for (std::size_t i = 0; i < draws.size(); ++i)
            if (spans[i][1] >= static_cast<float>(y) - 1 && spans[i][0] <= static_cast<float>(top) + 1)
                band.push_back(draws[i]);
        // The band is cleared, drawn and resolved on its own: a clear or a resolve of the whole target
        // would be a scene as large as the still.
        glScissor(0, y, w, top - y);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        encodeDraws(band);
        target.resolve();
        sceneBreak();
        ++stillBands;
    }
    glDisable(GL_SCISSOR_TEST);
}

namespace {

void store(DeviceRenderer& renderer, const DeviceRenderer::CardCamera& edited) {
    renderer.cardCamera = edited;
    if (!renderer.cardNow) {
        renderer.cardNow = edited;
    } else {
        renderer.cardNow->pitch = edited.pitch;
        renderer.cardNow->span = edited.span;
        renderer.cardNow->shift = edited.shift;
    }
    if (renderer.onCardCamera) {
        auto tell = renderer.onCardCamera;
        MainQueue::shared().post([tell, edited] { tell(edited); });
    }
}

}  // namespace

void DeviceRenderer::turnCard(float yawDegrees) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    edited.yaw = yawDegrees;
    store(*this, clamped(edited));
}

void DeviceRenderer::magnifyCard(double magnification) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    edited.span = static_cast<float>(edited.span / (magnification + 1));
    store(*this, clamped(edited));
}

void DeviceRenderer::zoomCard(double scrollingDeltaY) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    edited.span = static_cast<float>(edited.span * std::exp(-0.06 * scrollingDeltaY));
    store(*this, clamped(edited));
}

void DeviceRenderer::panCard(double deltaX, double deltaY, double halfWidth, double halfHeight) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    edited.shift[0] += static_cast<float>(deltaX / std::max(halfWidth, 0.5));
    edited.shift[1] -= static_cast<float>(deltaY / std::max(halfHeight, 0.5));
    store(*this, clamped(edited));
}

void DeviceRenderer::tiltCard(float grabPitch, double fromY, double toY) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    edited.pitch = static_cast<float>(grabPitch + 0.3 * (fromY - toY));
    store(*this, clamped(edited));
}

void DeviceRenderer::slideCard(std::array<float, 2> grabShift, std::array<double, 2> from,
                               std::array<double, 2> to, double viewWidth, double viewHeight) {
    if (!cardCamera) return;
    CardCamera edited = *cardCamera;
    const double hx = std::max(viewWidth / 2, 1.0), hy = std::max(viewHeight / 2, 1.0);
    edited.shift = {static_cast<float>(grabShift[0] + (to[0] - from[0]) / hx),
                    static_cast<float>(grabShift[1] + (to[1] - from[1]) / hy)};
    store(*this, clamped(edited));
}

}  // namespace tessaron
