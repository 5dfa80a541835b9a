// The room side of a device view: its renderer made and drawn on the room thread, in a GL context
// sharing the window's objects, so that the window never waits while llvmpipe compiles the device's
// pipeline variants or draws its frames. The view (main thread) queues one frame at a time with what
// changed since the last (edits run on the renderer before it draws); the room thread draws it, copies
// it into one of three pictures (textures the window's context shares) and fences it; the view takes
// the frame once its fence has passed, without waiting, and shows its picture until the next.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devices/render/device_renderer.h"

namespace tessaron {

class ModelDevice;
namespace gl {
class Fence;
}

// Where the device views draw. `run` queues a task on the room thread with its context current, handing
// it the device of that context; false (the task dropped) when there is no room thread. Unset: the
// views draw on the window's thread.
struct DeviceRoomThread {
    std::function<bool(std::function<void(const std::shared_ptr<ModelDevice>&)>)> run;
};
DeviceRoomThread& deviceRoomThread();

// What the view's renderer was as its last frame ended: what the pointer's hit tests and grabs read.
struct DeviceSeen {
    float yaw = 0;
    DeviceGeometry geometry{MiniLayout::portrait, StageShape::window};
    std::optional<DeviceRenderer::CardCamera> cardCamera;
    bool paused = false;
    int preferredFps = 30;

    static DeviceSeen of(const DeviceRenderer& renderer);
};

class DeviceRoom {
public:
    using Edit = std::function<void(DeviceRenderer&)>;

    // One frame to queue.
    struct Frame {
        std::vector<Edit> edits;  // run on the renderer in order, the first frame's after it is made
        bool draw = false;        // draws a frame after the edits (else only the edits)
        double width = 0, height = 0, scale = 1;
        bool visible = true;
        std::shared_ptr<gl::Fence> ready;  // the window's work the frame reads (the live picture)
    };
    // A frame drawn, as the view takes it.
    struct Done {
        DeviceSeen seen;
        unsigned texture = 0;  // the picture, first row at the bottom; 0 when none was drawn
        std::string failure;   // why there is no renderer, once making it failed
    };

    DeviceRoom();
    // Lets the renderer and the pictures go on the room thread.
    ~DeviceRoom();
    DeviceRoom(const DeviceRoom&) = delete;
    DeviceRoom& operator=(const DeviceRoom&) = delete;

    // Queues `frame` unless one is on its way (busy()); false when it was not queued. Main thread.
    bool queue(Frame frame);
    // Whether a frame was queued and not taken yet.
    bool busy() const { return m_busy; }
    // The frame queued last, once drawn and its picture finished on the GPU; none while it is not (never
    // waiting). Main thread.
    std::optional<Done> take();

private:
    struct Inner;
    std::shared_ptr<Inner> m_inner;
    bool m_busy = false;
};

}  // namespace tessaron
