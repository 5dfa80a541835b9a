// A still is several hundred milliseconds of GPU work on a software rasteriser (seconds the first time,
// while llvmpipe compiles the device shader), so the stills are drawn on the stills' thread, one device
// after another, and the gallery first shows empty pictures that fill in one by one. The readout is drawn
// on the main thread when the still is asked for, as it reads the model. The queued renders hold the cache
// weakly: a gallery that has gone draws nothing more.
#include "controller_settings/device_stills.h"

#include <string>
#include <utility>

#include "app/app_model.h"
#include "controller_settings/stills_thread.h"
#include "devices/render/device_geometry.h"
#include "devices/render/device_renderer.h"
#include "mini/readout_picture.h"
#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"

namespace tessaron {

namespace {

// What the stills' thread draws a device's still from.
struct DeviceStillJob {
    DeviceStudio studio;
    DeviceLook look;
    std::optional<DevicePicture> readout;
    double width = 0;
    double height = 0;
    double scale = 0;
};

// The still of `job` by the renderer the stills' thread keeps for the run (Reduce Motion on); none
// without one or without a still. Stills' thread.
std::optional<gl::Image> drawDeviceStill(const DeviceStillJob& job) {
    if (const auto& draw = DeviceStills::hooks().draw) return draw(job.look, job.studio);
    const std::shared_ptr<ModelDevice> gpu = stillsDevice();
    if (!gpu) return std::nullopt;
    // Never let go, as the thread's context is not; one that could not be made is asked for again.
    static auto* renderer = new std::unique_ptr<DeviceRenderer>();
    if (!*renderer) {
        DeviceRenderer::Setup setup = DeviceRenderer::create(gpu);
        if (!setup.renderer) return std::nullopt;  // create() has logged why
        *renderer = std::move(setup.renderer);
        (*renderer)->reduceMotion = true;
        (*renderer)->sceneBreak = [] { glFinish(); };  // the room's frames (on this display) go between
    }
    DeviceRenderer& r = **renderer;
    r.setStudio(job.studio);
    r.readout = [picture = job.readout](const DeviceGeometry&) { return picture; };
    r.apply(job.look);
    r.yaw = DeviceStills::kYaw;
    std::optional<gl::Image> shot = r.still(job.width, job.height, job.scale);
    r.readout = [](const DeviceGeometry&) { return std::optional<DevicePicture>(); };
    if (!shot || shot->rgba.empty()) return std::nullopt;
    gl::Image half = gl::halfSizeImage(*shot);
    if (half.rgba.empty()) return std::nullopt;
    return half;
}

}  // namespace

DeviceStills::Hooks& DeviceStills::hooks() {
    static Hooks hooks;
    return hooks;
}

DeviceStills::DeviceStills() = default;
DeviceStills::~DeviceStills() = default;

std::shared_ptr<const gl::Image> DeviceStills::still(const MiniDevice& device, AppModel& model,
                                                     const DeviceStudio& studio) {
    const auto found = m_drawn.find(device.id);
    if (found != m_drawn.end() && found->second.device == device && found->second.studio == studio)
        return found->second.image;
    std::shared_ptr<const gl::Image> shown = found != m_drawn.end() ? found->second.image : nullptr;
    const auto failed = m_failed.find(device.id);
    if (failed != m_failed.end() && failed->second.drawn.device == device &&
        failed->second.drawn.studio == studio && failed->second.attempts >= kAttempts)
        return shown;
    if (!ModelDevice::shared() || !m_queued.insert(device.id).second) return shown;

    DeviceLook look = stillLook(device, model.stageShape.get());
    std::optional<DevicePicture> readout =
        readoutPicture(DeviceGeometry(look.layout, look.stageShape), device, model, look.finish);
    DeviceStillJob job{.studio = studio,
                       .look = std::move(look),
                       .readout = std::move(readout),
                       .width = stillWidth,
                       .height = stillHeight,
                       .scale = stillScale};
    std::weak_ptr<DeviceStills> weak = weak_from_this();
    stillsQueue().async([weak, device, job = std::move(job)] {
        if (weak.expired()) return;  // the gallery has gone: nothing to draw for
        std::optional<gl::Image> image = drawDeviceStill(job);
        MainQueue::shared().post([weak, device, studio = job.studio, image = std::move(image)]() mutable {
            if (const std::shared_ptr<DeviceStills> stills = weak.lock())
                stills->arrived(device, studio, std::move(image));
        });
    });
    return shown;
}

void DeviceStills::arrived(const MiniDevice& device, const DeviceStudio& studio,
                           std::optional<gl::Image> image) {
    m_queued.erase(device.id);
    if (!image) {
        Failed& failed = m_failed[device.id];
        const bool same = failed.drawn.device == device && failed.drawn.studio == studio;
        failed = Failed{Drawn{device, studio, nullptr}, same ? failed.attempts + 1 : 1};
        return;
    }
    m_failed.erase(device.id);
    m_drawn[device.id] = Drawn{device, studio, std::make_shared<const gl::Image>(std::move(*image))};
}

bool DeviceStills::waiting(const MiniDevice& device, const DeviceStudio& studio) const {
    const auto found = m_drawn.find(device.id);
    if (found != m_drawn.end() && found->second.device == device && found->second.studio == studio)
        return false;
    const auto failed = m_failed.find(device.id);
    if (failed != m_failed.end() && failed->second.drawn.device == device &&
        failed->second.drawn.studio == studio && failed->second.attempts >= kAttempts)
        return false;
    return ModelDevice::shared() != nullptr;
}

DeviceLook DeviceStills::stillLook(const MiniDevice& device, StageShape stageShape) {
    DeviceLook look;
    look.layout = device.layout;
    look.stageShape = stageShape;
    look.finish = device.theme();
    look.playing = false;
    look.key = device.key;
    look.keyLit = false;
    look.readoutStamp = device.id.text() + " " + std::string(enumName(device.face));
    return look;
}

void DeviceStills::dressForStill(DeviceRenderer& renderer, const MiniDevice& device, const AppModel& model) {
    const Theme finish = device.theme();
    renderer.readout = [device, &model, finish](const DeviceGeometry& geometry) {
        return readoutPicture(geometry, device, model, finish);
    };
    renderer.apply(stillLook(device, model.stageShape.get()));
}

std::optional<DevicePicture> DeviceStills::readoutPicture(const DeviceGeometry& geometry,
                                                          const MiniDevice& device, const AppModel& model,
                                                          const Theme& finish) {
    ReadoutPictureSpec spec;
    spec.width = geometry.readoutSize.width;
    spec.height = geometry.readoutSize.height;
    spec.scale = 3;
    spec.k = 1;
    spec.fill = geometry.readoutFills;
    spec.face = device.face;
    spec.insetX = 10 + 4;
    spec.insetY = 10 + 4;
    spec.theme = finish.onDark();
    spec.id = "##gallery still readout";
    std::optional<gl::Image> image = readoutImage(model, spec);
    if (!image) return std::nullopt;
    return DevicePicture{image->width, image->height, std::move(image->rgba)};
}

}  // namespace tessaron
