/*
 * Works out how a morph between two pictures looks at time `t` and paints it. The level functions
 * turn the time into a strength per row, `cells` uses them to settle one colour and level for each
 * cell, and `draw` paints those dots before laying the fading images on top. Nothing is kept
 * between frames, so the result depends only on the fields.
 */
#include "window/listening/listen_icon_frame.h"

#include <algorithm>

#include "kit/painter.h"

namespace tessaron {

namespace {

double listenIconFrameClamp01(double x) { return std::clamp(x, 0.0, 1.0); }

double cube(double x) { return x * x * x; }

// The bottom row, 6, starts at 0.05 s and row 0 at 0.05 + 6 × 0.026 = 0.206 s.
double rowDelay(int row) { return ListenIconFrame::kRowBase + ListenIconFrame::kRowStep * (6 - row); }

// The image of `picture` over the square, at `opacity`.
void listenIconFrameDrawImage(Painter& painter, const AppPicture& picture, ImVec2 min, float side,
                              double opacity) {
    if (opacity <= 0 || !picture.pixels) return;
    const ActionImage image = picture.image();
    if (image.texture == 0) return;  // no GL context: nothing to show it with
    painter.premultipliedPolygon(
        image.texture, {min, {min.x + side, min.y}, {min.x + side, min.y + side}, {min.x, min.y + side}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, opacity, picture.pixels.get());
}

}  // namespace

// Drops fast, then eases out: at 0.085 s the bottom row is halfway through its fade and 0.5 cubed
// leaves 0.125. The clamp holds 1 before the row starts and 0 afterwards.
double ListenIconFrame::oldLevel(double t, int row) {
    return cube(1 - listenIconFrameClamp01((t - rowDelay(row)) / kDotFade));
}

// The 0.09 s gap outlasts the 0.07 s fade, so a row's old dots are gone 0.02 s before its new ones
// begin and one colour per cell is enough.
double ListenIconFrame::newLevel(double t, int row) {
    return 1 - cube(1 - listenIconFrameClamp01((t - rowDelay(row) - kGap) / kDotFade));
}

std::array<ListenIconFrame::Cell, 49> ListenIconFrame::cells() const {
    std::array<Cell, 49> out{};
    // A missing picture, row or column counts as a dark dot.
    const auto dotOf = [](const AppPicture* picture, int r, int k) -> std::optional<RGB> {
        if (!picture || picture->dots.size() <= static_cast<std::size_t>(r)) return std::nullopt;
        const auto& row = picture->dots[static_cast<std::size_t>(r)];
        return row.size() > static_cast<std::size_t>(k) ? row[static_cast<std::size_t>(k)] : std::nullopt;
    };
    for (int r = 0; r < 7; ++r) {
        const double old = oldLevel(t, r);
        const double fresh = newLevel(t, r);
        for (int k = 0; k < 7; ++k) {
            Cell& cell = out[static_cast<std::size_t>(r * 7 + k)];
            if (auto colour = dotOf(to, r, k); fresh > 0 && colour)
                cell = {colour, fresh};
            else if (auto was = dotOf(from, r, k); old > 0 && was)
                cell = {was, old};
        }
    }
    return out;
}

double ListenIconFrame::fromOpacity() const {
    if (!from || t >= kOldFade) return 0;
    return cube(1 - listenIconFrameClamp01(t / kOldFade));
}

double ListenIconFrame::toOpacity() const {
    if (!to || t <= kNewStart) return 0;
    return 1 - cube(1 - listenIconFrameClamp01((t - kNewStart) / kNewFade));
}

void ListenIconFrame::draw(Painter& painter, ImVec2 min, float side) const {
    const float c = side / 7;
    const auto all = cells();
    for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 7; ++k) {
            const Cell& cell = all[static_cast<std::size_t>(r * 7 + k)];
            const ImVec2 centre{min.x + c * (static_cast<float>(k) + 0.5f),
                                min.y + c * (static_cast<float>(r) + 0.5f)};
            // The grid dot fades as the coloured one grows from radius 0.14 to 0.36 of a cell, so
            // an empty cell shows the grid dot at full strength.
            if (cell.level < 1) painter.circle(centre, 0.14f * c, grid.rgb, grid.opacity * (1 - cell.level));
            if (cell.colour)
                painter.circle(centre, c * (0.14f + 0.22f * static_cast<float>(cell.level)), *cell.colour,
                               cell.level);
        }
    // Painted last so that an opaque image covers its dots.
    if (from) listenIconFrameDrawImage(painter, *from, min, side, fromOpacity());
    if (to) listenIconFrameDrawImage(painter, *to, min, side, toOpacity());
}

}  // namespace tessaron
