// A fence in the GL command stream: tells when the GPU has finished every command issued before it,
// so that a finished frame can be read or handed on without stalling the frame loop.
#pragma once

namespace tessaron::gl {

class Fence {
public:
    // Places a fence after the commands issued so far and flushes them toward the GPU. Thread of the
    // current context; use and destroy it with that context current.
    static Fence insert();

    Fence(Fence&& other) noexcept;
    Fence& operator=(Fence&& other) noexcept;
    ~Fence();
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    // Whether the GPU has passed the fence, without waiting. False for a fence GL could not make.
    bool signalled() const;
    // Waits up to `seconds` for the GPU to pass the fence; true once it has, false on time-out or failure.
    bool wait(double seconds) const;

private:
    explicit Fence(void* sync) : m_sync(sync) {}
    void* m_sync = nullptr;  // GLsync
};

}  // namespace tessaron::gl
