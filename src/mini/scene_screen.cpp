// The scene card is laid out by hand as its stacks would lay it out: the full form's two flexible
// spaces share the height the title, the number and the bar leave over; the compact form centres the
// number beside a column of the title and the bar.
#include "mini/scene_screen.h"

#include <algorithm>
#include <cmath>

#include "kit/painter.h"
#include "mini/readout_type.h"
#include "window/stage/scene_key.h"

namespace tessaron {
namespace {

constexpr RGB sceneScreenBlack{0, 0, 0};

}  // namespace

int SceneScreen::step() const {
    const double s = std::floor(glided * kBarDots);
    if (!(s > 0)) return 0;  // NaN too
    return static_cast<int>(std::min(s, static_cast<double>(kBarDots)));
}

std::string SceneScreen::status() const { return onTheBeat() ? "On the beat" : "Coming in"; }

std::string SceneScreen::accessibilityLabel() const {
    return "Scene " + std::to_string(number) + (onTheBeat() ? ", on the beat" : ", coming in");
}

void SceneScreen::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    painter.rect(min, max, sceneScreenBlack);
    if (compact)
        drawCompact(painter, min, max, theme);
    else
        drawFull(painter, min, max, theme);
}

float SceneScreen::drawTitle(Painter& painter, ImVec2 topLeft, float width, float titleSize, float statusSize,
                             const Theme& theme) const {
    const float kk = static_cast<float>(k);
    const FontFace title = Font::glyphic(titleSize * kk);
    const FontFace small = readout::system(statusSize * kk);
    const std::string said = status();
    const float baseline = topLeft.y + std::max(readout::ascent(title), readout::ascent(small));
    painter.text(title, {topLeft.x, baseline - readout::ascent(title)}, "Scene", theme.ink);
    // The status keeps to the right edge, at least 12 points from the title.
    const float statusX =
        std::max(topLeft.x + width - small.measure(said).x, topLeft.x + title.measure("Scene").x + 12);
    painter.text(small, {statusX, baseline - readout::ascent(small)}, said,
                 theme.ink.movedTowards(theme.bg, 0.38));
    return baseline + std::max(readout::descent(title), readout::descent(small)) - topLeft.y;
}

void SceneScreen::drawBar(Painter& painter, float x0, float x1, float y, float lit, float unlit,
                          const Theme& theme) const {
    const int shown = step();
    const float cell = (x1 - x0) / kBarDots;
    for (int i = 0; i < kBarDots; ++i) {
        const ImVec2 centre{x0 + cell * (static_cast<float>(i) + 0.5f), y};
        if (i < shown)
            painter.circle(centre, lit / 2, theme.ink);
        else
            painter.circle(centre, unlit / 2, theme.orbEmpty);
    }
}

void SceneScreen::drawFull(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float kk = static_cast<float>(k);
    const float gap = 10 * kk;
    const float titleHeight = drawTitle(painter, min, max.x - min.x, 17, 11, theme);
    const ImVec2 numberSize{55 * kk, 77 * kk};
    const float barHeight = 6 * kk;
    // Title, space, number, space, bar: four gaps; the spaces share what is left.
    const float spare = std::max(0.0f, (max.y - min.y) - titleHeight - numberSize.y - barHeight - 4 * gap);
    const float numberTop = min.y + titleHeight + 2 * gap + spare / 2;
    SceneNumber{.number = static_cast<int>(number),
                .colour = theme.ink,
                .faint = theme.orbEmpty,
                .filled = rows,
                .gone = 0,
                .pitch = 11 * kk,
                .dot = 7.9f * kk}
        .draw(painter, {min.x, numberTop}, numberSize);
    const float barY = numberTop + numberSize.y + 2 * gap + spare / 2 + barHeight / 2;
    drawBar(painter, min.x, max.x, barY, 6 * kk, 4.4f * kk, theme);
}

void SceneScreen::drawCompact(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float kk = static_cast<float>(k);
    const ImVec2 numberSize{33 * kk, 46.2f * kk};
    const float columnX = min.x + numberSize.x + 14 * kk;
    // The column's height: the title row, 8 points, the bar of 4.6-point dots.
    const FontFace title = Font::glyphic(13 * kk);
    const FontFace small = readout::system(10 * kk);
    const float rowHeight = std::max(readout::ascent(title), readout::ascent(small)) +
                            std::max(readout::descent(title), readout::descent(small));
    const float barHeight = 4.6f * kk;
    const float columnHeight = rowHeight + 8 * kk + barHeight;
    const float centreY = (min.y + max.y) / 2;
    SceneNumber{.number = static_cast<int>(number),
                .colour = theme.ink,
                .faint = theme.orbEmpty,
                .filled = rows,
                .gone = 0,
                .pitch = 6.6f * kk,
                .dot = 4.8f * kk}
        .draw(painter, {min.x, centreY - numberSize.y / 2}, numberSize);
    const float top = centreY - columnHeight / 2;
    drawTitle(painter, {columnX, top}, max.x - columnX, 13, 10, theme);
    drawBar(painter, columnX, max.x, top + rowHeight + 8 * kk + barHeight / 2, 4.6f * kk, 3.4f * kk, theme);
}

}  // namespace tessaron
