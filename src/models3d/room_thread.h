// The room thread: where the 3D views draw, so that the window's thread never does. A software driver
// compiles each pipeline variant at draw time, per context, on the thread that draws (seconds at a first
// start): the window would stall for that if it drew a model itself. The room thread owns a GL context of
// its own, which shares nothing with the window's: a software driver rasterises all the work of one
// display in turn, so the window's frames would wait behind the room's if the two shared a display. The
// room runs jobs there in order; a view's renderer lives on it (RoomObject), draws into a RoomPicture,
// whose pixels the window puts into a texture of its own (RoomScreen) and shows through ImGui without
// ever waiting for the room. A turning view's frames are read back on the room's reader, a thread with a
// context sharing the room's objects, so that the room draws the next frame while the driver fills the
// one before.
//
// The application's room thread is made and ended by main.cpp (shared()); tests and benches make their
// own around an OffscreenContext.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/serial_queue.h"
#include "platform/gl/fence.h"
#include "platform/gl/texture.h"

namespace tessaron {

namespace gl {
class Framebuffer;
class MultisampleTarget;
class SharedContext;
}  // namespace gl

class ModelDevice;

class RoomThread : public std::enable_shared_from_this<RoomThread> {
public:
    // Starts the thread "tessaron.room" with `context` current on it; null (and no thread) without a
    // context or when it cannot be made current there. The context need share nothing with the one the
    // pictures are shown in (they go over as pixels); one current on no thread, made for another
    // (OffscreenContext::createForAnotherThread). Main thread (it waits for the context to be made current).
    static std::shared_ptr<RoomThread> start(std::shared_ptr<gl::SharedContext> context);
    // end(), when not called yet.
    ~RoomThread();
    RoomThread(const RoomThread&) = delete;
    RoomThread& operator=(const RoomThread&) = delete;

    // The application's room thread; null when it has none (no GL, not set yet, or ended). Any thread.
    static std::shared_ptr<RoomThread> shared();
    // Sets the application's room thread (null to clear it, before ending it). Main thread.
    static void setShared(std::shared_ptr<RoomThread> room);

    // Runs `job` on the room thread, with its context current, after every job posted before it. Dropped
    // (destroyed on the calling thread) once the thread has ended: a job holds no GL object of the room
    // context, only handles (RoomObject, RoomPicture) and values. Any thread.
    void post(std::function<void()> job);
    // Waits until every job posted so far has run. For tests, benches and shutdown only: a view never
    // waits for the room. Any thread but the room's.
    void finishJobs();
    // Ends the thread for the rest of the run, before the GL driver goes: jobs not begun are
    // dropped, the one running finishes, every object kept on it (RoomObject) is destroyed there with the
    // context current, the context is released there, and then let go of here. Waits for all that. Later
    // posts do nothing. Main thread; a second call does nothing.
    void end();
    // Whether the calling thread is this room thread.
    bool isCurrent() const;
    // The room thread running the calling thread's job; null on any other thread.
    static RoomThread* current();

    // The device of the room's context, made at the first call and kept until the thread ends: the
    // views' renderers draw with it, and the kits made for it live in the room's context. Null when none
    // can be made. Room thread only.
    std::shared_ptr<ModelDevice> device();

    // Runs `job` on the room's reader: a thread of its own, made at the first call, with a context that
    // shares the room's textures, renderbuffers and fences, where pictures are read back while the room
    // draws on. False, `job` dropped, where no such context can be had. Room thread only.
    bool read(std::function<void()> job);

    // Objects kept on the room thread, by number, for RoomObject. Room thread only.
    std::uint64_t keep(std::shared_ptr<void> object);
    void* kept(std::uint64_t number) const;
    void forget(std::uint64_t number);

private:
    explicit RoomThread(std::shared_ptr<gl::SharedContext> context);
    std::shared_ptr<gl::SharedContext> m_context;
    SerialQueue m_queue{"tessaron.room"};
    std::mutex m_endLock;
    bool m_ended = false;
    // Room thread only.
    std::uint64_t m_lastKept = 0;
    std::map<std::uint64_t, std::shared_ptr<void>> m_kept;
    std::shared_ptr<ModelDevice> m_device;
    bool m_deviceAsked = false;
    std::unique_ptr<SerialQueue> m_reader;
    std::shared_ptr<gl::SharedContext> m_readerContext;
    bool m_readerAsked = false;
};

// An object that lives on a room thread: made there by a job, reached only by jobs, destroyed there when
// its handle goes (or when the thread ends, whichever comes first). For what holds framebuffers and
// vertex arrays (a renderer), which belong to the room context alone. The handle is the main thread's.
template <class T>
class RoomObject {
public:
    RoomObject() = default;
    // Makes the object on `room` by `make` (run there; a null result keeps nothing).
    RoomObject(std::shared_ptr<RoomThread> room, std::function<std::shared_ptr<T>()> make)
        : m_room(std::move(room)), m_number(std::make_shared<std::uint64_t>(0)) {
        m_room->post([room = m_room.get(), number = m_number, make = std::move(make)] {
            if (std::shared_ptr<T> made = make()) *number = room->keep(std::move(made));
        });
    }
    ~RoomObject() { reset(); }
    RoomObject(RoomObject&& other) noexcept = default;
    RoomObject& operator=(RoomObject&& other) noexcept {
        if (this != &other) {
            reset();
            m_room = std::move(other.m_room);
            m_number = std::move(other.m_number);
        }
        return *this;
    }
    RoomObject(const RoomObject&) = delete;
    RoomObject& operator=(const RoomObject&) = delete;

