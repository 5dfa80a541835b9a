// The dot tape. Every dot is a plain value so the picture can be tested and drawn by other views; the
// ring's order is what makes the dark gap travel round the reel, so it is sorted once and kept.
#include "export_sheet/dot_tape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "export_sheet/record_light.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

// The reel's lit cells, row by row.
constexpr std::array<std::array<int, 4>, 12> kRows = {{{4, 5, 6, 7},
                                                       {2, 3, 8, 9},
                                                       {1, 10, -1, -1},
                                                       {1, 10, -1, -1},
                                                       {0, 11, -1, -1},
                                                       {0, 5, 6, 11},
                                                       {0, 5, 6, 11},
                                                       {0, 11, -1, -1},
                                                       {1, 10, -1, -1},
                                                       {1, 10, -1, -1},
                                                       {2, 3, 8, 9},
                                                       {4, 5, 6, 7}}};

// NaN is tested first because std::clamp would hand it back unchanged, and turning NaN into an int
// in woundRight is undefined.
double held(double progress) { return std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0); }

}  // namespace

// kRows names 36 cells and the hub test drops four, which leaves the 32 the array holds. The sort
// runs once, inside the initialiser of a local static, which C++ guards, so the first call may
// come from any thread.
const std::array<DotTape::Cell, 32>& DotTape::ring() {
    static const std::array<Cell, 32> sorted = [] {
        std::vector<Cell> cells;
        for (int row = 0; row < 12; ++row)
            for (int column : kRows[static_cast<std::size_t>(row)]) {
                if (column < 0) continue;
                const double dx = column - 5.5, dy = row - 5.5;
                // Hub cells lie half a cell off the centre both ways: 0.25 + 0.25 = 0.5, within 1.
                // The other cells in kRows are far outside that.
                if (dx * dx + dy * dy <= 1.0) continue;  // the hub
                cells.push_back({column, row});
            }
        // Rows grow downwards, so a rising atan2 runs clockwise on screen. Cell (0, 5) comes first
        // at about −3.05 radians and (0, 6) last at about 3.05. The half-cell centre keeps every
        // cell off the exact ±π seam.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
            return std::atan2(a.row - 5.5, a.column - 5.5) < std::atan2(b.row - 5.5, b.column - 5.5);
        });
        std::array<Cell, 32> out{};
        // The bound protects the array, but fewer than 32 cells would leave {0, 0} entries at its
        // end, so an edit of kRows must keep the count.
        std::copy_n(cells.begin(), std::min<std::size_t>(cells.size(), 32), out.begin());
        return out;
    }();
    return sorted;
}

const std::array<DotTape::Cell, 4>& DotTape::hub() {
    static constexpr std::array<Cell, 4> cells = {{{5, 5}, {6, 5}, {5, 6}, {6, 6}}};
    return cells;
}

// The cast cuts towards zero: progress 0.5 gives 1.5 and so one layer, and the third layer appears
// only at exactly 1.
int DotTape::woundRight() const { return static_cast<int>(held(progress) * 3); }

int DotTape::layerCount(int u) {
    const double radius = 2.4 + 1.2 * u;  // in pitches
    // The circumference is shared out at about 1.3 pitches a dot: for u = 0, 2π × 2.4 / 1.3 ≈
    // 11.6, so 11 dots.
    return std::max(static_cast<int>(2 * std::numbers::pi * radius / 1.3), 6);
}

bool DotTape::inGap(int i, std::int64_t gap) {
    // C++ gives % the sign of its left side, hence the second round. With i = 0 and gap = 2, −2
    // becomes 30 and the dot stays lit; dots 2, 3 and 4 are the dark ones.
    const std::int64_t r = ((static_cast<std::int64_t>(i) - gap) % 32 + 32) % 32;
    return r < 3;
}

