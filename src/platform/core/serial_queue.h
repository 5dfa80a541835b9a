// A named serial queue: one thread that runs its tasks in order ("tessaron.remote", "tessaron.export").
// The name goes to the thread (cut to 15 bytes, the kernel's limit).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tessaron {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    // Runs what is already queued, then stops the thread. Must not be called from the queue itself.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `task` to run after every task queued before it; dropped once the queue has stopped. Any
    // thread.
    void async(std::function<void()> task);
    // Queues `task` and waits until it has run; returns without running it when the queue has stopped
    // or stops first. Any thread but the queue's own.
    void sync(const std::function<void()>& task);
    // Ends the queue early, for work that must not outlive what it uses (a GL driver at the end of the
    // run): drops the tasks not yet begun, waits for the running one, runs `last` (when given) on the
    // queue's thread and stops the thread. Tasks queued afterwards are dropped. Any thread but the
    // queue's own; a second call does nothing.
    void stop(std::function<void()> last = {});
    // True when called from this queue's thread.
    bool isCurrent() const;
    const std::string& name() const { return m_name; }

private:
    void loop();

    std::string m_name;
    std::mutex m_lock;  // guards m_tasks, m_stopping and m_stopped
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    bool m_stopped = false;  // stop() was called: nothing more is taken
    std::thread m_thread;
};

}  // namespace tessaron
