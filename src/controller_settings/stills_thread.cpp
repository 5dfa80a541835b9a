#include "controller_settings/stills_thread.h"

#include "device_views/device_room.h"
#include "devices/render/device_kit.h"
#include "devices/render/device_renderer.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "platform/core/serial_queue.h"
#include "platform/gl/offscreen_context.h"

namespace tessaron {

SerialQueue& stillsQueue() {
    static SerialQueue queue("tessaron.stills");
    return queue;
}

std::shared_ptr<ModelDevice> stillsDevice() {
    // Never let go: the context would have to go on this thread, which is stopped only at exit.
    struct Drawing {
        std::unique_ptr<gl::OffscreenContext> context;
        std::shared_ptr<ModelDevice> device;
    };
    static Drawing* drawing = [] {
        auto* made = new Drawing();
        made->context = gl::OffscreenContext::create();
        if (made->context) made->device = ModelDevice::make();
        return made;
    }();
    return drawing->device;
}

void prewarmDeviceViews() {
    static bool asked = false;  // once a run: the shader cache keeps what it made
    if (asked || !ModelDevice::shared()) return;
    asked = true;
    stillsQueue().async([] {
        const std::shared_ptr<ModelDevice> device = stillsDevice();
        if (!device) return;
        // The kit is kept for the run, as the thread's context is: the stills and card pictures drawn
        // later find its programs, and the variants the driver compiled for them, made. Else the last
        // renderer to let it go takes them along, and the next still compiles them again.
        static auto* kept = new std::shared_ptr<const DeviceKit>();
        *kept = DeviceKit::shared(device, nullptr);
        DeviceRenderer::prewarm(device);
    });
    // The views draw on the room thread, in a context of its own: its kit and variants are made there.
    DeviceRoom::prewarm(RoomThread::shared());
}

void endStillsThread() { stillsQueue().stop(); }

}  // namespace tessaron