    // Runs `job` with the object on the room thread, after the jobs posted before; nothing when the
    // object was not made or the thread has ended.
    void post(std::function<void(T&)> job) const {
        if (!m_room) return;
        m_room->post([room = m_room.get(), number = m_number, job = std::move(job)] {
            if (void* object = *number ? room->kept(*number) : nullptr) job(*static_cast<T*>(object));
        });
    }
    // Destroys the object on the room thread (after the jobs posted before) and lets go of the room.
    void reset() {
        if (!m_room) return;
        m_room->post([room = m_room.get(), number = m_number] {
            if (*number) room->forget(*number);
        });
        m_room.reset();
        m_number.reset();
    }
    explicit operator bool() const { return m_room != nullptr; }

private:
    std::shared_ptr<RoomThread> m_room;
    // Set on the room thread once made; read there only.
    std::shared_ptr<std::uint64_t> m_number;
};

// Pictures of one view, drawn on the room thread and shown in the window's context, which share no
// objects: the room draws each picture into a texture of its own context, keeps the newest there (for the
// room's own jobs that read it, as the trading card's composer does) and hands its pixels over; the window
// takes them, one picture a frame, into a texture of its own through a RoomScreen. Handed to jobs by shared
// pointer; the room's texture is kept on the room thread (RoomThread::keep) and goes there.
class RoomPicture {
public:
    struct Shown {
        const gl::Texture* texture = nullptr;  // in the window's context (the RoomScreen's)
        int width = 0;
        int height = 0;
        std::uint64_t number = 0;  // counts the pictures finished, from 1
    };

    RoomPicture() = default;
    ~RoomPicture();
    RoomPicture(const RoomPicture&) = delete;
    RoomPicture& operator=(const RoomPicture&) = delete;

    // Draws the next picture at `width` × `height` pixels: `paint` runs with a framebuffer of that size
    // bound for drawing (the viewport the whole of it), then the picture is read back and becomes the
    // newest. False, nothing drawn, for a size below 1 or a framebuffer the driver refuses. The draw
    // framebuffer is left unbound. Room thread (or, without one, the thread of the current context).
    bool draw(int width, int height, const std::function<void(const gl::Framebuffer&)>& paint);
    // Reads `picture`'s next picture from `from` (one sample a pixel) on the room's reader once `drawn` has
    // passed, so that the room draws its next frame while the driver still fills this one (a software
    // driver rasterises a frame on threads of its own once flushed, but a read in the context that drew
    // it waits for every frame queued there since). The room's texture is left as it was: for a view
    // nobody composes in the room. Wakes the window's loop once read. Gives when the read is done; none,
    // nothing read, without a reader. `from` must stay as it is, and be drawn into again only once the
    // read is done. Room thread.
    static std::optional<std::shared_future<void>> readOnReader(std::shared_ptr<RoomPicture> picture,
                                                                const gl::MultisampleTarget& from,
                                                                gl::Fence drawn);
    // The newest picture in the room's context (first row at the bottom); null before the first. Room
    // thread, as draw().
    const gl::Texture* roomTexture() const;
    // How many pictures draw() has put in the room's texture: a job that read it can tell whether it
    // changed since. Room thread, as draw().
    std::uint64_t roomDrawn() const { return m_drawn; }

private:
    friend class RoomScreen;
    // The texture drawn into next, made or remade at that size.
    std::shared_ptr<gl::Texture> target(int width, int height);
    // Reads the framebuffer bound for reading into the newest picture.
    void readBack(int width, int height);
    // Makes `pixels` (width × height, first row at the bottom) the newest picture, leaving in `pixels`
    // a buffer no longer kept. Any thread.
    void publish(std::vector<std::uint8_t>& pixels, int width, int height);
    struct Finished {
        std::vector<std::uint8_t> pixels;  // first row at the bottom
        int width = 0, height = 0;
    };
    std::mutex m_lock;
    std::vector<std::uint8_t> m_readerSpare;  // the reader's buffer read into next; guarded by m_lock
    // The newest picture and the one before it (number m_finished − 1), kept for a screen that has not
    // shown it: pictures finished close together are shown one a frame rather than the first of them
    // lost. Guarded by m_lock.
    Finished m_newest, m_before;
    std::uint64_t m_finished = 0;
    // The drawing thread's: the buffer read into next, and the texture drawn into.
    std::vector<std::uint8_t> m_spare;
    std::weak_ptr<RoomThread> m_room;      // whose thread keeps the texture
    std::uint64_t m_kept = 0;              // its number there
    std::uint64_t m_drawn = 0;             // the pictures draw() has made
    std::weak_ptr<gl::Texture> m_texture;  // the texture drawn into, kept there (or in m_own)
    std::shared_ptr<gl::Texture> m_own;    // without a room thread
};

// Where the window shows a view's room pictures: two textures of the window's context, the next
// picture put into the one not shown last. Main thread (with the window's context current), as its owner
// is destroyed.
class RoomScreen {
public:
    RoomScreen();
    ~RoomScreen();
    RoomScreen(const RoomScreen&) = delete;
    RoomScreen& operator=(const RoomScreen&) = delete;

    // The picture after the one shown before, else that one; none until the first is finished. Taken
    // without waiting for the room, one new picture a call: where the room finished two since the last,
    // the earlier of them now and the newest at the next call (older ones are passed over). The
    // texture it gives is not written again before the next call but one.
    std::optional<RoomPicture::Shown> show(RoomPicture& picture);

private:
    std::array<std::unique_ptr<gl::Texture>, 2> m_textures;
    int m_current = -1;
    std::uint64_t m_number = 0;
};

}  // namespace tessaron
