/*
 * Lays out the volume card from top to bottom: a header with the title and the percentage in dot
 * digits, then the row of dots below it. Text and dots are both worked out from the same volume on
 * each draw, and nothing is kept between draws.
 */
#include "mini/volume_card.h"

#include <algorithm>
#include <cmath>

#include "kit/dot_digits.h"
#include "kit/painter.h"
#include "mini/readout_type.h"

namespace tessaron {
namespace {

constexpr RGB volumeCardBlack{0, 0, 0};

}  // namespace

std::string VolumeCard::percentText() const {
    const double v = std::round(volume * 100);  // halves away from zero
    // Clamped before the cast, since converting a double beyond the range of long long is
    // undefined; NaN and infinities read "0".
    return std::isfinite(v) ? std::to_string(static_cast<long long>(std::clamp(v, -1e15, 1e15))) : "0";
}

int VolumeCard::litDots() const {
    // Dot 0 would pass the test below even at volume 0, so silence is caught here, and NaN with
    // it.
    if (!(volume > 0)) return 0;
    int lit = 0;
    // At volume 0.5, dots 0 to 9 pass (9 ÷ 19 ≈ 0.474) and dot 10 does not (0.526), so 10 are lit.
    for (int i = 0; i < kDots; ++i)
        if (static_cast<double>(i) / (kDots - 1) <= volume + 0.0001) ++lit;
    return lit;
}

std::string VolumeCard::accessibilityLabel() const { return "Volume " + percentText() + " percent"; }

void VolumeCard::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float kk = static_cast<float>(k);
    painter.rect(min, max, volumeCardBlack);
    // The header on one baseline: "Volume" at the left, the digits at the right, at least 12 points apart.
    const FontFace title = Font::glyphic(17 * kk);
    const DotDigits digits{.text = percentText(),
                           .pitch = 2.6f * kk,
                           .dot = 1.8f * kk,
                           .grid = true,
                           .alignment = DotDigits::Alignment::trailing};
    const ImVec2 digitsSize = digits.size();
    const float baseline = min.y + std::max(readout::ascent(title), digitsSize.y);
    painter.text(title, {min.x, baseline - readout::ascent(title)}, "Volume", theme.ink);
    // On a narrow card the digits run past the right edge rather than over the title.
    const float digitsX = std::max(max.x - digitsSize.x, min.x + title.measure("Volume").x + 12);
    digits.draw(painter, {digitsX, baseline - digitsSize.y}, theme);
    const float header = baseline + readout::descent(title) - min.y;

    const float y = min.y + header + 10 * kk + 3 * kk;  // the row is as high as a lit dot
    const int lit = litDots();
    const float cell = (max.x - min.x) / kDots;
    for (int i = 0; i < kDots; ++i) {
        const ImVec2 centre{min.x + cell * (static_cast<float>(i) + 0.5f), y};
        if (i < lit)
            painter.circle(centre, 3 * kk, theme.ink);
        else
            painter.circle(centre, 2.2f * kk, theme.orbEmpty);
    }
}

}  // namespace tessaron
