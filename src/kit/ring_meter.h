// Round values as a ring of dots that opens at the bottom: 270° of arc from the lower left (0) clockwise
// over the top to the lower right (1). `DotRing` draws the ring for a value, with a second value (`live`)
// shown in a "pushed" colour, marks drawn larger, a swell of the lit dots and a single peak dot; the knob
// draws its ring with it. `RingMeter` puts a ring around a centred number and holds the highest recent
// value as one dot for 0.4 s before it falls back a dot every 0.07 s, timed by the `now` its owner hands
// in. Main thread.
#pragma once

#include <imgui.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct DotRing {
    static constexpr float kMargin = 14;  // points the view is larger than `size`

    double value = 0;                           // limited to 0…1 (NaN as 0)
    std::optional<double> live = std::nullopt;  // limited to 0…1; none counts as 0
    float size = 22;                            // nominal diameter, points; the view is size + 14 square
    RGB on = {};                                // lit dots
    RGB off = {};                               // unlit dots
    RGBA pushed = {};                           // unlit dots at or below `live`
    std::vector<double> marks = {};             // positions whose nearest dots are drawn larger
    double swell = 0;                           // 0…1: enlarges the lit dots
    std::optional<double> peak = std::nullopt;  // a position whose dot is lit; not shown when not finite

    // The dots of a ring `size` points across: 4k + 1 with k = round((size / 1.7 − 1) / 4), at least 13
    // (22 → 13, 30 → 17, 40 → 25, 60 → 37); 13 for a size that is not finite.
    static int dotCount(float size);
    // The radius of the dot centres, points.
    static float radius(float size) { return size / 2 + 5; }

    // Draws the ring about `centre`. A size that is not finite draws nothing.
    void draw(Painter& painter, ImVec2 centre) const;
    // As an item at the cursor, size + 14 points square.
    void show() const;
};

struct RingMeter {
    static constexpr double kHold = 0.4;   // seconds the peak stays before falling
    static constexpr double kFall = 0.07;  // seconds per dot of the fall

    double value = 0;         // the level, 0…1
    RGB colour = {};          // of the lit dots
    std::string number = {};  // the text in the middle
    float size = 40;          // as for DotRing
    std::vector<double> marks = {};
    double swell = 0;
    bool dim = false;        // the number in muted ink
    std::string label = {};  // tooltip
    bool holdsPeak = false;
    double now = 0;  // host seconds, from the owner (hostSeconds())

    // The peak held at `peakAt` as it stands at `now` on a ring of `dots`: unchanged for 0.4 s, then a
    // dot lower every 0.07 s.
    static double fallen(double peak, double peakAt, double now, int dots);

    // What a meter keeps between drawings: the held peak, when it was set (host seconds), and the value
    // last drawn (none before the first drawing, which sets the peak to its value).
    struct Peak {
        double level = 0;
        double at = -std::numeric_limits<double>::infinity();
        std::optional<double> last = std::nullopt;
    };
    // Follows `value` at `now` into `peak`: a changed value that reaches the fallen peak sets it again.
    // Gives the peak dot to draw: only while it holds its peak and the value lies below it.
    std::optional<double> track(Peak& peak) const;
    // Draws the ring and its number about `centre` in `theme`, following `peak`.
    void draw(Painter& painter, ImVec2 centre, Peak& peak, const Theme& theme) const;
    // Draws the meter at the cursor, size + 14 points square; `id` names its peak.
    void show(const char* id) const;
};

}  // namespace tessaron
