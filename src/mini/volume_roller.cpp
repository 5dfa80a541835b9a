// The wheel's shading is laid down as bands between the gradient's stops, each the body clipped to the
// band, so that every vertex of a band sits on a stop and the colour between is exact. The ribs are
// pills clipped to the body, drawn only where they face the viewer.
#include "mini/volume_roller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/scroll_nudge.h"
#include "mini/readout_type.h"

namespace tessaron {
namespace {

constexpr double kVolumeRollerPi = 3.14159265358979323846;
constexpr double kVolumeRollerTooltipDelay = 0.5;  // seconds of hovering before the help shows
constexpr RGB volumeRollerBlack{0, 0, 0};
constexpr RGB white{1, 1, 1};

using Points = std::vector<ImVec2>;

// The part of convex polygon `points` on one side of a vertical (`vertical`) or horizontal line at
// `at`: the side of larger coordinates when `keepAbove`, else of smaller.
Points clipped(const Points& points, bool vertical, float at, bool keepAbove) {
    Points out;
    const std::size_t n = points.size();
    auto coordinate = [&](const ImVec2& p) { return vertical ? p.x : p.y; };
    auto inside = [&](const ImVec2& p) { return keepAbove ? coordinate(p) >= at : coordinate(p) <= at; };
    for (std::size_t i = 0; i < n; ++i) {
        const ImVec2& a = points[i];
        const ImVec2& b = points[(i + 1) % n];
        if (inside(a)) out.push_back(a);
        if (inside(a) != inside(b)) {
            const float t = (at - coordinate(a)) / (coordinate(b) - coordinate(a));
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

// `points` within the rows top…bottom.
Points between(const Points& points, float top, float bottom) {
    return clipped(clipped(points, false, top, true), false, bottom, false);
}

// Quarter circles of radius r about `centre`, from angle a0 to a1 (radians, y down), without the ends.
void arc(Points& out, ImVec2 centre, float r, double a0, double a1, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const double a = a0 + (a1 - a0) * i / steps;
        out.push_back(
            {centre.x + static_cast<float>(r * std::cos(a)), centre.y + static_cast<float>(r * std::sin(a))});
    }
}

// A pill from (x, y), w × h, fully rounded at its ends (corner radius h ÷ 2).
Points pill(float x, float y, float w, float h) {
    const float r = h / 2;
    Points out;
    arc(out, {x + w - r, y + r}, r, -kVolumeRollerPi / 2, kVolumeRollerPi / 2, 4);
    arc(out, {x + r, y + r}, r, kVolumeRollerPi / 2, 3 * kVolumeRollerPi / 2, 4);
    return out;
}

struct RollerState {
    bool hovering = false;
    double hoverSince = 0;
    bool dragging = false;
    std::shared_ptr<std::function<void(double)>> roll = std::make_shared<std::function<void(double)>>();
    ScrollNudgeLink link;
};

}  // namespace

double VolumeRoller::scrollStep(const ScrollEvent& event) {
    const double dy = event.flipped ? -event.dy : event.dy;
    return dy / (event.precise ? 400 : 40);
}

double VolumeRoller::dragStep(double dy) { return -dy / 160; }

std::string VolumeRoller::helpText() const {
    return rests ? "Volume: this computer's own while listening" : "Volume. Scroll or drag up and down.";
}

std::string VolumeRoller::accessibilityValue() const {
    const double percent = std::round(volume * 100);  // halves away from zero
    char text[48];
    std::snprintf(text, sizeof text, "%lld percent",
                  std::isfinite(percent) ? static_cast<long long>(std::clamp(percent, -1e15, 1e15)) : 0LL);
    return text;
}

void VolumeRoller::increment() const {
    if (roll) roll(0.05);
}

void VolumeRoller::decrement() const {
    if (roll) roll(-0.05);
}

void VolumeRoller::draw(Painter& painter, ImVec2 min, ImVec2 max, const Theme& theme) const {
    const float kk = static_cast<float>(k);
    const float x0 = max.x - 12.5f * kk;
    const float left = x0 - 1.4f * kk, right = x0 + 12 * kk;
    const float cy = (min.y + max.y) / 2, half = 11.5f * kk;
    const float top = cy - half, bottom = cy + half;
    const float corner = 2.4f * kk;

    // The body: square at the left, rounded at the right.
    Points body{{left, top}};
    arc(body, {right - corner, top + corner}, corner, -kVolumeRollerPi / 2, 0, 6);
    arc(body, {right - corner, bottom - corner}, corner, 0, kVolumeRollerPi / 2, 6);
    body.push_back({left, bottom});

    const readout::Fade fade(opacity());
    painter.fillPolygon(body, {left, top}, {left, bottom}, {{0, {theme.bg, 1}}});

    // The cylinder's round shading, top to bottom, in bands between its stops.
    const float height = bottom - top;
    const std::vector<Painter::GradientStop> shading{{0, {volumeRollerBlack, 0.18}},
                                                     {0.3f * height, {white, 0.3}},
                                                     {0.55f * height, {white, 0}},
                                                     {0.55f * height, {volumeRollerBlack, 0}},
                                                     {0.88f * height, {volumeRollerBlack, 0.22}},
                                                     {height, {volumeRollerBlack, 0.32}}};
    for (std::size_t i = 0; i + 1 < shading.size(); ++i) {
        const float y0 = top + shading[i].at, y1 = top + shading[i + 1].at;
        if (!(y1 > y0)) continue;
        const std::vector<Painter::GradientStop> band{{0, shading[i].colour},
                                                      {y1 - y0, shading[i + 1].colour}};
        painter.fillPolygon(between(body, y0, y1), {left, y0}, {left, y1}, band);
    }
    // The right rim, lit, and the shadow at the left.
    painter.fillPolygon(clipped(body, true, right - corner, true), {right - corner, cy}, {right, cy},
                        {{0, {white, 0.22}}, {corner, {volumeRollerBlack, 0.18}}});
    painter.fillPolygon(clipped(body, true, left + 3.4f * kk, false), {left, cy}, {left + 3.4f * kk, cy},
                        {{0, {volumeRollerBlack, 0.32}}, {3.4f * kk, {volumeRollerBlack, 0}}});

    // The ribs: 44 round the wheel, turned by 1.5π over the range; only those facing the viewer, drawn
    // from the top down so that the same ribs draw alike whatever their numbers (volume 0 and 1 agree).
    struct Rib {
        float y, h;
        double c;
    };
    std::vector<Rib> ribs;
    const double v = std::isfinite(volume) ? volume : 0;
    for (int i = 0; i < kRibs; ++i) {
        const double theta = v * 1.5 * kVolumeRollerPi + i * 2 * kVolumeRollerPi / kRibs;
        const double c = std::cos(theta);
        if (!(c > 0.08)) continue;
        const float h = static_cast<float>(0.62 * c) * kk;
        ribs.push_back({static_cast<float>(cy - half * std::sin(theta)) - h / 2, h, c});
    }
    std::sort(ribs.begin(), ribs.end(), [](const Rib& a, const Rib& b) { return a.y < b.y; });
    const float ribLeft = x0 + 4.5f * kk;
    for (const Rib& rib : ribs) {
        const float x = ribLeft - rib.h / 2;
        const float w = (right - 0.3f * corner) - ribLeft + rib.h;
        const Points lip = between(pill(x, rib.y + 0.45f * rib.h, w, rib.h), top, bottom);
        const Points shape = between(pill(x, rib.y, w, rib.h), top, bottom);
        painter.fillPolygon(lip, {x, rib.y}, {x + w, rib.y}, {{0, {white, 1}}}, 0.16 * rib.c);
        painter.fillPolygon(shape, {x, rib.y}, {x + w, rib.y}, {{0, {volumeRollerBlack, 1}}}, 0.34 * rib.c);
    }
}

void VolumeRoller::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    ImGuiIO& io = ImGui::GetIO();
    const ImVec2 size{kWidth * static_cast<float>(k), kHeight * static_cast<float>(k)};
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const ImGuiID id = ImGui::GetID(idText);
    RollerState& state = kit.state<RollerState>(id);
    *state.roll = roll;
    const bool enabled = !rests;

    ImGui::InvisibleButton(idText, {std::max(size.x, 1.0f), std::max(size.y, 1.0f)});
    const bool hovering = ImGui::IsItemHovered();
    if (ImGui::IsItemActivated()) state.dragging = true;
    if (!ImGui::IsItemActive()) state.dragging = false;
    if (state.dragging && enabled && io.MouseDelta.y != 0 && roll) roll(dragStep(io.MouseDelta.y));

    // The wheel while the pointer is over it and the roller takes turns.
    const bool takesWheel = hovering && enabled;
    if (takesWheel && !state.link.owner) {
        std::shared_ptr<std::function<void(double)>> shared = state.roll;
        ScrollNudge::shared().take(id, [shared](const ScrollEvent& event) {
            const double step = scrollStep(event);
            if (step != 0 && *shared) (*shared)(step);
            return true;
        });
        state.link.owner = id;
    } else if (!takesWheel && state.link.owner) {
        ScrollNudge::shared().end(id);
        state.link.owner = 0;
    }
    if (enabled && (hovering || state.dragging)) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (hovering && !state.hovering) state.hoverSince = kit.now();
    state.hovering = hovering;
    if (hovering && !state.dragging && kit.now() - state.hoverSince >= kVolumeRollerTooltipDelay)
        showTipBesideItem(helpText(), TipSide::before, tipRoom);

    Painter painter = Painter::window();
    draw(painter, topLeft, {topLeft.x + size.x, topLeft.y + size.y}, kit.theme());
}

}  // namespace tessaron
