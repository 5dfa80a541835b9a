// An effect kind as a menu item: the kind's glyph, 16 points square in the menu's text colour, before its
// title; the title alone when the glyph's picture could not be made. Main thread, inside an open menu.
#pragma once

#include "model/effect_kind.h"

namespace tessaron {

struct EffectMenuLabel {
    EffectKind kind;

    // Draws the item with `title`; answers whether it was chosen in this frame.
    bool item(const char* title, bool enabled = true) const;
};

}  // namespace tessaron
