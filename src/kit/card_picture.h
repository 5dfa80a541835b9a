// The small animated dot picture in an effect card's header: the effect's 12 × 12 loop stepping with the
// music while the effect is on and heard, with dot effects of its own for four changes of state:
// switching sweeps the picture from lit to dim or back three rows at a time, a resting effect (on but
// not heard) thins to every other dot, a card being removed loses its dots 24 at a time in an order of
// its own, and a card just added sweeps on when it first shows. Main thread.
#pragma once

#include <imgui.h>

#include <span>
#include <vector>

#include "kit/values/key_glyph.h"

namespace tessaron {

class Painter;
class Uuid;

struct CardPicture {
    std::span<const GlyphPicture> frames = {};  // the effect's loop
    bool on = false;                            // the effect is enabled
    bool resting = false;                       // enabled but not heard
    int gone = 0;                     // removal steps: each hides 24 more dots of `order`; 6 hides all
    std::span<const int> order = {};  // dot indices (row × 12 + column) in the order they disappear
    bool sweepIn = false;             // sweep on when first shown (read on the first frame only)

    // The order in which a card's dots disappear: a shuffle of 0 … 143 driven by the identifier's first
    // eight bytes, always the same for the same identifier.
    static std::vector<int> dotOrder(const Uuid& id);

    // Draws it `width` points square from `topLeft`; `id` keys its state, which its sweep and thinning
    // steps share, so steps still waiting after the view has gone write where nothing reads.
    void draw(Painter& painter, ImVec2 topLeft, float width, ImGuiID id) const;
    // As an ImGui item at the cursor, `size` points square.
    void show(const char* id, float size) const;
};

}  // namespace tessaron
