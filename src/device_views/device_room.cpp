/*
 * Makes a device renderer on the room thread and passes frames between it and the main thread. A
 * queued frame carries its edits over; the room applies them, draws if asked, copies the result
 * into the shared picture and leaves a snapshot of the renderer's state in the handover, which the
 * main thread later takes. The renderer is touched only by jobs on the room thread, and the
 * handover's fields only under its lock.
 */
#include "device_views/device_room.h"

#include <utility>

#include "devices/render/device_kit.h"
#include "models3d/model_device.h"
#include "models3d/room_thread.h"
#include "platform/core/main_queue.h"
#include "platform/gl/blit.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/render_target.h"

namespace tessaron {

DeviceSeen DeviceSeen::of(const DeviceRenderer& renderer) {
    return {.yaw = renderer.yaw,
            .geometry = renderer.geometry,
            .cardCamera = renderer.cardCamera,
            .paused = renderer.paused,
            .preferredFps = renderer.preferredFps};
}

// The room thread's side: the renderer, or why there is none.
struct DeviceRoom::Side {
    std::unique_ptr<DeviceRenderer> renderer;
    std::string failure;
};

// What a frame hands back to the view, and whether the frame queued last waits for the room.
struct DeviceRoom::Handover {
    std::mutex lock;
    std::optional<Done> done;      // guarded by lock
    std::uint64_t doneNumber = 0;  // the frame `done` is, counted from 1 as queued; guarded by lock
    bool waiting = false;          // guarded by lock
};

std::shared_ptr<ModelDevice> DeviceRoom::roomDevice() {
    RoomThread* room = RoomThread::current();
    return room ? room->device() : nullptr;
}

void DeviceRoom::prewarm(const std::shared_ptr<RoomThread>& room) {
    if (!room) return;
    room->post([room = room.get()] {
        std::shared_ptr<ModelDevice> device = room->device();
        if (!device) return;
        std::shared_ptr<const DeviceKit> kit = DeviceKit::shared(device, nullptr);
        if (!kit) return;
        room->keep(std::const_pointer_cast<DeviceKit>(kit));
        DeviceRenderer::prewarm(device);
    });
}

DeviceRoom::DeviceRoom(std::shared_ptr<RoomThread> room)
    : m_handover(std::make_shared<Handover>()),
      m_picture(std::make_shared<RoomPicture>()),
      m_screen(std::make_unique<RoomScreen>()) {
    m_side = std::make_unique<RoomObject<Side>>(std::move(room), [] {
        auto side = std::make_shared<Side>();
        // Gives a device only on the room thread, so this has to run inside the job and not in the
        // constructor's own thread.
        if (const std::shared_ptr<ModelDevice> device = roomDevice()) {
            DeviceRenderer::Setup setup = DeviceRenderer::create(device);
            side->renderer = std::move(setup.renderer);
            side->failure = std::move(setup.failure);
            // Full frames in scenes, as on the stills' thread, whose stills share the room's display:
            // they go between; and timed, for the rule that keeps a slow device from floating.
            if (side->renderer) side->renderer->sceneBreak = [] { glFinish(); };
        } else {
            side->failure = "no OpenGL context";
        }
        return side;
    });
}

// Defaulted here, where the types behind the unique_ptr members are complete; the header only
// declares them.
DeviceRoom::~DeviceRoom() = default;

bool DeviceRoom::queue(Frame frame) {
    if (busy() || !m_side || !*m_side) return false;
    {
        const std::lock_guard<std::mutex> hold(m_handover->lock);
        // Set before the job is posted: set afterwards, it could overwrite the room's clearing of
        // it, and busy() would stay true.
        m_handover->waiting = true;
    }
    m_untaken = true;
    auto shared = std::make_shared<Frame>(std::move(frame));
    // The job holds the handover and picture by shared_ptr and never `this`, so it can still
    // finish after the DeviceRoom is gone.
    m_side->post([frame = std::move(shared), number = ++m_queued, handover = m_handover,
                  picture = m_picture](Side& side) {
        {
            const std::lock_guard<std::mutex> hold(handover->lock);
            // Cleared as the frame begins, not as it ends, so one frame can wait while another is
            // drawn.
            handover->waiting = false;
        }
        Done done;
        done.failure = side.failure;
        if (DeviceRenderer* r = side.renderer.get()) {
            // Edits run even when nothing is drawn or the size is zero, so no change is lost.
            for (const Edit& edit : frame->edits) edit(*r);
            if (frame->draw && frame->width > 0 && frame->height > 0 &&
                r->draw(nullptr, frame->width, frame->height, frame->scale, frame->visible)) {
                if (gl::MultisampleTarget* shown = r->shownTarget()) {
                    shown->resolve();
                    const gl::RenderTarget& from = shown->resolved();
                    picture->draw(from.width(), from.height(),
                                  [&](const gl::Framebuffer& into) { gl::blit(from.framebuffer(), into); });
                }
            }
            done.seen = DeviceSeen::of(*r);
        }
        {
            const std::lock_guard<std::mutex> hold(handover->lock);
            // Replaces a result not yet taken; the edits of the skipped frame already live on in
            // the renderer.
            handover->done = std::move(done);
            handover->doneNumber = number;
        }
        // Posted after the handover is filled, so the woken loop finds the result there.
        MainQueue::shared().post([] {});  // wakes the window's loop
    });
    return true;
}

bool DeviceRoom::busy() const {
    const std::lock_guard<std::mutex> hold(m_handover->lock);
    return m_handover->waiting;
}

std::optional<DeviceRoom::Done> DeviceRoom::take() {
    std::optional<Done> done;
    {
        const std::lock_guard<std::mutex> hold(m_handover->lock);
        if (!m_handover->done) return std::nullopt;
        done = std::move(m_handover->done);
        // A moved-from optional still counts as holding a value, so without the reset the next
        // take() would return an emptied frame.
        m_handover->done.reset();
        // With frames 1 and 2 queued, taking 1 leaves this true, as 1 is not 2; taking 2 clears
        // it.
        if (m_handover->doneNumber == m_queued) m_untaken = false;
    }
    if (const std::optional<RoomPicture::Shown> shown = m_screen->show(*m_picture))
        done->texture = shown->texture->id();
    return done;
}

}  // namespace tessaron
