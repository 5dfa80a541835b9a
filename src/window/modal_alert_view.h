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

namespace tessaron {

class ModalAlertView {
public:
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
};

}  // namespace tessaron
