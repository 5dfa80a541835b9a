#include "device_views/device_room.h"

#include <array>
#include <utility>

#include "models3d/model_device.h"
#include "platform/gl/fence.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/render_target.h"

namespace tessaron {

DeviceRoomThread& deviceRoomThread() {
    static DeviceRoomThread thread;
    return thread;
}

DeviceSeen DeviceSeen::of(const DeviceRenderer& renderer) {
    return {.yaw = renderer.yaw,
            .geometry = renderer.geometry,
            .cardCamera = renderer.cardCamera,
            .paused = renderer.paused,
            .preferredFps = renderer.preferredFps};
}

struct DeviceRoom::Inner {
    // The room thread's alone.
    bool tried = false;
    std::unique_ptr<DeviceRenderer> renderer;
    std::string failure;
    std::array<std::unique_ptr<gl::RenderTarget>, 3> pictures;  // drawn in turn
    std::size_t next = 0;

    // Handed over to the main thread.
    std::mutex lock;
    std::optional<Done> done;          // guarded by lock
    std::unique_ptr<gl::Fence> fence;  // guarded by lock: passed once done's picture is finished

    // Draws `frame` and hands it over. Room thread, its context current.
    void draw(Frame& frame, const std::shared_ptr<ModelDevice>& device);
    // Lets the GL objects go. Room thread, its context current.
    void release();
};

void DeviceRoom::Inner::draw(Frame& frame, const std::shared_ptr<ModelDevice>& device) {
    if (!tried) {
        tried = true;
        if (device) {
            DeviceRenderer::Setup setup = DeviceRenderer::create(device);
            renderer = std::move(setup.renderer);
            failure = std::move(setup.failure);
        } else {
            failure = "no OpenGL context";
        }
    }
    Done done;
    done.failure = failure;
    if (renderer) {
        DeviceRenderer& r = *renderer;
        // What the window drew for this frame (the live picture) is finished before it is read.
        if (frame.ready) frame.ready->wait(5);
        for (const Edit& edit : frame.edits) edit(r);
        if (frame.draw && frame.width > 0 && frame.height > 0 &&
            r.draw(nullptr, frame.width, frame.height, frame.scale, frame.visible)) {
            if (gl::MultisampleTarget* shown = r.shownTarget()) {
                shown->resolve();
                const gl::RenderTarget& from = shown->resolved();
                std::unique_ptr<gl::RenderTarget>& to = pictures[next];
                if (!to || to->width() != from.width() || to->height() != from.height())
                    to = gl::RenderTarget::make(from.width(), from.height());
                if (to) {
                    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer().id());
                    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->framebuffer().id());
                    glBlitFramebuffer(0, 0, from.width(), from.height(), 0, 0, to->width(), to->height(),
                                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
                    glBindFramebuffer(GL_FRAMEBUFFER, 0);
                    done.texture = to->texture().id();
                    next = (next + 1) % pictures.size();
                }
            }
        }
        done.seen = DeviceSeen::of(r);
    }
    auto fenced = std::make_unique<gl::Fence>(gl::Fence::insert());
    const std::lock_guard<std::mutex> hold(lock);
    this->done = std::move(done);
    fence = std::move(fenced);
}

void DeviceRoom::Inner::release() {
    renderer.reset();
    for (std::unique_ptr<gl::RenderTarget>& picture : pictures) picture.reset();
    const std::lock_guard<std::mutex> hold(lock);
    fence.reset();
    done.reset();
}

DeviceRoom::DeviceRoom() : m_inner(std::make_shared<Inner>()) {}

DeviceRoom::~DeviceRoom() {
    const std::shared_ptr<Inner> inner = std::move(m_inner);
    const DeviceRoomThread& thread = deviceRoomThread();
    if (thread.run && thread.run([inner](const std::shared_ptr<ModelDevice>&) { inner->release(); })) return;
    // No room thread any more: its context went with it, and what was made there with the context.
    (void)inner->renderer.release();
    for (std::unique_ptr<gl::RenderTarget>& picture : inner->pictures) (void)picture.release();
    const std::lock_guard<std::mutex> hold(inner->lock);
    (void)inner->fence.release();
}

bool DeviceRoom::queue(Frame frame) {
    if (m_busy) return false;
    const DeviceRoomThread& thread = deviceRoomThread();
    if (!thread.run) return false;
    auto task = [inner = m_inner, frame = std::make_shared<Frame>(std::move(frame))](
                    const std::shared_ptr<ModelDevice>& device) { inner->draw(*frame, device); };
    if (!thread.run(std::move(task))) return false;
    m_busy = true;
    return true;
}

std::optional<DeviceRoom::Done> DeviceRoom::take() {
    if (!m_busy) return std::nullopt;
    std::unique_ptr<gl::Fence> fence;
    std::optional<Done> done;
    {
        const std::lock_guard<std::mutex> hold(m_inner->lock);
        if (!m_inner->done || (m_inner->fence && !m_inner->fence->signalled())) return std::nullopt;
        done = std::move(m_inner->done);
        m_inner->done.reset();
        fence = std::move(m_inner->fence);
    }
    m_busy = false;
    return done;
}

}  // namespace tessaron
