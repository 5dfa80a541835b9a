// `SpeakerGrille`: the mini player's speaker, rows of round holes drilled into the body, each with a thin
// bright crescent under it. Five rows at a pitch of 3k, as many columns as fit, centred. A drawing only:
// it takes no input and is hidden from accessibility. Main thread.
#pragma once

#include <imgui.h>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct SpeakerGrille {
    static constexpr int kRows = 5;

    Theme theme;
    double k = 1;

    // The columns that fit a width of `width` points: (width + 0.01) ÷ 3k, cut towards zero.
    int columns(float width) const;
    // The opacities of the holes (black) and of their highlights (white) on this theme.
    struct Alphas {
        double hole = 0;
        double highlight = 0;
    };
    static Alphas alphas(const Theme& theme);

    // Draws the holes into min…max; nothing when not one column fits.
    void draw(Painter& painter, ImVec2 min, ImVec2 max) const;
};

}  // namespace tessaron
