// The modal alert over the main window: draws the alert on show of a ModalAlertQueue as an ImGui modal
// popup (the message in the larger face, the informative text, the text field with its text selected so
// that typing replaces it, the buttons at the right with the default one rightmost) and answers it when a
// button is clicked, Enter is pressed (the first button) or Escape is pressed (no button). Main thread,
// inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/modal_alert.h"

union SDL_Event;

namespace tessaron {

class WindowHost;

class ModalAlertView {
public:
    ModalAlertView() = default;
    ~ModalAlertView();
    ModalAlertView(const ModalAlertView&) = delete;
    ModalAlertView& operator=(const ModalAlertView&) = delete;

    // Watches the window's key presses (never taking them), so that a tap of Enter or Escape shorter
    // than a frame still answers; once per host. Outside a frame.
    void start(WindowHost& host);
    // What the watch does with one event: a press of Enter or Escape while an alert shows is kept for
    // the next draw. Answers false (the event goes on to ImGui).
    bool filter(const SDL_Event& event);
    // Draws the alert on show of `queue`, if any, and answers it on the user's click or key. The answer
    // reaches the asker at the main queue's next drain.
    void draw(ModalAlertQueue& queue);
    // Whether an alert showed in the last frame drawn (the menus' keys wait meanwhile).
    bool showing() const { return m_showing; }
    // Where the last frame drew each button, by its place in the request (centres, points).
    std::vector<ImVec2> buttonsAt;

private:
    std::size_t m_shown = 0;  // the queue's count of the alert the field belongs to
    std::string m_text;       // the field's text while it is edited
    bool m_focusField = false;
    bool m_showing = false;
    bool m_tappedEnter = false;  // pressed since the last draw, seen by the window watch
    bool m_tappedEscape = false;
    WindowHost* m_host = nullptr;
    int m_filter = 0;
};

}  // namespace tessaron
