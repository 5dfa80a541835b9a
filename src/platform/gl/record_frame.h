// Frames that recordings and exports draw into and read back: a texture with its framebuffer and a pixel
// buffer object, plus the frame's pixels in memory once read. Reading back goes through the pixel buffer
// in two steps, so the GPU finishes the frame while the caller carries on: begin after the drawing (the
// copy into the pixel buffer and a fence are queued), end later (wait for the fence, copy the rows out
// top row first). Frames come from a bounded pool and go back to it when their last holder lets go.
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
    // Makes a `width` × `height` RGBA8 target with its pixel buffer in the context current on the calling
    // thread; null when the target cannot be had.
    static std::unique_ptr<RecordFrame> make(int width, int height);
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
    // Whether endReadback() would not wait: the GPU has passed the copy's fence, or no copy is pending.
    // Thread of the making context.
    bool readbackReady() const;
    // Waits up to `seconds` for the copy, then fills bgra() with the frame, top row first. False when no
    // copy was begun, the wait timed out or the buffer could not be mapped. Thread of the making context.
    bool endReadback(double seconds = 10.0);

    // The frame's pixels as 8-bit BGRA, rows from the top, width × 4 bytes a row; valid after a
    // successful endReadback. Any thread, while the frame is held.
    const std::uint8_t* bgra() const { return m_pixels.data(); }
    int stride() const { return width() * 4; }

    // For tests and tools without a GPU copy: sets the pixels directly (top row first, BGRA).
    void setPixelsForTesting(const std::vector<std::uint8_t>& bgra) { m_pixels = bgra; }

private:
    RecordFrame() = default;

    std::unique_ptr<RenderTarget> m_target;
    unsigned m_pbo = 0;
    std::unique_ptr<Fence> m_fence;
    std::vector<std::uint8_t> m_pixels;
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
