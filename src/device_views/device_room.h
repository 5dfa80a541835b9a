// The room side of a device view: its renderer made and drawn on the room thread (room_thread.h), in a
// GL context of the room's own, so that the window never waits while a software driver compiles the
// device's pipeline variants or draws its frames. The view (main thread) queues a frame with what
// changed since the last (edits run on the renderer before it draws), one while the room draws the one
// before; the room draws it into the view's RoomPicture; the view takes the newest frame finished,
// without waiting, and shows its picture until the next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/render/device_renderer.h"

namespace tessaron {

class ModelDevice;
class RoomPicture;
class RoomScreen;
class RoomThread;
template <class T>
class RoomObject;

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
    };
    // A frame drawn, as the view takes it.
    struct Done {
        DeviceSeen seen;
        unsigned texture = 0;  // the newest picture, first row at the bottom; 0 before the first
        std::string failure;   // why there is no renderer, once making it failed
    };

    // Makes the renderer on `room`, on the room's own device.
    explicit DeviceRoom(std::shared_ptr<RoomThread> room);
    // Lets the renderer go on the room thread.
    ~DeviceRoom();
    DeviceRoom(const DeviceRoom&) = delete;
    DeviceRoom& operator=(const DeviceRoom&) = delete;

    // Queues `frame` unless the one queued before waits for the room to begin it (busy()): the room
    // begins a frame queued while it draws the one before as soon as that one is done. False when it
    // was not queued. Main thread.
    bool queue(Frame frame);
    // Whether the frame queued last waits for the room to begin it.
    bool busy() const;
    // Whether the frame queued last is not taken yet (waiting, drawing, or drawn).
    bool untaken() const { return m_untaken; }
    // The newest frame drawn and not taken yet, its picture finished; none while there is none (never
    // waiting). Main thread.
    std::optional<Done> take();
    // The pictures the room draws, for a job of the room's own that reads the newest (the card's
    // composer).
    const std::shared_ptr<RoomPicture>& picture() const { return m_picture; }

    // The device of the room thread's context (RoomThread::device); null on any other thread.
    static std::shared_ptr<ModelDevice> roomDevice();
    // Makes the room's device kit (textures, programs) on `room` ahead of the first view, and draws a
    // device once there so that a software driver compiles its variants in the room's context: made when
    // a view first opens, they would hold back its first picture by seconds. The kit is kept on the room
    // until it ends. Any thread.
    static void prewarm(const std::shared_ptr<RoomThread>& room);

private:
    struct Side;
    struct Handover;
    std::unique_ptr<RoomObject<Side>> m_side;
    std::shared_ptr<Handover> m_handover;
    std::shared_ptr<RoomPicture> m_picture;
    std::unique_ptr<RoomScreen> m_screen;  // where the window shows the picture
    std::uint64_t m_queued = 0;            // frames queued
    bool m_untaken = false;
};

}  // namespace tessaron
