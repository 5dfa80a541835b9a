/*
 * Runs GL work on a serial queue whose thread keeps one context current, and carries the pictures
 * to another context as plain bytes. A picture's texture is held in a numbered table on that
 * thread. Its pixels are read back either there or on a second queue whose context shares the
 * first one's objects, then swapped under the picture's lock into a store of the two newest. The
 * window's side uploads from that store into a pair of textures of its own. The table, the device
 * and the reader have no lock: they belong to the queue's thread and are freed there before its
 * context is released.
 */
#include "models3d/room_thread.h"

#include <utility>

#include "models3d/model_device.h"
#include "platform/core/main_queue.h"
#include "platform/gl/fence.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/multisample_target.h"
#include "platform/gl/offscreen_context.h"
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

// The room thread whose job runs on this thread.
thread_local RoomThread* t_current = nullptr;

}  // namespace

RoomThread::RoomThread(std::shared_ptr<gl::SharedContext> context) : m_context(std::move(context)) {}

std::shared_ptr<RoomThread> RoomThread::start(std::shared_ptr<gl::SharedContext> context) {
    if (!context) return nullptr;
    std::shared_ptr<RoomThread> room(new RoomThread(std::move(context)));
    bool current = false;
    // A context is current per thread, so this must run on the queue; sync also keeps the locals
    // captured by reference alive until the job is done.
    room->m_queue.sync([&] {
        current = room->m_context->makeCurrent();
        if (current) t_current = room.get();
    });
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
    // Declared before the lock, so destroyed after it is released. Dropping the last reference
    // runs end(), which waits for the running job, and that job would block for good if it called
    // shared() while the lock was held.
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
        // The lock covers the flag alone, so a second caller returns at once, even while the first
        // is still stopping the queue.
        const std::lock_guard lock(m_endLock);
        if (m_ended) return;
        m_ended = true;
    }
    m_queue.stop([this] {
        // Kept objects go first, while the reader still runs: a destructor may wait for reads
        // queued there, as RoomModel's does, and would never return once the reader had stopped.
        m_kept.clear();
        m_device.reset();  // its kits' objects go with the context current
        // The reader after the objects whose reads it finishes, before the context it shares.
        if (m_reader)
            m_reader->stop([context = m_readerContext] {
                glFinish();
                context->releaseCurrent();
            });
        m_reader.reset();
        m_readerContext.reset();
        glFinish();
        if (m_context) m_context->releaseCurrent();
        t_current = nullptr;
    });
    m_context.reset();
}

bool RoomThread::isCurrent() const { return m_queue.isCurrent(); }

RoomThread* RoomThread::current() { return t_current; }

std::shared_ptr<ModelDevice> RoomThread::device() {
    // The flag is separate from the pointer so that a failed make is remembered as null and not
    // tried again at each call. read() does the same with its reader.
    if (!m_deviceAsked) {
        m_deviceAsked = true;
        m_device = ModelDevice::make();
    }
    return m_device;
}

bool RoomThread::read(std::function<void()> job) {
    if (!m_readerAsked) {
        m_readerAsked = true;
        std::shared_ptr<gl::SharedContext> context = gl::OffscreenContext::createSharing();
        if (context) {
            auto reader = std::make_unique<SerialQueue>("tessaron.reader");
            bool current = false;
            reader->sync([&] { current = context->makeCurrent(); });
            if (current) {
                m_reader = std::move(reader);
                m_readerContext = std::move(context);
            } else {
                reader->stop();
            }
        }
    }
    if (!m_reader) return false;
    m_reader->async(std::move(job));
    return true;
}

