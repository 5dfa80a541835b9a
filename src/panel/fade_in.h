// Pieces of the panel's cards that come and go with a setting (a row, a note, a card's open rows) fade
// in as they come, on the standard spring, at once under Reduce Motion. Main thread, inside a kit frame.
#pragma once

#include <imgui.h>

#include <algorithm>

#include "kit/kit_context.h"
#include "kit/spring.h"

namespace tessaron {

// The opacity (0…1) of the piece `id` (in the current ID scope) this frame: 0 on its first frame on
// screen, rising to 1.
inline double fadeIn(const char* id) {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    Animated& shown = kit.state<Animated>(ImGui::GetID(id), &appeared);
    if (appeared) {
        shown.jump(kit.reduceMotion() ? 1 : 0);
        shown.animate(1, Animation::uiSpring);
    }
    shown.step(kit.deltaTime());
    return std::clamp(shown.value(), 0.0, 1.0);
}

}  // namespace tessaron
