// The peaks are tracked only when the owner hands in a different list of levels, and their fall is
// worked out from the owner's time, so the meter needs no timer of its own.
#include "kit/dot_matrix_meter.h"

#include <cmath>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/clamp.h"

namespace tessaron {

namespace {

struct MeterState {
    DotMatrixMeter::Peaks peaks;
    std::vector<double> levels;  // the list last handed in
};

int rowsOf(int rows) { return rows > 0 ? rows : 0; }

// Lists equal when every level is the same bit for bit, so a NaN level is no change either.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
    return true;
}

}  // namespace

std::optional<double> DotMatrixMeter::Peaks::shown(std::size_t i, double now, int rows) const {
    if (i >= levels.size() || i >= at.size() || rows <= 0) return std::nullopt;
    double p = levels[i];
    const double e = now - at[i] - kHold;
    if (e > 0) p -= std::floor(e / kFall) / rows;
    if (p > 0.0005) return p;
    return std::nullopt;
}

void DotMatrixMeter::Peaks::track(const std::vector<double>& next, double now, int rows) {
    if (next.size() != levels.size() || at.size() != levels.size()) {
        levels = next;
        at.assign(next.size(), now);
        return;
    }
    for (std::size_t i = 0; i < next.size(); ++i) {
        const std::optional<double> s = shown(i, now, rows);
        if (s ? next[i] >= *s : next[i] >= 0) {
            levels[i] = next[i];
            at[i] = now;
        }
    }
}

ImVec2 DotMatrixMeter::extent() const {
    return {pitch * static_cast<float>(levels.size()), pitch * static_cast<float>(rowsOf(rows))};
}

void DotMatrixMeter::draw(Painter& painter, ImVec2 topLeft, const Peaks& peaks, const Theme& theme) const {
    const int n = rowsOf(rows);
    const float height = extent().y;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const float x = topLeft.x + pitch / 2 + static_cast<float>(i) * pitch;
        const double L = clamp01(levels[i]) * n;
        const std::optional<double> p = peaks.shown(i, now, n);
        const std::optional<double> k =
            p ? std::optional<double>(std::ceil(*p * n - 0.0001) - 1) : std::nullopt;  // the peak's row
        for (int j = 0; j < n; ++j) {
            double f = clamp01(L - j);
            if (k && *k == j && L - 0.0001 <= j) f = 1;  // the peak above the level's end
            const float y = topLeft.y + height - (pitch / 2 + static_cast<float>(j) * pitch);
            painter.circle({x, y}, dot * static_cast<float>(0.36 + 0.64 * f) / 2,
                           theme.orbEmpty.movedTowards(theme.ink, f));
        }
    }
}

void DotMatrixMeter::show(const char* id) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    MeterState& state = kit.state<MeterState>(ImGui::GetID(id), &appeared);
    if (appeared) {
        state.peaks.levels = levels;
        state.peaks.at.assign(levels.size(), now);
        state.levels = levels;
    } else if (!same(levels, state.levels)) {
        state.peaks.track(levels, now, rowsOf(rows));
        state.levels = levels;
    }
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    ImGui::Dummy(extent());
    Painter painter = Painter::window();
    draw(painter, topLeft, state.peaks, kit.theme());
}

}  // namespace tessaron
