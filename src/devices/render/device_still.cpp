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
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const std::vector<std::pair<const Part*, device::U>> draws = frameDraws(width, height);
    if (sceneBreak) {
        // Band after band, each its own scene, so that other contexts' frames go between them. A band is
        // whole rows of the rasteriser's 64-pixel tiles: a quad of pixels split between two bands would
        // take its derivatives apart.
        const int rows = std::max(64, static_cast<int>(kScenePixels / w) / 64 * 64);
        glEnable(GL_SCISSOR_TEST);
        for (int y = 0; y < h; y += rows) {
            glScissor(0, y, w, std::min(rows, h - y));
            encodeDraws(draws);
            sceneBreak();
        }
        glDisable(GL_SCISSOR_TEST);
    } else {
        encodeDraws(draws);
    }
    glEndQuery(GL_TIME_ELAPSED);
    gl::Image image = target->read();
    GLuint64 elapsed = 0;
    glGetQueryObjectui64v(query, GL_QUERY_RESULT, &elapsed);
    glDeleteQueries(1, &query);
    lastGPUTime = static_cast<double>(elapsed) / 1e9;
    // The still is opaque: alpha is not written by the opaque pass.
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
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
