// A GL context that shares its objects (textures, buffers, programs; never vertex arrays or
// framebuffers) with another, for a worker thread to make objects the other's thread then draws with.
// Made on the other context's thread; used on one worker thread at a time.
#pragma once

namespace tessaron::gl {

class SharedContext {
public:
    virtual ~SharedContext() = default;
    // Makes the context current on the calling thread; false when the driver refuses.
    virtual bool makeCurrent() = 0;
    // Leaves the calling thread with no current context.
    virtual void releaseCurrent() = 0;
};

}  // namespace tessaron::gl
