/*
 * Keeps alerts in arrival order: show() appends, current() reads the front, and answer() removes
 * it and hands its callback to the main queue.
 */
#include "platform/core/modal_alert.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "platform/core/main_queue.h"

namespace tessaron {

std::string ModalAlert::Answer::trimmedText() const {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), space);
    // base() lies just past the last non-space character. For text of white space alone it is
    // begin() while `first` is end(), so the test below gives an empty string.
    auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    return first < last ? std::string(first, last) : std::string();
}

ModalAlertQueue& ModalAlert::app() {
    static ModalAlertQueue queue;
    return queue;
}

void ModalAlertQueue::show(Request request, Done done) {
    TESSARON_ASSERT_MAIN();
    assert(!request.buttons.empty() && "an alert needs a button");
    m_waiting.emplace_back(std::move(request), std::move(done));
}

const ModalAlert::Request* ModalAlertQueue::current() const {
    return m_waiting.empty() ? nullptr : &m_waiting.front().first;
}

void ModalAlertQueue::answer(Answer answer) {
    TESSARON_ASSERT_MAIN();
    if (m_waiting.empty()) return;
    // Taken out before the pop destroys the entry, which also ends any pointer current() gave.
    Done done = std::move(m_waiting.front().second);
    m_waiting.pop_front();
    ++m_answered;
    if (done) {
        MainQueue::shared().post([done = std::move(done), answer = std::move(answer)] { done(answer); });
    }
}

}  // namespace tessaron
