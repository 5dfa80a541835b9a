#include "platform/core/main_queue.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/core/clock.h"

namespace tessaron {
namespace {
std::atomic<bool> g_adopted{false};
std::thread::id g_mainId;
}  // namespace

MainQueue& MainQueue::shared() {
    // Never destroyed: worker threads still finishing as the process exits may post to it after the
    // exit handlers have run.
    static MainQueue* queue = new MainQueue;
    return *queue;
}

MainQueue::Token MainQueue::post(std::function<void()> task) { return postAfter(0, std::move(task)); }

MainQueue::Token MainQueue::postAfter(double seconds, std::function<void()> task) {
    double due = seconds > 0 ? hostSeconds() + seconds : 0;
    std::lock_guard lock(m_lock);
    Token token = m_next++;
    m_tasks.push_back({token, due, std::move(task)});
    return token;
}

bool MainQueue::cancel(Token token) {
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lock(m_lock);
    auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Task& t) { return t.token == token; });
    if (it == m_tasks.end()) return false;
    dropped = std::move(it->run);
    m_tasks.erase(it);
    return true;
}

int MainQueue::drain() {
    double now = hostSeconds();
    Token limit;
    {
        std::lock_guard lock(m_lock);
        limit = m_next;  // tasks posted while draining wait for the next drain
    }
    int ran = 0;
    for (;;) {
        // One task at a time, so that a task may still cancel another that is due in this drain.
        std::function<void()> run;
        {
            std::lock_guard lock(m_lock);
            auto best = m_tasks.end();
            for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
                if (it->token >= limit || it->due > now) continue;
                if (best == m_tasks.end() || it->due < best->due ||
                    (it->due == best->due && it->token < best->token))
                    best = it;
            }
            if (best == m_tasks.end()) break;
            run = std::move(best->run);
            m_tasks.erase(best);
        }
        run();
        ++ran;
    }
    return ran;
}

double MainQueue::nextDue() const {
    std::lock_guard lock(m_lock);
    double best = -1;
    for (const auto& t : m_tasks)
        if (best < 0 || t.due < best) best = t.due;
    return best;
}

std::size_t MainQueue::pending() const {
    std::lock_guard lock(m_lock);
    return m_tasks.size();
}

void MainQueue::adoptMainThread() {
    g_mainId = std::this_thread::get_id();
    g_adopted.store(true, std::memory_order_release);
}

bool MainQueue::isMainThread() {
    return !g_adopted.load(std::memory_order_acquire) || g_mainId == std::this_thread::get_id();
}

}  // namespace tessaron
