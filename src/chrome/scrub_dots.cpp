// The columns sample the overview at their own place in the song, so a row of any width reads the first
// level at its left end and the last at its right. Levels outside 0…1 are held to at most four dots, so
// a row never draws more than four circles a column.
#include "chrome/scrub_dots.h"

#include <algorithm>
#include <cmath>

#include "kit/painter.h"

namespace tessaron {

std::vector<ScrubDots::Column> ScrubDots::columns(float width) const {
    const int cols = std::isfinite(width) && width > 0 ? static_cast<int>(width / kPitch) : 0;
    const int n = std::max(cols, 1);
    std::vector<Column> out;
    out.reserve(static_cast<std::size_t>(n));
    const auto count = static_cast<double>(overview.size());
    for (int i = 0; i < n; ++i) {
        Column c;
        c.x = kPitch * static_cast<float>(i) + kPitch / 2;
        c.t = cols >= 2 ? static_cast<double>(i) / (n - 1) : 0.0;
        double v = 0;
        if (!overview.empty()) {
            const auto j = std::min(static_cast<std::size_t>(c.t * (count - 1)), overview.size() - 1);
            v = static_cast<double>(overview[j]) * 3;
        }
        if (!std::isfinite(v)) v = 0;
        const double k = std::round(std::clamp(v, -1.0, 3.0));  // halves away from zero
        c.dots = k < 0 ? 0 : static_cast<int>(k) + 1;
        c.lit = lit ? (lit->first <= c.t && c.t <= lit->second) : c.t <= progress;
        out.push_back(c);
    }
    return out;
}

float ScrubDots::dotY(float height, int dots, int m) {
    const int k = dots - 1;
    return height / 2 + kPitch * (static_cast<float>(m) - static_cast<float>(k) / 2);
}

void ScrubDots::draw(Painter& painter, ImVec2 topLeft, ImVec2 size, const Theme& theme) const {
    const float w = size.x;
    const float h = size.y;
    if (loop) {
        const float from = w * static_cast<float>(loop->first);
        const float to = from + std::max(w * static_cast<float>(loop->second) - from, 0.0f);
        painter.rect({topLeft.x + from, topLeft.y}, {topLeft.x + to, topLeft.y + h}, theme.ink, 0.07);
    }
    for (const Column& c : columns(w)) {
        const RGB& colour = c.lit ? theme.ink : theme.orbEmpty;
        for (int m = 0; m < c.dots; ++m) {
            painter.circle({topLeft.x + c.x, topLeft.y + dotY(h, c.dots, m)}, kDot / 2, colour);
        }
    }
    if (hover) {
        const float x = topLeft.x + w * static_cast<float>(*hover) - 0.5f;
        painter.rect({x, topLeft.y + 2}, {x + 1, topLeft.y + h - 2}, theme.ink.movedTowards(theme.bg, 0.38),
                     0.6);
    }
    if (playhead) {
        const float x = topLeft.x + w * static_cast<float>(progress) - 0.5f;
        painter.rect({x, topLeft.y}, {x + 1, topLeft.y + h}, theme.ink);
    }
}

}  // namespace tessaron