std::uint64_t RoomThread::keep(std::shared_ptr<void> object) {
    // Incremented before use, so numbers start at 1 and 0 stays free to mean that nothing is kept,
    // which RoomObject and RoomPicture both test for.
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

RoomPicture::~RoomPicture() {
    // The room's texture goes on the thread that keeps it; once that has ended, it went with its context.
    if (!m_kept) return;
    if (const std::shared_ptr<RoomThread> room = m_room.lock()) {
        if (room->isCurrent()) {
            room->forget(m_kept);
        } else {
            // The number is copied because the picture is gone when the job runs. A plain room
            // pointer is enough, as the queue running the job is a member of the room.
            room->post([room = room.get(), number = m_kept] { room->forget(number); });
        }
    }
}

std::shared_ptr<gl::Texture> RoomPicture::target(int width, int height) {
    std::shared_ptr<gl::Texture> texture = m_texture.lock();
    if (texture && texture->width() == width && texture->height() == height) return texture;
    RoomThread* room = RoomThread::current();
    // The table lets go of the texture of the wrong size here, but the local pointer still holds
    // it until the new one is assigned below.
    if (room && m_kept) room->forget(m_kept);
    m_kept = 0;
    texture = std::make_shared<gl::Texture>(width, height, gl::TextureFormat::rgba8);
    m_texture = texture;
    if (room) {
        m_room = room->weak_from_this();
        // The table holds the owning reference and the picture only weak ones, so the picture
        // keeps neither the texture nor the room alive.
        m_kept = room->keep(texture);
        m_own.reset();
    } else {
        m_own = texture;
    }
    return texture;
}

void RoomPicture::readBack(int width, int height) {
    // Read back in GL's row order, as the window's texture takes it.
    m_spare.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Rows must be packed to fit the buffer: with an alignment of 8, rows 3 pixels wide would
    // start 16 bytes apart instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_spare.data());
    publish(m_spare, width, height);
}

void RoomPicture::publish(std::vector<std::uint8_t>& pixels, int width, int height) {
    const std::lock_guard lock(m_lock);
    // Buffers rotate without copying pixels. With pictures 4 and 5 held, publishing 6 leaves 5 in
    // m_before and 6 in m_newest, and hands the caller 4's buffer to reuse.
    std::swap(m_before, m_newest);
    std::swap(m_newest.pixels, pixels);
    m_newest.width = width;
    m_newest.height = height;
    ++m_finished;
}

bool RoomPicture::draw(int width, int height, const std::function<void(const gl::Framebuffer&)>& paint) {
    if (width < 1 || height < 1) return false;
    const std::shared_ptr<gl::Texture> texture = target(width, height);
    {
        const gl::Framebuffer into(*texture);
        if (!into.complete()) return false;
        into.bind();
        paint(into);
        ++m_drawn;
        // `paint` may leave another framebuffer bound for reading, so the picture's own is bound
        // again before the read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, into.id());
        readBack(width, height);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    return true;
}

std::optional<std::shared_future<void>> RoomPicture::readOnReader(std::shared_ptr<RoomPicture> picture,
                                                                  const gl::MultisampleTarget& from,
                                                                  gl::Fence drawn) {
    RoomThread* room = RoomThread::current();
    // glReadPixels fails on a multisampled framebuffer, so such a target is refused and the caller
    // has to resolve it instead.
    if (!room || from.samples() != 1) return std::nullopt;
    // std::function needs a copyable job and a promise can only be moved, hence the shared
    // pointer. If the job is destroyed unrun, the promise goes with it and the future becomes
    // ready, so a wait on it still returns.
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> read = done->get_future().share();
    auto fence = std::make_shared<gl::Fence>(std::move(drawn));
    const bool queued = room->read([done, fence, picture = std::move(picture), colour = from.colour(),
                                    width = from.width(), height = from.height()] {
        fence->wait(5);
        std::vector<std::uint8_t> pixels;
        {
            // Held for the swap alone, so the window never waits on this lock for the slow read
            // below.
            const std::lock_guard lock(picture->m_lock);
            pixels.swap(picture->m_readerSpare);
        }
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        // Framebuffers are the context's own: one of the reader's around the room's renderbuffer.
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        const bool complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (complete) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        if (complete) picture->publish(pixels, width, height);
        {
            // Here `pixels` is a buffer no picture uses, either the one publish() gave back or the
            // one never filled, so it can serve the next read.
            const std::lock_guard lock(picture->m_lock);
            picture->m_readerSpare.swap(pixels);
        }
        // Set after a failed read too, or whoever waits to reuse the target would hang.
        done->set_value();
        MainQueue::shared().post([] {});  // a frame for the window to show it in
    });
    if (!queued) return std::nullopt;
    return read;
}

// The plain pointer outlives the temporary reference because the room's table or m_own still holds
// the texture.
const gl::Texture* RoomPicture::roomTexture() const { return m_texture.lock().get(); }

RoomScreen::RoomScreen() = default;
RoomScreen::~RoomScreen() = default;

std::optional<RoomPicture::Shown> RoomScreen::show(RoomPicture& picture) {
    {
        const std::lock_guard lock(picture.m_lock);
        const std::uint64_t newest = picture.m_finished;
        // With 3 shown and 5 finished, this call takes 4 from m_before and the next takes 5; with
        // 9 finished it takes 8, then 9. The test for 2 comes first because newest - 1 would wrap
        // at 0.
        const bool before = newest >= 2 && newest - 1 > m_number && !picture.m_before.pixels.empty();
        const RoomPicture::Finished& next = before ? picture.m_before : picture.m_newest;
        if (newest > m_number && !next.pixels.empty()) {
            const int into = m_current == 0 ? 1 : 0;
            std::unique_ptr<gl::Texture>& texture = m_textures[static_cast<std::size_t>(into)];
            if (!texture || texture->width() != next.width || texture->height() != next.height)
                texture = std::make_unique<gl::Texture>(next.width, next.height, gl::TextureFormat::rgba8);
            // Uploaded under the lock, since `next` refers to a buffer that publish() would
            // otherwise swap away midway.
            texture->upload(next.pixels.data());
            m_current = into;
            m_number = before ? newest - 1 : newest;
        }
    }
    if (m_current < 0) return std::nullopt;
    const gl::Texture& texture = *m_textures[static_cast<std::size_t>(m_current)];
    return RoomPicture::Shown{&texture, texture.width(), texture.height(), m_number};
}

}  // namespace tessaron
