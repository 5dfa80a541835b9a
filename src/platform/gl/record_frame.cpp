/*
 * Copies drawn frames from the GPU into memory through a pixel buffer object, and recycles the
 * frames that do it. Beginning a read-back queues glReadPixels and inserts m_fence; ending it
 * waits for that fence and, without a kept mapping, copies the rows into m_pixels in reverse
 * order. Deferring puts a step in front: m_drawn and m_deferredSource stay set until the copy is
 * begun. The pool shares its free list and count, under one lock, with the deleters of the
 * pointers it hands out.
 */
#include "platform/gl/record_frame.h"

#include <cstring>
#include <string_view>

#include "platform/gl/current_context.h"
#include "platform/gl/gl_api.h"

namespace tessaron::gl {
namespace {

// GL_MESA_pack_invert's switch: rows are packed top row first.
constexpr GLenum kPackInvertMesa = 0x8758;

// Whether the current context names `name` among its extensions.
bool contextHasExtension(std::string_view name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        // A null entry is skipped before the comparison, which needs a real string; whole names
        // are compared, so a longer name with the same start does not match.
        const auto* text = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (text && name == text) return true;
    }
    return false;
}

// Whether a pixel buffer can stay mapped while the GPU writes it and rows can be packed top first.
bool canReadInPlace() {
    // Both are needed: with a kept mapping alone, bgra() would hand out GL's rows bottom first.
    return contextHasExtension("GL_ARB_buffer_storage") && contextHasExtension("GL_MESA_pack_invert");
}

}  // namespace

std::unique_ptr<RecordFrame> RecordFrame::make(int width, int height, Readback readback) {
    std::unique_ptr<RenderTarget> target = RenderTarget::make(width, height);
    if (!target) return nullptr;
    std::unique_ptr<RecordFrame> frame(new RecordFrame());
    frame->m_target = std::move(target);
    frame->m_thread = std::this_thread::get_id();
    // Widened before multiplying, so the product is not computed in int: 1920 × 1080 gives 8294400
    // bytes.
    const auto bytes = static_cast<GLsizeiptr>(width) * height * 4;
    glGenBuffers(1, &frame->m_pbo);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, frame->m_pbo);
    if (readback == Readback::inPlace && canReadInPlace()) {
        // Mapped once for good; coherent, so what the GPU wrote before a fence is seen once it passes.
        constexpr GLbitfield kKept = GL_MAP_READ_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
        glBufferStorage(GL_PIXEL_PACK_BUFFER, bytes, nullptr, kKept);
        frame->m_mapped =
            static_cast<const std::uint8_t*>(glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, kKept));
        if (!frame->m_mapped) {
            // A buffer given fixed storage takes no other: start again with a fresh one.
            glDeleteBuffers(1, &frame->m_pbo);
            glGenBuffers(1, &frame->m_pbo);
            glBindBuffer(GL_PIXEL_PACK_BUFFER, frame->m_pbo);
        }
    }
    if (frame->m_mapped) {
        frame->m_view = frame->m_mapped;
    } else {
        glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
        // Sized once here; endReadback() writes into this storage without resizing it, so m_view
        // stays valid.
        frame->m_pixels.assign(static_cast<std::size_t>(bytes), 0);
        frame->m_view = frame->m_pixels.data();
    }
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer,
    // so the binding must not outlive this function.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return frame;
}

RecordFrame::~RecordFrame() {
    if (std::this_thread::get_id() == m_thread && hasCurrentContext()) {
        m_fence.reset();
        m_drawn.reset();
        // Deleting a mapped buffer also unmaps it, so the kept mapping needs no call of its own.
        if (m_pbo) glDeleteBuffers(1, &m_pbo);
    } else {
        // Not our context: neither the fences nor the target may be touched here.
        (void)m_fence.release();
        (void)m_drawn.release();
        (void)m_target.release();
    }
}

void RecordFrame::beginReadback() { beginReadback(m_target->framebuffer(), 0, 0); }

void RecordFrame::beginReadback(const Framebuffer& source, int x, int y) {
    // Drops any deferral first, so this copy replaces it. When called from
    // beginDeferredReadback(), `source` refers to the framebuffer itself, so clearing the pointer
    // does not affect it.
    m_drawn.reset();
    m_deferredSource = nullptr;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.id());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_pbo);
    if (m_mapped) glPixelStorei(kPackInvertMesa, GL_TRUE);
    // The null pointer means offset 0 in the bound pixel buffer, so the call queues a copy instead
    // of writing to memory. In a frame with a kept mapping this overwrites the pixels bgra()
    // points at.
    glReadPixels(x, y, width(), height(), GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The switch is context state: left on, it would turn over the rows of later reads by others,
    // including frames that reverse them in endReadback().
    if (m_mapped) glPixelStorei(kPackInvertMesa, GL_FALSE);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    m_fence = std::make_unique<Fence>(Fence::insert());
}

