#include "platform/core/serial_queue.h"

#include <pthread.h>

#include <cassert>
#include <future>
#include <memory>

namespace tessaron {

SerialQueue::SerialQueue(std::string name) : m_name(std::move(name)) {
    m_thread = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue() {
    assert(!isCurrent() && "a serial queue cannot end itself");
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) m_thread.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(m_lock);
        if (m_stopped) return;  // the task goes after the lock
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task) {
    assert(!isCurrent() && "sync on its own queue would wait forever");
    // The promise lives in the queued task alone: a task dropped unrun breaks it, which ends the wait.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    async([&task, done = std::move(done)] {
        task();
        done->set_value();
    });
    ran.wait();
}

void SerialQueue::stop(std::function<void()> last) {
    assert(!isCurrent() && "a serial queue cannot end itself");
    std::deque<std::function<void()>> dropped;  // let go of after the lock: they may hold anything
    {
        std::lock_guard lock(m_lock);
        if (m_stopped) return;
        m_stopped = true;
        m_stopping = true;
        dropped.swap(m_tasks);
        if (last) m_tasks.push_back(std::move(last));
    }
    dropped.clear();
    m_wake.notify_one();
    m_thread.join();
}

bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

void SerialQueue::loop() {
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) return;  // stopping, and everything queued has run
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

}  // namespace tessaron
