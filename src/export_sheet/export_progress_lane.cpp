/*
 * Turns a width and a progress value into a row of painted dots: `draw` asks `on` about each dot,
 * which compares it with `lit`, itself a share of `count`.
 */
#include "export_sheet/export_progress_lane.h"

#include <algorithm>
#include <cmath>

#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

int ExportProgressLane::count() const {
    // 126 ÷ 4 is 31.5, so 31 dots; NaN fails both comparisons below and gives 1, never reaching
    // the cast.
    const double n = pitch > 0 ? std::floor(static_cast<double>(width) / pitch) : 1;
    return n >= 1 && n < 1e6 ? static_cast<int>(n) : 1;
}

int ExportProgressLane::lit() const {
    const int n = count();
    if (!progress) return n;
    // `std::clamp` would let NaN through to the cast. Half of 31 dots lights 15.
    const double p = std::isnan(*progress) ? 0 : std::clamp(*progress, 0.0, 1.0);
    return static_cast<int>(p * n);
}

bool ExportProgressLane::on(int i) const {
    const int filled = lit();
    // At full progress `filled` equals the count, so no drawn dot blinks.
    return i < filled || (progress && i == filled && blink);
}

void ExportProgressLane::draw(Painter& painter, ImVec2 topLeft, const Theme& theme) const {
    const float y = topLeft.y + (size().y - dot) / 2 + dot / 2;
    const int n = count();
    for (int i = 0; i < n; ++i) {
        const ImVec2 centre{topLeft.x + pitch * static_cast<float>(i) + dot / 2, y};
        if (on(i))
            painter.circle(centre, dot / 2, theme.ink);
        else
            painter.circle(centre, dot / 2, theme.dimInk(), 0.5);
    }
}

void ExportProgressLane::show() const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    draw(painter, at, KitContext::current().theme());
    ImGui::Dummy(size());
}

}  // namespace tessaron
