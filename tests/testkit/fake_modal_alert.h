// A modal alert for tests: it keeps every alert asked for, in order, and the test answers the oldest
// one as the user would (a button and the field's text), or lets it wait.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/modal_alert.h"

namespace tessaron::testkit {

class FakeModalAlert final : public ModalAlert {
public:
    void show(Request request, Done done) override {
        shown.push_back(request);
        m_waiting.emplace_back(std::move(request), std::move(done));
    }

    // Whether an alert waits for its answer.
    bool waiting() const { return !m_waiting.empty(); }
    // Answers the oldest waiting alert with the button at `button` (none: Escape). `text` is the
    // field's text; without it the field's initial text stands.
    void answer(std::optional<std::size_t> button, std::optional<std::string> text = std::nullopt) {
        if (m_waiting.empty()) return;
        auto [request, done] = std::move(m_waiting.front());
        m_waiting.pop_front();
        Answer a{button, text ? *text : request.field ? request.field->text : std::string()};
        if (done) done(std::move(a));
    }

    std::vector<Request> shown;  // every alert asked for, oldest first

private:
    std::deque<std::pair<Request, Done>> m_waiting;
};

}  // namespace tessaron::testkit
