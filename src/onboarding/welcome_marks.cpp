// ImGui has no blur: a lit dot's glow is a few concentric translucent circles reaching out to about the
// blur's radius, and the word's shadow likewise a few faint copies around it.
#include "onboarding/welcome_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/fonts.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

// Draws an animated dot grid, the dark screen it appears on, and a row of page dots. Nothing is
// kept here between frames: elapsed seconds become a Pose, and its tp decides through rings, flash
// and lit which dots show. WelcomeMark::draw hands the pose's scale and lift to PowerOnMark::draw
// and adds the word once that has some opacity. The page dots are separate and follow page, pages
// and the theme.
constexpr float kWordSize = 46;  // points
const RGB kGrey{0.92, 0.92, 0.92};

}  // namespace

int PowerOnMark::rings(double tp) {
    // One ring at first, a second from 0.07 as the flash ends, then another per 0.04: 0.12 gives
    // floor(1.25) + 2 = 3.
    return std::clamp(static_cast<int>(std::floor((tp - 0.07) / 0.04)) + 2, 1, 4);
}

bool PowerOnMark::flash(double tp) { return tp < 0.07; }

int PowerOnMark::lit(double tp) {
    // The formula below stops at 15, reached at 0.2 + 14 × 0.032 = 0.648, so the accent dot waits
    // for kComplete.
    if (tp >= kComplete) return 16;
    return std::clamp(static_cast<int>(std::floor((tp - 0.2) / 0.032)) + 1, 0, 15);
}

const int (&PowerOnMark::path())[16][2] {
    static const int cells[16][2] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6}, {4, 2},
                                     {4, 3}, {4, 4}, {4, 5}, {4, 6}, {2, 4}, {2, 5}, {2, 6}, {0, 6}};
    return cells;
}

void PowerOnMark::draw(Painter& painter, ImVec2 topLeft, float scale) const {
    if (tp < 0) return;
    const int ringCount = rings(tp), litCount = lit(tp);
    const double a0 = flash(tp) ? 1 : 0;
    const float p = pitch * scale;
    const float side = 7 * pitch;
    // Keeps the centre fixed while scaling: at scale 0.4 a 280-point side is inset by 280 × 0.6 /
    // 2 = 84 points.
    const ImVec2 origin{topLeft.x + side * (1 - scale) / 2, topLeft.y + side * (1 - scale) / 2};
    int position[7][7];
    for (auto& row : position) std::fill(std::begin(row), std::end(row), -1);
    for (int i = 0; i < 16; ++i) position[path()[i][0]][path()[i][1]] = i;
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 7; ++c) {
            const ImVec2 centre{origin.x + (c + 0.5f) * p, origin.y + (r + 0.5f) * p};
            const int at = position[r][c];
            if (at >= 0 && at < litCount) {
                const RGB& colour = at == 15 ? live : ink;
                const float radius = 0.31f * p, blur = 0.18f * p;
                for (int k = 3; k >= 1; --k)
                    painter.circle(centre, radius + blur * static_cast<float>(k) / 3, colour, 0.55 / 4);
                painter.circle(centre, radius, colour);
                continue;
            }
            // Counts square rings out from the centre cell, 0 to 3, so a ringCount of 4 reaches
            // the corners.
            const int d = std::max(std::abs(r - 3), std::abs(c - 3));
            if (d + 0.5 < ringCount) {
                const double a = d == 0 ? a0 : 0;
                painter.circle(centre, static_cast<float>(0.1 * p * (1 + 1.8 * a)), ink,
                               std::min(1.0, 0.3 + 1.1 * a));
            }
        }
}

WelcomeMark::Pose WelcomeMark::pose(double t) {
    Pose pose;
    pose.tp = (t - 0.4) / 3;
    // Shrinking starts at 2.87 s, after the path completes at 0.4 + 3 × 0.72 = 2.56 s, and ends at
    // 3.47 s; kRestAt repeats that end, so change them together.
    const double p = std::clamp((t - 2.87) / 0.6, 0.0, 1.0);
    const double e = p * p * (3 - 2 * p);
    pose.scale = 1 - 0.6 * e;
    pose.lift = -40 * e;
    // 140 is half the unscaled mark, which puts the word's centre 48 points below the mark's lower
    // edge: 188 at the start, -40 + 56 + 48 = 64 at rest.
    pose.wordBelow = std::max(pose.lift + 140 * pose.scale + 48, 64.0);
    pose.wordOpacity = e;
    return pose;
}

void WelcomeMark::draw(ImVec2 min, ImVec2 max, double t) const {
    const Pose pose = WelcomeMark::pose(still ? 100 : t);
    const Theme& theme = KitContext::current().theme();
    GlassScreen{12, 1, 4}.draw(min, max, [&](ImVec2 a, ImVec2 b) {
        Painter painter = Painter::window();
        painter.rect(a, b, {0, 0, 0});
        const ImVec2 centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
        const PowerOnMark mark{pose.tp, kGrey, theme.onDark().live, 40};
        const float side = 7 * mark.pitch;
        mark.draw(painter, {centre.x - side / 2, centre.y - side / 2 + static_cast<float>(pose.lift)},
                  static_cast<float>(pose.scale));
        if (pose.wordOpacity <= 0) return;
        const FontFace face = Font::glyphic(kWordSize);
        const char* word = "Tessaron";
        const ImVec2 size = face.measure(word);
        const ImVec2 at{centre.x - size.x / 2, centre.y + static_cast<float>(pose.wordBelow) - size.y / 2};
        for (const ImVec2 offset : {ImVec2{-2, 0}, ImVec2{2, 0}, ImVec2{0, -2}, ImVec2{0, 2}})
            painter.text(face, {at.x + offset.x, at.y + offset.y}, word, {1, 1, 1},
                         0.25 / 4 * pose.wordOpacity);
        painter.text(face, at, word, kGrey, pose.wordOpacity);
    });
}

WelcomeDots::Dot WelcomeDots::dot(int i, const Theme& theme) const {
    if (i == page) return {theme.ink, 3.2f};
    if (i < page) return {theme.ink.movedTowards(theme.bg, 0.38), 1.3f};
    // In a light theme the pages ahead stay closer to the ink than those passed; otherwise both
    // look alike.
    return {theme.ink.movedTowards(theme.bg, theme.isLight ? 0.28 : 0.38), 1.3f};
}

void WelcomeDots::draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const {
    for (int i = 0; i < pages; ++i) {
        const Dot d = dot(i, theme);
        painter.circle({topLeft.x + kStep * static_cast<float>(i) + kStep / 2, topLeft.y + kHeight / 2},
                       d.radius, d.colour);
    }
}

}  // namespace tessaron
