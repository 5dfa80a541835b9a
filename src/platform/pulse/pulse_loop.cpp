/*
 * Keeps one PulseAudio context on a threaded main loop and lets other threads wait for what
 * happens there. connect() and waitFor() check a state with the lock held and sleep until a
 * callback signals; sleeping gives the lock up, which lets the loop's thread run its callbacks.
 * Waiters share one signal, so waking only means that the state must be checked again.
 */
#include "platform/pulse/pulse_loop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

#include <cassert>

namespace tessaron {

namespace {

// Wakes the waiting connect() on every state change of the context.
void contextStateChanged(pa_context*, void* userdata) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

}  // namespace

PulseLoop::PulseLoop(std::string threadName) : m_name(std::move(threadName)) {
    m_loop = pa_threaded_mainloop_new();
    assert(m_loop && "pa_threaded_mainloop_new only fails when out of memory");
    // The kernel keeps 15 bytes of a thread's name; PulseAudio cuts it the same way.
    pa_threaded_mainloop_set_name(m_loop, m_name.substr(0, 15).c_str());
    pa_threaded_mainloop_start(m_loop);
}

PulseLoop::~PulseLoop() {
    assert(!isLoopThread() && "a PulseLoop cannot be destroyed from its own thread");
    pa_threaded_mainloop_lock(m_loop);
    dropContext();
    // Stopping joins the loop's thread, which may need the lock to finish, so holding it here
    // would deadlock.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

PulseLoop::Lock::Lock(PulseLoop& loop) : m_loop(loop) {
    assert(!m_loop.isLoopThread() && "callbacks already hold the loop's lock");
    pa_threaded_mainloop_lock(m_loop.m_loop);
}

PulseLoop::Lock::~Lock() { pa_threaded_mainloop_unlock(m_loop.m_loop); }

void PulseLoop::dropContext() {
    if (!m_context) return;
    // Cleared first, because disconnecting changes the state and would otherwise call back.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

int PulseLoop::connect() {
    Lock lock(*this);
    if (ready()) return 0;
    dropContext();  // a context that failed or was disconnected cannot be connected again
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Tessaron");
    if (!m_context) return m_error = PA_ERR_INTERNAL;
    pa_context_set_state_callback(m_context, contextStateChanged, m_loop);
    // The null server name selects the default server; NOAUTOSPAWN keeps the library from starting
    // a daemon when none runs.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        m_error = pa_context_errno(m_context);
        dropContext();
        return m_error ? m_error : PA_ERR_CONNECTIONREFUSED;
    }
    for (;;) {
        pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY) return m_error = 0;
        // READY has already returned and the states leading to it count as good, so this is a
        // failed or terminated context.
        if (!PA_CONTEXT_IS_GOOD(state)) {
            m_error = pa_context_errno(m_context);
            if (m_error == 0) m_error = PA_ERR_CONNECTIONREFUSED;
            dropContext();
            return m_error;
        }
        // The lock is held from the check to the sleep, so no state change can slip in between
        // unnoticed.
        pa_threaded_mainloop_wait(m_loop);
    }
}

bool PulseLoop::ready() const { return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY; }

int PulseLoop::lastError() const {
    // A present context's own error comes first. After a failed connect() the context is gone, and
    // m_error keeps its code.
    if (m_context) {
        int e = pa_context_errno(m_context);
        if (e) return e;
    }
    return m_error;
}

bool PulseLoop::waitFor(pa_operation* op) {
    if (!op) return false;
    // The operation's callbacks call signal(); a context that dies cancels its operations.
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(m_loop);
    // Read before the unref, which may free `op`. A cancelled operation also ends the loop above,
    // but is not DONE and gives false.
    bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

void PulseLoop::signal() { pa_threaded_mainloop_signal(m_loop, 0); }

void PulseLoop::wait() { pa_threaded_mainloop_wait(m_loop); }

bool PulseLoop::isLoopThread() const { return pa_threaded_mainloop_in_thread(m_loop) != 0; }

}  // namespace tessaron
