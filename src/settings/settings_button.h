// The text buttons of the settings panes ("Show", "Reset"): a title at 13 points in ink on a raised
// hardware key, padded 5 points above and below and 10 left and right. No tick: the panes' buttons act
// without one. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <string>

namespace tessaron {

struct SettingsButton {
    static constexpr float kPaddingV = 5;   // points above and below the title
    static constexpr float kPaddingH = 10;  // points left and right of it

    std::string title;  // drawn as it stands

    // The key's size in points, padding included.
    ImVec2 size() const;
    // Draws the key at the cursor; true when it was clicked this frame.
    bool show(const char* id) const;
};

}  // namespace tessaron
