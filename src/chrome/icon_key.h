// `IconKey`: the small hardware key of the header and the stage's bars, one dot icon on a key face that
// runs one action. The icon plays its frames while the pointer rests on the key. Main thread, inside an
// ImGui frame.
#pragma once

#include <imgui.h>

#include <functional>
#include <string>

#include "kit/values/dot_icon.h"

namespace tessaron {

struct IconKey {
    static constexpr float kIconHeight = 20;  // points: the icon's frame; the key adds its padding

    const DotIcon* icon = nullptr;
    std::string label = {};  // accessibility label; not drawn
    std::string help = {};   // tooltip
    std::function<void()> action = nullptr;

    // The key's size in points, padding included.
    static ImVec2 size();
    // Draws the key at the cursor. A click gives an alignment tap, then runs `action`; inside an
    // ImGui disabled block the key is greyed and neither taps nor acts.
    void show(const char* id) const;
};

}  // namespace tessaron
