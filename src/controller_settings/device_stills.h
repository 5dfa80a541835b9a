// The device gallery's pictures: one still of each device, drawn on the stills' thread (stills_thread.h)
// by a device renderer kept there for the run, and kept with the device value and the studio it was drawn
// for, so that a card shows its last picture until a new one is ready. Main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "devices/mini_device.h"
#include "devices/render/device_look.h"
#include "devices/render/device_pictures.h"
#include "platform/core/uuid.h"
#include "platform/gl/framebuffer.h"

namespace tessaron {

class AppModel;
class DeviceGeometry;
class DeviceRenderer;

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
    // studio; otherwise, when the application draws with GL (ModelDevice::shared()), a render is queued
    // (once; drawn only while this cache lives) and the older picture, if any, shows until it is done.
    // None before the
    // first picture. A device value and studio whose still failed are queued once more at the next
    // asking (the next drawing of the gallery), and after a second failure not again. The render draws the
    // device's look (stillLook, the model's stage shape) in `studio`, its readout drawn now from `model`,
    // turned −22°, a still at stillScale pixels a point halved for smooth edges, Reduce Motion on. Main
    // thread, inside a kit frame; make the cache with std::make_shared so that its queued renders can tell it
    // has gone.
    std::shared_ptr<const gl::Image> still(const MiniDevice& device, AppModel& model,
                                           const DeviceStudio& studio);
    // The readout screen of a still: the device's face on a black plate of the geometry's readout size,
    // 14 points in, on dark in `finish`, at 3 pixels a point. Main thread.
    static std::optional<DevicePicture> readoutPicture(const DeviceGeometry& geometry,
                                                       const MiniDevice& device, const AppModel& model,
                                                       const Theme& finish);
    // The look of `device` as a still: in the device's own finish, not playing, its key unlit, the
    // readout stamped with the device's id and face. Any thread.
    static DeviceLook stillLook(const MiniDevice& device, StageShape stageShape);
    // Sets `renderer` to draw `device` as a still: the readout from `readoutPicture` in the device's
    // own finish, and stillLook with the model's stage shape. The readout reads `model`, which must
    // outlive the renderer's next frames.
    static void dressForStill(DeviceRenderer& renderer, const MiniDevice& device, const AppModel& model);

    // A seam for tests: when set, what draws a still on the stills' thread instead of its renderer.
    struct Hooks {
        std::function<std::optional<gl::Image>(const DeviceLook& look, const DeviceStudio& studio)> draw;
    };
    static Hooks& hooks();

    const std::map<Uuid, Drawn>& drawn() const { return m_drawn; }
    bool isQueued(const Uuid& id) const { return m_queued.count(id) != 0; }
    // Whether a picture of `device` in `studio` is on its way: none drawn for it, and its render not given
    // up on (after kAttempts failures), with GL to draw it.
    bool waiting(const MiniDevice& device, const DeviceStudio& studio) const;
    static constexpr int kAttempts = 2;  // renders of a picture before it is given up on

    // The still's size: points and pixels a point (the gallery's is 300 × 260 at 4); tests draw less.
    double stillWidth = 300;
    double stillHeight = 260;
    double stillScale = 4;
    static constexpr float kYaw = -22;  // degrees

private:
    void arrived(const MiniDevice& device, const DeviceStudio& studio, std::optional<gl::Image> image);

    std::map<Uuid, Drawn> m_drawn;
    // What could not be drawn, without a picture, and how many renders of it failed.
    struct Failed {
        Drawn drawn;
        int attempts = 0;
    };
    std::map<Uuid, Failed> m_failed;
    std::set<Uuid> m_queued;
};

}  // namespace tessaron
