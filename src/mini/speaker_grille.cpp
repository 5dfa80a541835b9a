/*
 * Paints a centred grid of round holes, its column count taken from the width and its opacities
 * from the theme.
 */
#include "mini/speaker_grille.h"

#include <cmath>

#include "kit/painter.h"

namespace tessaron {

int SpeakerGrille::columns(float width) const {
    const double pitch = 3 * k;
    if (pitch <= 0) return 0;
    // The 0.01 keeps a column that float rounding would lose: at k 1, a width of 29.995 gives 10,
    // not 9.
    const double n = std::trunc((static_cast<double>(width) + 0.01) / pitch);
    return n > 0 ? static_cast<int>(n) : 0;
}

SpeakerGrille::Alphas SpeakerGrille::alphas(const Theme& theme) {
    if (theme.keyTone) return theme.isLight ? Alphas{0.5, 0.32} : Alphas{0.6, 0.12};
    return theme.isLight ? Alphas{0.3, 0.9} : Alphas{0.55, 0.12};
}

void SpeakerGrille::draw(Painter& painter, ImVec2 min, ImVec2 max) const {
    const float w = max.x - min.x, h = max.y - min.y;
    const int n = columns(w);
    if (n < 1) return;
    const auto p = static_cast<float>(3 * k);
    const auto r = static_cast<float>(0.78 * k);
    // n centres span n - 1 pitches: 30 points at k 1 hold 10 columns, starting 1.5 in.
    const float x0 = (w - p * static_cast<float>(n - 1)) / 2;
    // The 4 is kRows - 1 and must change with it.
    const float y0 = (h - 4 * p) / 2;
    const Alphas a = alphas(theme);
    const auto drop = static_cast<float>(0.35 * k);
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < n; ++j) {
            const ImVec2 c{min.x + x0 + p * static_cast<float>(j), min.y + y0 + p * static_cast<float>(i)};
            // Painted first, so that the hole laid over it leaves just the lower edge clear.
            painter.circle({c.x, c.y + drop}, r, RGB{1, 1, 1}, a.highlight);
            painter.circle(c, r, RGB{0, 0, 0}, a.hole);
        }
}

}  // namespace tessaron
