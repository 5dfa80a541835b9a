// One connection to the sound server: a PulseAudio threaded main loop with its own named thread and
// one context on it. Every PulseAudio callback of this connection runs on that thread with the loop's
// lock held; other threads take the lock (PulseLoop::Lock) before they touch the context or a stream.
#pragma once

#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace tessaron {

class PulseLoop {
public:
    // Starts the loop's thread, named `threadName` (cut to 15 bytes). Nothing is connected yet.
    explicit PulseLoop(std::string threadName);
    // Disconnects and stops the thread. Not from the loop's own thread.
    ~PulseLoop();
    PulseLoop(const PulseLoop&) = delete;
    PulseLoop& operator=(const PulseLoop&) = delete;

    // Holds the loop's lock for its lifetime (recursive on the loop's own thread is not allowed:
    // callbacks already hold it).
    class Lock {
    public:
        explicit Lock(PulseLoop& loop);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseLoop& m_loop;
    };

    // Connects the context to the default server (or reconnects when an earlier connection died) and
    // waits until it is ready. Returns 0, or a PulseAudio error code (PA_ERR_…) when the server cannot
    // be reached. Any thread but the loop's; call it without holding the lock.
    int connect();
    // True while the context is connected and ready. Take the lock first.
    bool ready() const;
    // The PulseAudio error code of the context's last failure (0 when none). Take the lock first.
    int lastError() const;

    // Waits, with the lock held, until `op` is done, then unrefs it. False when `op` is null or the
    // context died meanwhile. Not on the loop's thread.
    bool waitFor(pa_operation* op);
    // Wakes every thread waiting in waitFor() or wait(); for callbacks. Lock held.
    void signal();
    // Waits for the next signal(); lock held, not on the loop's thread.
    void wait();

    // True when called from the loop's thread.
    bool isLoopThread() const;

    pa_threaded_mainloop* mainloop() const { return m_loop; }
    pa_context* context() const { return m_context; }  // null before connect()
    const std::string& threadName() const { return m_name; }

private:
    void dropContext();

    std::string m_name;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;  // guarded by the loop's lock
    int m_error = 0;                  // guarded by the loop's lock
};

}  // namespace tessaron
