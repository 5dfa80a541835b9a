#include "controller_settings/pad_set_stills.h"

#include <cstdio>
#include <utility>

#include "device_views/sharing.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/pad_set_picture.h"
#include "platform/core/json.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {

namespace {

std::string padSetStillColour(const RGB& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g", c.r, c.g, c.b);
    return text;
}

SerialQueue& drawingQueue() {
    static SerialQueue queue("tessaron.padsets");
    return queue;
}

// What the drawing thread draws with, made at its first picture and kept for the run (never let go: its
// context would have to go on its own thread at exit). Drawing thread only.
struct PadSetDrawing {
    std::unique_ptr<gl::OffscreenContext> context;
    std::shared_ptr<ModelDevice> device;
    std::shared_ptr<ControllerRenderer> renderer;
    bool tried = false;  // the context was asked for once; without one the thread draws nothing
};

std::optional<gl::Image> drawOnQueue(const ControllerProfile& withJobs, double width, double height) {
    if (const auto& draw = PadSetStills::hooks().draw) return draw(withJobs, width, height);
    static auto* drawing = new PadSetDrawing();
    if (!drawing->tried) {
        drawing->tried = true;
        drawing->context = gl::OffscreenContext::create();
        if (drawing->context) drawing->device = ModelDevice::make();
    }
    if (!drawing->device) return std::nullopt;
    // A renderer that could not be made (its kit failed) is asked for again at the next picture.
    if (!drawing->renderer) drawing->renderer = ControllerRenderer::create(drawing->device);
    if (!drawing->renderer) return std::nullopt;
    return padSetPicture(*drawing->renderer, width, height, withJobs);
}

}  // namespace

PadSetStills::Hooks& PadSetStills::hooks() {
    static Hooks hooks;
    return hooks;
}

PadSetStills::PadSetStills() = default;
PadSetStills::~PadSetStills() = default;

std::string PadSetStills::key(const ControllerProfile& profile) {
    std::string key = profile.model + " " + padSetStillColour(profile.finish.body) + " " +
                      (profile.finish.live ? padSetStillColour(*profile.finish.live) : std::string()) + " ";
    for (std::size_t i = 0; i < profile.parts.size(); ++i) {
        if (i > 0) key += ",";
        const std::optional<ControllerJob>& role = profile.parts[i].role;
        key += role ? jsonText(role->toJSON(), JsonStyle::compact).value_or("?") : "-";
    }
    return key;
}

std::shared_ptr<const gl::Image> PadSetStills::still(const ControllerProfile& profile) {
    const std::string k = key(profile);
    if (const auto found = m_drawn.find(k); found != m_drawn.end()) return found->second;
    if (m_failed.count(k) || !ModelDevice::shared() || !m_queued.insert(k).second) return nullptr;
    std::weak_ptr<PadSetStills> weak = weak_from_this();
    drawingQueue().async([weak, profile, k] {
        if (weak.expired()) return;  // the gallery has gone: nothing to draw for
        std::optional<gl::Image> picture = drawOnQueue(profile, kWidth, kHeight);
        MainQueue::shared().post([weak, k, picture = std::move(picture)]() mutable {
            if (const std::shared_ptr<PadSetStills> stills = weak.lock())
                stills->arrived(k, std::move(picture));
        });
    });
    return nullptr;
}

void PadSetStills::arrived(const std::string& k, std::optional<gl::Image> picture) {
    m_queued.erase(k);
    if (!picture || picture->rgba.empty()) {
        m_failed.insert(k);
        return;
    }
    m_drawn[k] = std::make_shared<const gl::Image>(std::move(*picture));
}

std::optional<gl::Image> PadSetStills::drawNow(const ControllerProfile& withJobs, double width,
                                               double height) {
    std::optional<gl::Image> picture;
    drawingQueue().sync([&] { picture = drawOnQueue(withJobs, width, height); });
    return picture;
}

void installPadSetShareStill() {
    Sharing::hooks().still = [](const ControllerProfile& withJobs) -> std::optional<gl::Image> {
        if (!ModelDevice::shared()) return std::nullopt;
        return PadSetStills::drawNow(withJobs, Sharing::kStillWidth, Sharing::kStillHeight);
    };
}

}  // namespace tessaron
