/*
 * Draws and keeps the cards' pictures. `still` answers from the cache on the main thread or puts
 * one render per key on the stills' queue; the result comes back through the main queue to
 * `arrived`, which files it as drawn or as a failure. The maps change only in those two steps, so
 * they need no lock. `drawNow` goes round the cache and waits for the same queue.
 */
#include "controller_settings/pad_set_stills.h"

#include <cstdio>
#include <utility>

#include "controller_settings/stills_thread.h"
#include "device_views/sharing.h"
#include "models3d/controller_renderer.h"
#include "models3d/model_device.h"
#include "models3d/pad_set_picture.h"
#include "platform/core/json.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/gl_api.h"

namespace tessaron {

namespace {

// Seventeen significant digits tell any two doubles apart, so colours share a key only when they
// are equal.
std::string padSetStillColour(const RGB& c) {
    char text[96];
    std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g", c.r, c.g, c.b);
    return text;
}

std::optional<gl::Image> drawOnQueue(const ControllerProfile& withJobs, double width, double height) {
    // Asked before the device, so a hook draws without a GL context on this thread.
    if (const auto& draw = PadSetStills::hooks().draw) return draw(withJobs, width, height);
    const std::shared_ptr<ModelDevice> device = stillsDevice();
    if (!device) return std::nullopt;
    // Kept for the run beside the thread's context (never let go, as the context is not); one that
    // could not be made (its kit failed) is asked for again at the next picture.
    static auto* renderer = new std::shared_ptr<ControllerRenderer>();
    if (!*renderer && (*renderer = ControllerRenderer::create(device)))
        (*renderer)->sceneBreak = [] { glFinish(); };  // the room's frames (on this display) go between
    if (!*renderer) return std::nullopt;
    return padSetPicture(**renderer, width, height, withJobs);
}

}  // namespace

PadSetStills::Hooks& PadSetStills::hooks() {
    static Hooks hooks;
    return hooks;
}

PadSetStills::PadSetStills() = default;
PadSetStills::~PadSetStills() = default;

// A part without a job still writes "-", which keeps the places apart: a job on the second of
// three parts ends the key with "-,{…},-", on the first with "{…},-,-".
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
    // The insert stands last because it marks the key as queued: done before the other tests, it
    // could leave a key marked with no render to clear it.
    if (givenUp(k) || !ModelDevice::shared() || !m_queued.insert(k).second) return nullptr;
    std::weak_ptr<PadSetStills> weak = weak_from_this();
    stillsQueue().async([weak, profile, k] {
        if (weak.expired()) return;  // the gallery has gone: nothing to draw for
        std::optional<gl::Image> picture = drawOnQueue(profile, kWidth, kHeight);
        // The cache is locked only here, on the main thread, so the stills' thread never holds the
        // last reference to it.
        MainQueue::shared().post([weak, k, picture = std::move(picture)]() mutable {
            if (const std::shared_ptr<PadSetStills> stills = weak.lock())
                stills->arrived(k, std::move(picture));
        });
    });
    return nullptr;
}

// Unmarking the key first lets a failed picture be queued again: the first failure counts 1, below
// `kAttempts`, and the second reaches 2 and ends the asking.
void PadSetStills::arrived(const std::string& k, std::optional<gl::Image> picture) {
    m_queued.erase(k);
    if (!picture || picture->rgba.empty()) {
        ++m_failed[k];
        return;
    }
    m_failed.erase(k);
    m_drawn[k] = std::make_shared<const gl::Image>(std::move(*picture));
}

// Stays true between a first failure and the retry, as `m_queued` is not consulted.
bool PadSetStills::waiting(const ControllerProfile& profile) const {
    const std::string k = key(profile);
    return !m_drawn.count(k) && !givenUp(k) && ModelDevice::shared() != nullptr;
}

std::optional<gl::Image> PadSetStills::drawNow(const ControllerProfile& withJobs, double width,
                                               double height) {
    std::optional<gl::Image> picture;
    // Capturing by reference holds because `sync` returns only when the block is done with; called
    // on the stills' thread it would wait for itself.
    stillsQueue().sync([&] { picture = drawOnQueue(withJobs, width, height); });
    return picture;
}

void installPadSetShareStill() {
    Sharing::hooks().still = [](const ControllerProfile& withJobs) -> std::optional<gl::Image> {
        if (!ModelDevice::shared()) return std::nullopt;
        return PadSetStills::drawNow(withJobs, Sharing::kStillWidth, Sharing::kStillHeight);
    };
}

}  // namespace tessaron
