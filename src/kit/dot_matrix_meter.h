// A level meter drawn as a grid of round dots: one column per level, `rows` dots high. Dots the level
// reaches are full-sized and in ink, those above it small and in the empty colour, and the dot where the
// level ends is grown and coloured in proportion. Each column holds its peak lit for 0.4 s, then lets
// it fall a row every 0.07 s, timed by the `now` the owner hands in with every drawing. Main thread.
#pragma once

#include <imgui.h>

#include <optional>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotMatrixMeter {
    static constexpr double kHold = 0.4;   // seconds a peak stays before falling
    static constexpr double kFall = 0.07;  // seconds per row of the fall

    std::vector<double> levels = {};  // one a column, left to right; drawn limited to 0…1 (NaN as 0)
    int rows = 8;                     // dots a column; below 0 counts as 0
    float dot = 4;                    // diameter of a lit dot, points
    float pitch = 6;                  // between neighbouring dot centres, points
    double now = 0;                   // host seconds, from the owner (hostSeconds())

    // Each column's held peak and when it was set (what the meter keeps between drawings).
    struct Peaks {
        std::vector<double> levels;
        std::vector<double> at;  // host seconds

        // Column i's peak as it stands at `now` on a meter of `rows`, or none: missing, or fallen to
        // 0.0005 or below.
        std::optional<double> shown(std::size_t i, double now, int rows) const;
        // Follows the new `levels` at `now`: a change of length starts afresh from them; otherwise a
        // column's peak is set again where the level reaches its shown peak (or it has none).
        void track(const std::vector<double>& levels, double now, int rows);
    };

    // Width and height in points.
    ImVec2 extent() const;
    // Draws every dot into `topLeft`'s box with these peaks, in one pass.
    void draw(Painter& painter, ImVec2 topLeft, const Peaks& peaks, const Theme& theme) const;
    // As an item at the cursor; `id` names its peaks.
    void show(const char* id) const;
};

}  // namespace tessaron
