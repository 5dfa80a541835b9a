// The main queue: work handed to the main thread, run when the app loop drains it once per frame.
// Results of other threads come back only through it. Delayed tasks wait on the host clock, so a
// test that fakes hostSeconds() steps them by draining.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace tessaron {

class MainQueue {
public:
    using Token = std::uint64_t;  // 0 is never a valid token

    // The application's one main queue.
    static MainQueue& shared();

    // Runs `task` at the next drain. Any thread. Returns a token for cancel().
    Token post(std::function<void()> task);
    // Runs `task` at the first drain at least `seconds` (host clock) from now. Any thread.
    Token postAfter(double seconds, std::function<void()> task);
    // Forgets a task that has not run yet; true when it was still waiting. Any thread.
    bool cancel(Token token);

    // Runs every task that is due now, in order of due time then of posting; tasks posted while
    // draining wait for the next drain. Main thread. Returns how many ran.
    int drain();
    // Host time of the earliest waiting task, or a negative number when none waits. Any thread.
    double nextDue() const;
    // Tasks waiting. Any thread.
    std::size_t pending() const;

    // Marks the calling thread as the main thread (the app loop does this first).
    static void adoptMainThread();
    // True on the thread that adopted the main role (or when none has).
    static bool isMainThread();

private:
    struct Task {
        Token token;
        double due;
        std::function<void()> run;
    };
    mutable std::mutex m_lock;  // held only to add, remove or swap tasks
    std::vector<Task> m_tasks;
    Token m_next = 1;
};

}  // namespace tessaron

// Asserts in debug builds that the caller runs on the main thread.
#ifndef NDEBUG
#include <cassert>
#define TESSARON_ASSERT_MAIN() assert(::tessaron::MainQueue::isMainThread() && "main thread only")
#else
#define TESSARON_ASSERT_MAIN() ((void)0)
#endif
