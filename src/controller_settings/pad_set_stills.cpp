#include "controller_settings/pad_set_stills.h"

#include <cstdio>

#include "device_views/sharing.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/pad_set_picture.h"
#include "platform/core/json.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

std::string padSetStillColour(const RGB& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g", c.r, c.g, c.b);
    return text;
}

}  // namespace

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
    if (m_queued.insert(k).second) {
        std::weak_ptr<PadSetStills> weak = weak_from_this();
        MainQueue::shared().post([weak, profile, k] {
            if (const std::shared_ptr<PadSetStills> stills = weak.lock()) stills->render(profile, k);
        });
    }
    return nullptr;
}

void PadSetStills::render(const ControllerProfile& profile, const std::string& k) {
    m_queued.erase(k);
    if (!m_renderer) {
        const std::shared_ptr<ModelDevice> device = ModelDevice::shared();
        if (!device) return;
        m_renderer = ControllerRenderer::create(device);
        if (!m_renderer) return;
    }
    ++renders;
    std::optional<gl::Image> picture = padSetPicture(*m_renderer, kWidth, kHeight, profile);
    if (!picture || picture->rgba.empty()) return;
    m_drawn[k] = std::make_shared<const gl::Image>(std::move(*picture));
}

void installPadSetShareStill() {
    // A renderer of its own for each share (sharing is rare), so none outlives the window's context.
    Sharing::hooks().still = [](const ControllerProfile& withJobs) -> std::optional<gl::Image> {
        const std::shared_ptr<ModelDevice> device = ModelDevice::shared();
        if (!device) return std::nullopt;
        const std::shared_ptr<ControllerRenderer> renderer = ControllerRenderer::create(device);
        if (!renderer) return std::nullopt;
        return padSetPicture(*renderer, Sharing::kStillWidth, Sharing::kStillHeight, withJobs);
    };
}

}  // namespace tessaron
