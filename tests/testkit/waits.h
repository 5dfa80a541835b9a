// Waiting in tests for work on other threads: polling a condition, or draining the main queue until it
// holds. Each gives up after a few seconds, so a fault fails the test instead of hanging it.
#pragma once

#include <chrono>
#include <thread>

#include "platform/core/main_queue.h"

namespace tessaron::testkit {

// Polls `done` every 2 ms for up to `seconds`; whether it came true.
template <typename Done>
bool eventually(Done done, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Drains the main queue until `done`, for up to `seconds`; whether it came true.
template <typename Done>
bool drainUntil(Done done, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        MainQueue::shared().drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace tessaron::testkit
