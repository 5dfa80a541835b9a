// Frames that recordings and exports draw into and read back: a texture with its framebuffer and a pixel
// buffer object, plus the frame's pixels in memory once read. Reading back goes through the pixel buffer
// in two steps, so the GPU finishes the frame while the caller carries on: begin after the drawing (the
// copy into the pixel buffer and a fence are queued), end later (wait for the fence). Where the context
// can keep a buffer mapped and pack rows top first (Mesa's drivers can), the pixel buffer stays mapped
// for the frame's life and the pixels are read where the GPU put them: ending a read-back copies
// nothing, and the frame holds no second copy of its pixels. Elsewhere the rows are copied out, top row
// first. Frames come from a bounded pool and go back to it when their last holder lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gl/fence.h"
#include "platform/gl/render_target.h"

namespace tessaron::gl {

class RecordFrame {
public:
    // How the pixels come out of the pixel buffer: read in the kept mapping where the context allows
    // (else copied), or always copied out (the fallback, which tests pick to cover it on any driver).
    enum class Readback { inPlace, copied };
    // Makes a `width` × `height` RGBA8 target with its pixel buffer in the context current on the calling
    // thread; null when the target cannot be had.
    static std::unique_ptr<RecordFrame> make(int width, int height, Readback readback = Readback::inPlace);
    // Deletes the GL objects when called on the thread that made them with a context current; elsewhere
    // they are left to their context (deleting them under another context would hit that context's
    // objects).
    ~RecordFrame();
    RecordFrame(const RecordFrame&) = delete;
    RecordFrame& operator=(const RecordFrame&) = delete;

    // What the renderer draws into. Thread of the making context.
    const RenderTarget& target() const { return *m_target; }
    int width() const { return m_target->width(); }
    int height() const { return m_target->height(); }

    // Queues the copy of the drawn frame into the pixel buffer (as BGRA) and a fence. Thread of the
    // making context, after the drawing.
    void beginReadback();
    // The same, from the frame's own size of pixels of `source` whose lower-left corner (GL's rows run
    // upwards) is at `x`, `y`: a frame whose picture is a part of another target at its own size is read
    // from there, with no pass to draw it first. The rectangle must lie inside `source`.
    void beginReadback(const Framebuffer& source, int x, int y);
    // Leaves the copy that beginReadback(source, x, y) would queue until the GPU has drawn what it copies:
    // only a fence is queued now, and beginDeferredReadback() begins the copy once the GPU has passed it.
    // On a software renderer the copy itself waits for all the drawing queued before it; begun later, it
    // waits for nothing. `source` must keep its picture until the copy is begun.
    void deferReadback(const Framebuffer& source, int x, int y);
    // Begins a deferred copy: without waiting when `seconds` is 0 (nothing is begun while the GPU has not
    // passed the fence), else after waiting up to `seconds` for it. True when no copy is left deferred.
    // Thread of the making context.
    bool beginDeferredReadback(double seconds = 0);
    // Whether endReadback() would not wait: no copy is deferred and the GPU has passed the copy's fence,
    // or no copy is pending. Thread of the making context.
    bool readbackReady() const;
    // Waits up to `seconds` for the copy, after which bgra() holds the frame, top row first. False when
    // no copy was begun, the wait timed out or the buffer could not be mapped. Thread of the making
    // context.
    bool endReadback(double seconds = 10.0);

    // The frame's pixels as 8-bit BGRA, rows from the top, width × 4 bytes a row; valid after a
    // successful endReadback. Any thread, while the frame is held.
    const std::uint8_t* bgra() const { return m_view; }
    int stride() const { return width() * 4; }
    // Whether the pixels are read in the mapped pixel buffer itself (no copy when a read-back ends).
    bool readsInPlace() const { return m_mapped != nullptr; }

    // For tests and tools without a GPU copy: sets the pixels directly (top row first, BGRA).
    void setPixelsForTesting(const std::vector<std::uint8_t>& bgra) {
        m_pixels = bgra;
        m_view = m_pixels.data();
    }

private:
    RecordFrame() = default;

    std::unique_ptr<RenderTarget> m_target;
    unsigned m_pbo = 0;
    std::unique_ptr<Fence> m_fence;
    // A deferred copy: its fence, the picture it copies and the copy's lower-left corner in it.
    std::unique_ptr<Fence> m_drawn;
    const Framebuffer* m_deferredSource = nullptr;
    int m_deferredX = 0;
    int m_deferredY = 0;
    std::vector<std::uint8_t> m_pixels;      // the copied rows, when the buffer is not kept mapped
    const std::uint8_t* m_mapped = nullptr;  // the kept mapping of the pixel buffer, rows top first
    const std::uint8_t* m_view = nullptr;    // what bgra() gives
    std::thread::id m_thread;
};

// A bounded set of frames of one size, made on demand in the context current when they are taken.
class RecordFramePool {
public:
    RecordFramePool(int width, int height, int capacity);
    ~RecordFramePool();
    RecordFramePool(const RecordFramePool&) = delete;
    RecordFramePool& operator=(const RecordFramePool&) = delete;

    // A free frame, made now when fewer than `capacity` exist; null when every frame is held or one
    // cannot be made. The frame returns to the pool when the last copy of the pointer goes. Thread of
    // the context the frames are made in.
    std::shared_ptr<RecordFrame> take();

    // Deletes the free frames and lets held ones be deleted when they come back. Thread of their context,
    // before that context goes.
    void releaseFrames();

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    struct Shared {
        std::mutex lock;
        std::vector<std::unique_ptr<RecordFrame>> free;
        int made = 0;
        bool closed = false;
    };
    int m_width;
    int m_height;
    int m_capacity;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace tessaron::gl