void RecordFrame::deferReadback(const Framebuffer& source, int x, int y) {
    // Forgets an earlier copy's fence, so that endReadback() cannot take that copy for the one
    // deferred here.
    m_fence.reset();
    // Only the address is kept, so the Framebuffer object must live until the copy is begun or
    // given up.
    m_deferredSource = &source;
    m_deferredX = x;
    m_deferredY = y;
    m_drawn = std::make_unique<Fence>(Fence::insert());
}

bool RecordFrame::beginDeferredReadback(double seconds) {
    if (!m_deferredSource) return true;
    // Zero or less polls the fence and leaves the deferral in place for another try; a positive
    // time waits, and a wait that runs out gives the copy up.
    if (seconds <= 0 ? !m_drawn->signalled() : !m_drawn->wait(seconds)) {
        if (seconds <= 0) return false;
        // The GPU never got there: the read-back fails (endReadback answers false).
        m_drawn.reset();
        m_deferredSource = nullptr;
        return true;
    }
    beginReadback(*m_deferredSource, m_deferredX, m_deferredY);
    return true;
}

bool RecordFrame::readbackReady() const { return !m_deferredSource && (!m_fence || m_fence->signalled()); }

bool RecordFrame::endReadback(double seconds) {
    // A zero time becomes a millisecond, since a mere poll could return with the copy still
    // deferred. This wait and the one on the copy's fence each get their own time, so the two can
    // add up.
    if (m_deferredSource) beginDeferredReadback(seconds > 0 ? seconds : 1e-3);
    if (!m_fence) return false;
    const bool passed = m_fence->wait(seconds);
    // The fence is used up whether or not it passed: a second call without a new begin returns
    // false.
    m_fence.reset();
    if (!passed) return false;
    if (m_mapped) return true;  // the rows are already where bgra() reads them
    const std::size_t rowBytes = static_cast<std::size_t>(width()) * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_pbo);
    const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                          static_cast<GLsizeiptr>(rowBytes * height()), GL_MAP_READ_BIT);
    if (mapped) {
        // GL keeps the bottom row first.
        const auto* bottomUp = static_cast<const std::uint8_t*>(mapped);
        // With a height of 1080, row 0 is taken from GL's row 1079 and row 1079 from GL's row 0.
        for (int row = 0; row < height(); ++row)
            std::memcpy(m_pixels.data() + static_cast<std::size_t>(row) * rowBytes,
                        bottomUp + static_cast<std::size_t>(height() - 1 - row) * rowBytes, rowBytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return mapped != nullptr;
}

RecordFramePool::RecordFramePool(int width, int height, int capacity)
    : m_width(width), m_height(height), m_capacity(capacity), m_shared(std::make_shared<Shared>()) {}

// Frames still held find the pool gone or closed when let go, and are deleted by their last
// holder.
RecordFramePool::~RecordFramePool() {
    std::lock_guard guard(m_shared->lock);
    m_shared->closed = true;
}

std::shared_ptr<RecordFrame> RecordFramePool::take() {
    std::unique_ptr<RecordFrame> frame;
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->closed) return nullptr;
        if (!m_shared->free.empty()) {
            frame = std::move(m_shared->free.back());
            m_shared->free.pop_back();
        } else if (m_shared->made >= m_capacity) {
            return nullptr;
        } else {
            // The place is counted under the lock before the frame is made outside it, so calls at
            // the same time cannot exceed the capacity; a failed make gives the place back.
            ++m_shared->made;
        }
    }
    if (!frame) {
        frame = RecordFrame::make(m_width, m_height);
        if (!frame) {
            std::lock_guard guard(m_shared->lock);
            --m_shared->made;
            return nullptr;
        }
    }
    // A weak pointer, so a held frame does not keep the free list alive after the pool has gone.
    std::weak_ptr<Shared> home = m_shared;
    return std::shared_ptr<RecordFrame>(frame.release(), [home](RecordFrame* f) {
        // Declared before the guard and so destroyed after it: a frame that is not put back is
        // deleted with the lock already released.
        std::unique_ptr<RecordFrame> back(f);
        if (std::shared_ptr<Shared> shared = home.lock()) {
            std::lock_guard guard(shared->lock);
            if (!shared->closed) {
                shared->free.push_back(std::move(back));
                return;
            }
        }
    });
}

void RecordFramePool::releaseFrames() {
    // Outlives the guard below, so the GL objects are deleted after the lock is released.
    std::vector<std::unique_ptr<RecordFrame>> gone;
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->closed = true;
        gone.swap(m_shared->free);
    }
}

}  // namespace tessaron::gl