DotTape::Picture DotTape::picture(ImVec2 size, const Theme& theme) const {
    const double w = size.x, h = size.y;
    // One pitch in points. It grows with the width up to 2.4, reached at 112.8 points; wider
    // frames spread the reels apart without enlarging them.
    const double d = std::min(w / 47, 2.4);
    const double cy = 0.44 * h;
    const int k = woundRight();
    const double r0 = 0.38 * d;
    const RGB faint = faintInk(theme);
    // The layers' phase: step × 0.05 radians, as a double (a step of 6 × 10⁹ still turns smoothly).
    const double phase = std::remainder(static_cast<double>(step) * 0.05, 2 * std::numbers::pi);

    Picture out;
    // Dots are painted in the order they are added, so the order of these calls decides what
    // covers what.
    auto dot = [&](double x, double y, double diameter, const RGB& colour, double opacity = 1) {
        out.dots.push_back(
            {{static_cast<float>(x), static_cast<float>(y)}, static_cast<float>(diameter), colour, opacity});
    };
    auto reel = [&](double x, int layers, std::int64_t gap) {
        const auto& cells = ring();
        for (int i = 0; i < 32; ++i) {
            const Cell& c = cells[static_cast<std::size_t>(i)];
            // A stopped tape shows a full ring. Gap dots change colour and are not left out, so
            // the ring adds 32 dots either way.
            const bool dark = running && inGap(i, gap);
            dot(x + (c.column - 5.5) * d, cy + (c.row - 5.5) * d, 2 * r0, dark ? theme.orbEmpty : theme.ink);
        }
        for (int u = 0; u < layers; ++u) {
            // The same radius formula as in layerCount, here in points; change both together or
            // the spacing of the dots drifts.
            const double radius = (2.4 + 1.2 * u) * d;
            const int n = layerCount(u);
            for (int j = 0; j < n; ++j) {
                const double a = phase + 2 * std::numbers::pi * j / n;
                dot(x + radius * std::cos(a), cy + radius * std::sin(a), 1.2 * r0, faint, 0.55);
            }
        }
        for (const Cell& c : hub()) dot(x + (c.column - 5.5) * d, cy + (c.row - 5.5) * d, 2 * r0, theme.ink);
    };
    // The two reels share three layers between them: at progress 0.5, k is 1, so the left reel
    // keeps two and the right has one.
    reel(0.3 * w, 3 - k, step);
    // The right reel's gap turns twice as fast and starts 4 dots ahead; wrapping keeps it in range.
    reel(0.7 * w, k, static_cast<std::int64_t>(2 * static_cast<std::uint64_t>(step) + 4));

    // The tape leaves the left reel's outer side, runs level 10 points above the bottom edge and
    // climbs to the right reel's outer side. The level part passes behind the head's plate, which
    // spans h − 14 to h − 7.
    const std::array<ImVec2, 4> path = {
        ImVec2{static_cast<float>(0.3 * w - 3.2 * d), static_cast<float>(cy + 5.2 * d)},
        ImVec2{static_cast<float>(0.38 * w), static_cast<float>(h - 10)},
        ImVec2{static_cast<float>(0.62 * w), static_cast<float>(h - 10)},
        ImVec2{static_cast<float>(0.7 * w + 3.2 * d), static_cast<float>(cy + 5.2 * d)}};
    for (std::size_t s = 0; s + 1 < path.size(); ++s) {
        const ImVec2 a = path[s], b = path[s + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        // About one step every 4 points: a 30-point stretch gets 7 steps and 8 dots, both ends
        // included. The minimum of 1 avoids dividing by zero when a stretch has no length.
        const int n = std::max(static_cast<int>(length * 0.25), 1);
        for (int j = 0; j <= n; ++j)
            dot(a.x + (b.x - a.x) * static_cast<double>(j) / n,
                a.y + (b.y - a.y) * static_cast<double>(j) / n, 1.8, faint);
    }

    out.headMin = {static_cast<float>(w / 2 - 7), static_cast<float>(h - 14)};
    out.headMax = {out.headMin.x + 14, out.headMin.y + 7};
    out.headColour = faint;
    if (running)
        out.headLight = Dot{{static_cast<float>(w / 2 - 1.6 + 1.2), static_cast<float>(h - 12.1 + 1.2)},
                            2.4f,
                            recordColour(theme),
                            1};
    return out;
}

void DotTape::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const Picture p = picture({max.x - min.x, max.y - min.y}, theme);
    auto at = [&](ImVec2 v) { return ImVec2{min.x + v.x, min.y + v.y}; };
    // The picture's dots are relative to its own corner, so each is shifted by `min`. The plate
    // and light follow because they must cover the tape.
    for (const Dot& d : p.dots) painter.circle(at(d.centre), d.diameter / 2, d.colour, d.opacity);
    painter.rect(at(p.headMin), at(p.headMax), p.headColour, 1, 1.5f);
    if (p.headLight) painter.circle(at(p.headLight->centre), p.headLight->diameter / 2, p.headLight->colour);
}

void DotTape::show(ImVec2 size) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    draw(painter, at, {at.x + size.x, at.y + size.y}, KitContext::current().theme());
    // Painting does not move ImGui's cursor, so this item claims the space for layout. The
    // position had to be read before it.
    ImGui::Dummy(size);
}

}  // namespace tessaron
