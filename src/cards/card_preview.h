// The card preview: a small live picture of what an effect card's effect makes. The stage renderer,
// while it draws the stage, copies each card's output into a 128 × 72 texture it files in
// `AppModel::cardPreviews` under the card's id; the preview shows that texture, stretched to its frame,
// on every drawn frame, and plain opaque black while the card has none. It never renders the effect
// itself. Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include "platform/core/uuid.h"

namespace tessaron {

class AppModel;

struct CardPreview {
    const AppModel* model = nullptr;  // holder of the textures; none shows black
    Uuid id = {};                     // the effect card whose texture is shown

    // The GL texture the preview shows now, 0 for none.
    unsigned texture() const;
    // Draws the preview at the cursor, `size` points large.
    void show(ImVec2 size) const;
};

}  // namespace tessaron
