// The ring is drawn as plain circles so that a knob's ring and a meter's cost the same. The meter's
// peak does not animate: it is worked out from the owner's `now` on every drawing, so it falls only as
// fast as the owner redraws.
#include "kit/ring_meter.h"

#include <algorithm>
#include <cmath>

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/values/clamp.h"

namespace tessaron {

namespace {

constexpr double kRingMeterTooltipDelay = 0.5;  // seconds of hovering before the label shows
constexpr double kRingMeterPi = 3.14159265358979323846;

struct RingMeterMeterState {
    RingMeter::Peak peak;
    bool hovered = false;
    double hoverSince = 0;
};

}  // namespace

// At 30 points, 30 / 1.7 − 1 is about 16.65, a quarter of that rounds to 4, and the ring gets 17
// dots. The floor of 13 also keeps n − 1 at 12 or more wherever draw() and fallen() divide by it.
int DotRing::dotCount(float size) {
    if (!std::isfinite(size)) return 13;
    const double k = std::round((static_cast<double>(size) / 1.7 - 1) * 0.25);  // halves away from zero
    // Capping k at a million holds the count to 4,000,001, which fits an int before the cast.
    const double count = 4 * std::min(k, 1e6) + 1;
    return count > 13 ? static_cast<int>(count) : 13;
}

void DotRing::draw(Painter& painter, ImVec2 centre) const {
    if (!std::isfinite(size)) return;
    const int n = dotCount(size);
    const double r = radius(size);
    const double v = clamp01(value);
    const double l = clamp01(live.value_or(0));
    const double s = clamp01(swell);
    std::optional<double> p;  // the peak dot's index
    // A peak of 0.5 on 13 dots gives index 6. One outside 0…1 can round to an index that no dot
    // has and then lights nothing.
    if (peak && std::isfinite(*peak)) p = std::round(*peak * (n - 1));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        // The small tolerance lights a dot that sits at the value despite rounding errors. The
        // second test keeps the first dot, at t = 0, unlit when the value is zero.
        const bool lit = (t <= v + 0.0001 && v > 0.0005) || (p && *p == i);
        const bool inLive = t <= l;
        // A mark enlarges a dot less than half a spacing away: on 13 dots that is about 0.042, so
        // a mark at 0.3 picks the dot at 0.333 and not the one at 0.25.
        const bool onMark = std::any_of(marks.begin(), marks.end(),
                                        [&](double m) { return std::fabs(m - t) < 0.5 / (n - 1); });
        double radius;
        RGBA colour;
        if (lit) {
            radius = s / 2 + (onMark ? 2.35 : 1.9);
            colour = {on, 1};
        } else if (inLive) {
            radius = onMark ? 2.35 : 1.9;
            colour = pushed;
        } else {
            radius = onMark ? 1.75 : 1.3;
            colour = {off, 1};
        }
        const double a = (t * 270 - 135) * kRingMeterPi / 180;  // clockwise from straight up
        // Screen y grows downwards, hence the minus: t = 0 is −135°, left of and below the centre,
        // and t = 0.5 is the top.
        const ImVec2 at{static_cast<float>(centre.x + r * std::sin(a)),
                        static_cast<float>(centre.y - r * std::cos(a))};
        painter.circle(at, static_cast<float>(radius), colour.rgb, colour.opacity);
    }
}

void DotRing::show() const {
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const float side = std::isfinite(size) ? std::max(size + kMargin, 0.0f) : 0.0f;
    ImGui::Dummy({side, side});
    Painter painter = Painter::window();
    draw(painter, {topLeft.x + side / 2, topLeft.y + side / 2});
}

// A peak of 0.8 set at 10 s on 25 dots has fallen for 0.15 s at 10.55 s, which is two whole dots
// of 1/24, so about 0.717 is left. The result may drop below zero; track() treats anything up to
// 0.0005 as gone.
double RingMeter::fallen(double peak, double peakAt, double now, int dots) {
    const double step = 1.0 / (dots - 1);
    const double e = now - peakAt - kHold;
    return e > 0 ? peak - step * std::floor(e / kFall) : peak;
}

std::optional<double> RingMeter::track(Peak& state) const {
    const int n = DotRing::dotCount(size);
    if (!state.last) {
        state.level = value;
        state.at = now;
    } else if (value != *state.last && holdsPeak) {
        // Only a changed value gets here, so a steady one does not renew the hold. With the peak
        // fallen to 0.717, a new value of 0.75 takes it over, while 0.7 lets it go on falling.
        const double d = fallen(state.level, state.at, now, n);
        const bool keep = d > 0.0005 ? !(value >= d) : !(value >= 0);  // NaN keeps it too
        if (!keep) {
            state.level = value;
            state.at = now;
        }
    }
    // Stored after the comparison above, and also while no peak is held.
    state.last = value;
    if (!holdsPeak) return std::nullopt;
    const double d = fallen(state.level, state.at, now, n);
    if (d > 0.0005 && value < d) return d;
    return std::nullopt;
}

void RingMeter::draw(Painter& painter, ImVec2 centre, Peak& state, const Theme& theme) const {
    // Followed before the early return below, so the peak keeps up even when no number is drawn.
    const std::optional<double> peak = track(state);
    DotRing{.value = value,
            .size = size,
            .on = colour,
            .off = theme.orbEmpty,
            .pushed = {theme.bg, 0},
            .marks = marks,
            .swell = swell,
            .peak = peak}
        .draw(painter, centre);
    if (!std::isfinite(size) || number.empty()) return;
    // DejaVu Sans, the interface face, has digits of one width.
    FontFace face = Font::ui13();
    face.size = size * 0.36f;
    const ImVec2 extent = face.measure(number);
    painter.text(face, {centre.x - extent.x / 2, centre.y - extent.y / 2}, number,
                 dim ? theme.ink.movedTowards(theme.bg, 0.66) : theme.ink);
}

void RingMeter::show(const char* id) const {
    KitContext& kit = KitContext::current();
    RingMeterMeterState& state = kit.state<RingMeterMeterState>(ImGui::GetID(id));
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const float side = std::isfinite(size) ? std::max(size + DotRing::kMargin, 0.0f) : 0.0f;
    ImGui::Dummy({side, side});
    const bool hovered = ImGui::IsItemHovered();
    // The time is taken only on the frame the pointer enters, so leaving and coming back starts
    // the wait again. It runs on the kit's clock, not on the owner's `now`.
    if (hovered && !state.hovered) state.hoverSince = kit.now();
    state.hovered = hovered;
    if (hovered && !label.empty() && kit.now() - state.hoverSince >= kRingMeterTooltipDelay)
        ImGui::SetTooltip("%s", label.c_str());
    Painter painter = Painter::window();
    draw(painter, {topLeft.x + side / 2, topLeft.y + side / 2}, state.peak, kit.theme());
}

}  // namespace tessaron
