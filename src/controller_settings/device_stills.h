// The device gallery's pictures: one still of each device, drawn by a device renderer of the gallery's
// own in the window's GL context, one device per turn of the main queue, and kept with the device value
// and the studio it was drawn for, so that a card shows its last picture until a new one is ready. Main
// thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "devices/mini_device.h"
#include "devices/render/device_look.h"
#include "devices/render/device_pictures.h"
#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;
class DeviceGeometry;
class DeviceRenderer;
class ModelDevice;
namespace gl {
struct Image;
}

class DeviceStills : public std::enable_shared_from_this<DeviceStills> {
public:
    // The last picture of a device, with what it was drawn for.
    struct Drawn {
        MiniDevice device;
        DeviceStudio studio;
        std::shared_ptr<const gl::Image> image;
    };

    DeviceStills();
    ~DeviceStills();
    DeviceStills(const DeviceStills&) = delete;
    DeviceStills& operator=(const DeviceStills&) = delete;

    // The picture to show now for `device` in `studio`: the one drawn for this very device value and
    // studio; otherwise a render is queued (once, on a later turn of the main queue, and only while this
    // cache and the model live) and the older picture, if any, shows until it is done. None before the first
    // picture. Main thread; make the cache with std::make_shared so that its queued renders can tell it has
    // gone.
    std::shared_ptr<const gl::Image> still(const MiniDevice& device, AppModel& model,
                                           const DeviceStudio& studio);
    // Draws `device` now and keeps its picture: the renderer (made on the first render in the window's
    // GL context, Reduce Motion on) in `studio`, the device's look with the model's stage shape, turned
    // −22°, a still at 4 pixels a point halved for smooth edges. Without a renderer or a still, nothing
    // is kept and nothing is reported. Blocks until the GPU is done. Main thread.
    void render(const MiniDevice& device, const AppModel& model, const DeviceStudio& studio);
    // The readout screen of a still: the device's face on a black plate of the geometry's readout size,
    // 14 points in, on dark in `finish`, at 3 pixels a point. Main thread.
    static std::optional<DevicePicture> readoutPicture(const DeviceGeometry& geometry,
                                                       const MiniDevice& device, const AppModel& model,
                                                       const Theme& finish);
    // Sets `renderer` to draw `device` as a still: the readout from `readoutPicture` in the device's
    // own finish, and a look made from the device, not playing, its key unlit, the readout stamped with the
    // device's id and face. The readout reads `model`, which must outlive the renderer's next frames.
    static void dressForStill(DeviceRenderer& renderer, const MiniDevice& device, const AppModel& model);

    const std::map<Uuid, Drawn>& drawn() const { return m_drawn; }
    bool isQueued(const Uuid& id) const { return m_queued.count(id) != 0; }
    DeviceRenderer* renderer() const { return m_renderer.get(); }

    // The still's size: points and pixels a point (the gallery's is 300 × 260 at 4); tests draw less.
    double stillWidth = 300;
    double stillHeight = 260;
    double stillScale = 4;
    static constexpr float kYaw = -22;  // degrees

private:
    std::unique_ptr<DeviceRenderer> m_renderer;
    std::map<Uuid, Drawn> m_drawn;
    std::set<Uuid> m_queued;
};

}  // namespace tessaron
