#include "models3d/room_thread.h"

#include <future>
#include <utility>

#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/shared_context.h"

namespace tessaron {

namespace {

std::mutex& sharedRoomLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<RoomThread>& sharedRoom() {
    static std::shared_ptr<RoomThread> room;
    return room;
}

// How long the room waits for the window to let go of a picture it showed: the window's commands
// before the fence are one frame's, so this is only reached when the window has stopped drawing.
constexpr double kReleaseWait = 1.0;
// How long the room waits for a picture it drew to be finished.
constexpr double kFinishWait = 10.0;

}  // namespace

RoomThread::RoomThread(std::shared_ptr<gl::SharedContext> context) : m_context(std::move(context)) {}

std::shared_ptr<RoomThread> RoomThread::start(std::shared_ptr<gl::SharedContext> context) {
    if (!context) return nullptr;
    std::shared_ptr<RoomThread> room(new RoomThread(std::move(context)));
    bool current = false;
    room->m_queue.sync([&] { current = room->m_context->makeCurrent(); });
    if (!current) {
        room->end();
        return nullptr;
    }
    return room;
}

RoomThread::~RoomThread() { end(); }

std::shared_ptr<RoomThread> RoomThread::shared() {
    const std::lock_guard lock(sharedRoomLock());
    return sharedRoom();
}

void RoomThread::setShared(std::shared_ptr<RoomThread> room) {
    std::shared_ptr<RoomThread> previous;  // let go of after the lock
    const std::lock_guard lock(sharedRoomLock());
    previous = std::exchange(sharedRoom(), std::move(room));
}

void RoomThread::post(std::function<void()> job) { m_queue.async(std::move(job)); }

void RoomThread::finishJobs() {
    m_queue.sync([] {});
}

void RoomThread::end() {
    {
        const std::lock_guard lock(m_endLock);
        if (m_ended) return;
        m_ended = true;
    }
    m_queue.stop([this] {
        m_kept.clear();
        glFinish();
        if (m_context) m_context->releaseCurrent();
    });
    m_context.reset();
}

bool RoomThread::isCurrent() const { return m_queue.isCurrent(); }

std::uint64_t RoomThread::keep(std::shared_ptr<void> object) {
    m_kept.emplace(++m_lastKept, std::move(object));
    return m_lastKept;
}

void* RoomThread::kept(std::uint64_t number) const {
    const auto found = m_kept.find(number);
    return found == m_kept.end() ? nullptr : found->second.get();
}

void RoomThread::forget(std::uint64_t number) {
    std::shared_ptr<void> object;  // destroyed after the map has let go of it
    if (const auto found = m_kept.find(number); found != m_kept.end()) {
        object = std::move(found->second);
        m_kept.erase(found);
    }
}

bool RoomPicture::draw(int width, int height, const std::function<void(const gl::Framebuffer&)>& paint) {
    if (width < 1 || height < 1) return false;
    int index = 0;
    std::optional<gl::Fence> released;
    {
        const std::lock_guard lock(m_lock);
        while (index == m_shown || index == m_newest) ++index;
        released = std::exchange(m_slots[static_cast<std::size_t>(index)].released, std::nullopt);
    }
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    // The window's frames that showed this texture are done with it before it is drawn again.
    if (released) released->wait(kReleaseWait);
    released.reset();
    if (!slot.texture || slot.texture->width() != width || slot.texture->height() != height)
        slot.texture = std::make_unique<gl::Texture>(width, height, gl::TextureFormat::rgba8);
    {
        const gl::Framebuffer target(*slot.texture);
        if (!target.complete()) return false;
        target.bind();
        paint(target);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::Fence fence = gl::Fence::insert();
    // The room waits for its own picture before it is the newest: a room drawing faster than the driver
    // finishes would otherwise keep replacing the newest with one not finished yet, and the window would
    // never find one to show.
    fence.wait(kFinishWait);
    const std::lock_guard lock(m_lock);
    slot.drawn = std::move(fence);
    slot.number = ++m_finished;
    m_newest = index;
    return true;
}

std::optional<RoomPicture::Shown> RoomPicture::shown() {
    const std::lock_guard lock(m_lock);
    if (m_newest >= 0 && m_newest != m_shown) {
        Slot& newest = m_slots[static_cast<std::size_t>(m_newest)];
        if (newest.drawn && newest.drawn->signalled()) {
            // The window's commands so far include every draw of the picture shown until now.
            if (m_shown >= 0) m_slots[static_cast<std::size_t>(m_shown)].released = gl::Fence::insert();
            m_shown = m_newest;
        }
    }
    if (m_shown < 0) return std::nullopt;
    const Slot& slot = m_slots[static_cast<std::size_t>(m_shown)];
    return Shown{slot.texture.get(), slot.texture->width(), slot.texture->height(), slot.number};
}

}  // namespace tessaron
