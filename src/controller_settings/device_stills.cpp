// A still is several hundred milliseconds of GPU work on a software rasteriser, so the cache draws one
// device per turn of the main queue and the gallery first shows empty pictures that fill in one by one.
// The queued renders hold the cache weakly: a gallery that has gone draws nothing more.
#include "controller_settings/device_stills.h"

#include <string>

#include "app/app_model.h"
#include "devices/render/device_geometry.h"
#include "devices/render/device_renderer.h"
#include "mini/readout_picture.h"
#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

DeviceStills::DeviceStills() = default;
DeviceStills::~DeviceStills() = default;

std::shared_ptr<const gl::Image> DeviceStills::still(const MiniDevice& device, AppModel& model,
                                                     const DeviceStudio& studio) {
    const auto found = m_drawn.find(device.id);
    if (found != m_drawn.end() && found->second.device == device && found->second.studio == studio)
        return found->second.image;
    if (m_queued.insert(device.id).second) {
        std::weak_ptr<DeviceStills> weak = weak_from_this();
        MainQueue::shared().post([weak, device, from = model.weak(), studio] {
            const std::shared_ptr<DeviceStills> stills = weak.lock();
            const AppModel* now = from.lock();
            if (stills && now) stills->render(device, *now, studio);
        });
    }
    return found != m_drawn.end() ? found->second.image : nullptr;
}

void DeviceStills::render(const MiniDevice& device, const AppModel& model, const DeviceStudio& studio) {
    m_queued.erase(device.id);
    if (!m_renderer) {
        const std::shared_ptr<ModelDevice> gpu = ModelDevice::shared();
        if (!gpu) return;
        DeviceRenderer::Setup setup = DeviceRenderer::create(gpu);
        if (!setup.renderer) return;  // create() has logged why
        m_renderer = std::move(setup.renderer);
        m_renderer->reduceMotion = true;
    }
    DeviceRenderer& r = *m_renderer;
    r.setStudio(studio);
    dressForStill(r, device, model);
    r.yaw = kYaw;
    std::optional<gl::Image> shot = r.still(stillWidth, stillHeight, stillScale);
    // The readout is asked for only while rendering: the model it reads may not outlive the gallery.
    r.readout = [](const DeviceGeometry&) { return std::optional<DevicePicture>(); };
    if (!shot || shot->rgba.empty()) return;
    gl::Image half = gl::halfSizeImage(*shot);
    if (half.rgba.empty()) return;
    m_drawn[device.id] = Drawn{device, studio, std::make_shared<const gl::Image>(std::move(half))};
}

void DeviceStills::dressForStill(DeviceRenderer& renderer, const MiniDevice& device, const AppModel& model) {
    const Theme finish = device.theme();
    renderer.readout = [device, &model, finish](const DeviceGeometry& geometry) {
        return readoutPicture(geometry, device, model, finish);
    };
    DeviceLook look;
    look.layout = device.layout;
    look.stageShape = model.stageShape.get();
    look.finish = finish;
    look.playing = false;
    look.key = device.key;
    look.keyLit = false;
    look.readoutStamp = device.id.text() + " " + std::string(enumName(device.face));
    renderer.apply(look);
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
