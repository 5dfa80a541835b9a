// The app's modal alert: a message with a line of explanation under it, an optional text field and a row
// of buttons, shown over the window until the user answers. Code that asks the user something calls
// show() on the ModalAlert it was given; the answer comes back on a later frame. In the app that is
// ModalAlert::app(), a queue that a view of the window (window/modal_alert_view.h) draws one alert at a
// time; tests hand their callers a fake (tests/testkit/fake_modal_alert.h) and answer through it.
// Keys: Enter answers the first button (the default), Escape cancels (no button).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaron {

class ModalAlertQueue;

class ModalAlert {
public:
    // A single-line text field under the informative text.
    struct TextField {
        std::string placeholder;  // shown grey while the field is empty
        std::string text;         // the text it starts with
        bool focus = true;        // takes the keyboard focus when the alert shows
        float width = 260;        // points
        float height = 24;        // points
    };

    struct Request {
        std::string message;      // the first, bold line
        std::string informative;  // the smaller text under it; may be empty
        std::optional<TextField> field;
        std::vector<std::string> buttons;  // the first is the default (Enter); at least one
    };

    struct Answer {
        std::optional<std::size_t> button;  // the place in `buttons` clicked; none when cancelled
        std::string text;                   // the field's text when answered; empty without a field
        // Whether the first (default) button answered.
        bool first() const { return button == std::size_t{0}; }
        // The field's text with white space and line breaks trimmed from both ends.
        std::string trimmedText() const;
    };

    using Done = std::function<void(Answer)>;

    virtual ~ModalAlert() = default;

    // Shows the alert; `done` gets the answer on the main thread, on a later frame and never inside this
    // call. An alert asked while another shows waits its turn. Main thread.
    virtual void show(Request request, Done done) = 0;

    // The app's alert, drawn by the main window; lives for the whole run.
    static ModalAlertQueue& app();
};

// Alerts waiting to be drawn, oldest first; the oldest is the one on show.
class ModalAlertQueue final : public ModalAlert {
public:
    void show(Request request, Done done) override;
    // The alert on show; null when none waits. Main thread.
    const Request* current() const;
    // Answers the alert on show: it leaves the queue and its `done` runs at the main queue's next drain
    // (never while a view draws). Nothing when none shows. Main thread.
    void answer(Answer answer);
    // How many alerts wait, the one on show included.
    std::size_t waiting() const { return m_waiting.size(); }
    // How many alerts were shown so far: a new number means a new alert on show (views reset their
    // fields and focus on it).
    std::size_t shownCount() const { return m_answered + (m_waiting.empty() ? 0 : 1); }

private:
    std::deque<std::pair<Request, Done>> m_waiting;
    std::size_t m_answered = 0;
};

}  // namespace tessaron
