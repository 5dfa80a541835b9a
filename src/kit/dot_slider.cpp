// The slider keeps its press, hover, lens and lane animations in kit state under its id. The scroll
// handler outlives any one frame, so it reads the value and callback through a shared object the
// slider refreshes each time it is drawn.
#include "kit/dot_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "kit/colour.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/scroll_nudge.h"
#include "kit/spring.h"
#include "kit/values/clamp.h"
#include "kit/view_keys.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kSnapReach = 4;                // points: a press this close to a snap point lands on it
constexpr double kDotSliderHold = 6;            // points the grip must move to leave a snap point
constexpr double kRingReach = 7;                // points around the ring that grab it
constexpr double kDotSliderTooltipDelay = 0.5;  // seconds the pointer rests on the row before its label shows

// The row's width: at least 1 point (NaN too).
float rowWidth(float width) { return width >= 1 ? width : 1; }

void dotSliderTap() { KitContext::current().haptics().perform(Haptics::Pattern::alignment); }

// Held by shared pointer: the scroll handler keeps its own reference, while the slider writes the
// owner's latest value and callback into the same object.
struct DotSliderNudgeState {
    double value = 0;
    std::function<void(double)> onChange = [](double) {};
    NudgeAccumulator accumulator;
};

// SDL hands over all of a frame's wheel events before the owner draws again, so each nudge goes on from
// the value the last one reported; the next drawing hands in the owner's value again.
void dotSliderNudge(DotSliderNudgeState& state, double delta) {
    // No result means the value would stay the same, so at an end further nudges in that direction
    // neither tap nor report.
    const auto result = DotSlider::nudged(state.value, delta);
    if (!result) return;
    if (result->tap) dotSliderTap();
    state.value = result->value;
    if (state.onChange) state.onChange(result->value);
}

struct SliderState {
    float hoverX = -1000;
    bool hovered = false;
    double hoverSince = 0;  // when the pointer came onto the row
    Animated shown;         // the value drawn
    Animated lens{0};
    Animated laneShown{1};
    Animated focusLine{0};
    // Whether the previous drawing had a reach; the lane grows in only on the change from none to
    // some.
    bool hadReach = false;
    bool tickLit = false;
    std::uint64_t tickToken = 0;
    bool dragging = false;
    bool resetPress = false;  // an Alt-press: movement waits for the release
    enum class Grip { value, reach } grip = Grip::value;
    // It parts from the pointer: Shift slows it, and a snap moves it while the pointer stays put.
    // Movement is therefore added as differences and not read from the pointer's place.
    double x = 0;  // the grip's virtual position, points
    double pointerX = 0;
    // The last value the grip stood at, in the grip's own range: 0…1 for the value, −1…1 for the
    // reach. Crossings are found by comparing it with the new one.
    double lastRaw = 0;
    // The snap point the grip is resting on; for the reach that is 0. While set, movement reports
    // nothing until the grip is kDotSliderHold away.
    std::optional<double> held;
    std::shared_ptr<DotSliderNudgeState> nudge = std::make_shared<DotSliderNudgeState>();
    ScrollNudgeLink link;
};

// The margins keep the detent from doubling as one of the end snap points. A NaN fails both
// comparisons and so counts as unused.
bool dotSliderUsed(const std::optional<double>& detent) {
    return detent && *detent > 0.001 && *detent < 0.999;
}

}  // namespace

int DotSlider::dotCount(float width) {
    // The cap comes before the cast, so even an infinite width converts to a valid int. A width of
    // 100 gives 12.5, cut to 12; a width of 20 gives 2, raised to 4.
    return std::max(static_cast<int>(std::min(rowWidth(width), 1e6f) * 0.125f), 4);
}

std::vector<double> DotSlider::snapPoints() const {
    std::vector<double> points{0, 1};
    if (dotSliderUsed(detent)) points.push_back(*detent);
    return points;
}

std::optional<DotSlider::Nudged> DotSlider::nudged(double v, double delta) {
    v = clamp01(v);
    // The sum is rounded, not the step, so an uneven value falls onto the hundredths grid: 0.503 +
    // 0.01 gives 0.51.
    const double moved = std::clamp(std::round((v + delta) * 100) / 100, 0.0, 1.0);
    // std::clamp lets a NaN through, so a NaN delta has to be caught here.
    if (!std::isfinite(moved) || moved == v) return std::nullopt;
    // Going up, 0.39 to 0.40 changes the floor from 3 to 4 and taps. Going down, 0.41 to 0.40 does
    // not, and the tap comes at 0.39. The small addition absorbs floating-point error at exact
    // tenths.
    const bool tenth = std::floor(moved * 10 + 0.0001) != std::floor(v * 10 + 0.0001);
    return Nudged{moved, moved == 1 || moved == 0 || tenth};
}

std::string DotSlider::valueText() const {
    char text[48];
    std::snprintf(text, sizeof text, "%lld percent",
                  static_cast<long long>(std::round(clamp01(value) * 100)));
    return text;
}

void DotSlider::increment() const {
    // Unlike a nudge, this reports even when nothing changes: at 1 it reports 1 again.
    if (onChange) onChange(std::min(clamp01(value) + 0.05, 1.0));
}

void DotSlider::decrement() const {
    if (onChange) onChange(std::max(clamp01(value) - 0.05, 0.0));
}

float DotSlider::Row::ringX(double v, double reach, double push, float width) {
    // A reach that runs past the row leaves the ring at the edge. With v 0.5, reach 0.4, push 0.5
    // and width 200 the centre is at 0.7 × 200 = 140.
    return static_cast<float>(width * std::clamp(v + reach * push, 0.0, 1.0));
}

void DotSlider::Row::draw(Painter& painter, ImVec2 topLeft, float width, const Theme& theme,
                          const std::optional<RGB>& accentColour) const {
    const float w = rowWidth(width), h = kHeight;
    const RGB a = accentColour.value_or(theme.ink);
    const RGB pushedColour = a.movedTowards(theme.bg, 0.2);
    const RGB laneOn = theme.ink.movedTowards(a, 0.4);
    const RGB laneOff = a.movedTowards(theme.bg, 0.62);
    const int n = dotCount(w);
    // The dots are spread over the real width, so the row is filled whatever the rounding in
    // dotCount: 100 points with 12 dots gives a pitch of about 8.33.
    const float pitch = w / n;
    const double v = value;
    double lo = 2, hi = 2;  // nothing in the lane without a reach
    double target = v;
    if (reach) {
        target = v + *reach * push;
        // The lane grows out of the value: from 0.5 towards 0.7 with laneShown at 0.5 it ends at
        // 0.6. A negative reach puts the end below v, hence the min and max.
        const double end = v + (target - v) * laneShown;
        lo = std::min(v, end);
        hi = std::max(v, end);
    }
    const bool pullsDown = reach && *reach < 0;
    for (int i = 0; i < n; ++i) {
        const float x = pitch * (i + 0.5f);
        const double t = (i + 0.5) / n;
        const bool inLane = lo < t && t <= hi;
        // The dots between the value and the live value, on the side the reach points to: below v
        // for a negative reach, otherwise above it.
        const bool pushed = pullsDown ? (live < t && t <= v) : (v < t && t <= live);
        // The swelling is a bell curve round the pointer: 1.6 times the size under it, about 1.22
        // times at 14 points away. The starting hoverX of −1000 leaves the dots at their plain
        // size.
        const double s = 1 + 0.6 * lens * std::exp(-std::pow((x - hoverX) / 14.0, 2));
        double r;
        RGB colour;
        if (t > v) {
            if (pushed) {
                r = 2.6, colour = pushedColour;
            } else if (inLane) {
                r = 2, colour = laneOff;
            } else {
                r = 1.8, colour = theme.orbEmpty;
            }
        } else {
            // The dot in which the value ends. With 12 dots and v = 0.5, n × v is 6, which belongs
            // to dot 5; the tolerance keeps such a boundary there despite rounding.
            const bool head = dragging && i < n * v && n * v - 0.0001 < i + 1;
            r = head ? 2.6 * 1.35 : 2.6;
            colour = pushed ? pushedColour : (inLane ? laneOn : theme.ink);
        }
        painter.circle({topLeft.x + x, topLeft.y + h / 2}, static_cast<float>(r * s), colour);
    }
    if (mark) {
        const RGB tick = tickLit ? theme.live : theme.ink.movedTowards(theme.bg, 0.66);
        const float left = topLeft.x + static_cast<float>(*mark * w) - 0.5f, top = topLeft.y + h / 2 + 5;
        painter.rect({left, top}, {left + 1, top + (tickLit ? 5.0f : 3.0f)}, tick);
    }
    // The ring is placed at the lane's full end, so it waits until the growing lane has all but
    // arrived there.
    if (reach && laneShown > 0.99) {
        const ImVec2 centre{topLeft.x + ringX(v, *reach, push, w), topLeft.y + h / 2};
        const float radius = ringHot ? 4.3f : 3.5f;
        // A disc in the background colour hides the dots beneath, so the ring reads as hollow.
        painter.circle(centre, radius, theme.bg);
        if (painter.list())
            painter.list()->AddCircle(centre, radius, toImColour(a), 0, ringHot ? 1.5f : 1.2f);
    }
}

void DotSlider::show(const char* idText, float width) const {
    KitContext& kit = KitContext::current();
    ImGuiIO& io = ImGui::GetIO();
    const Theme& theme = kit.theme();
    const float w = rowWidth(width);
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const ImGuiID id = ImGui::GetID(idText);
    bool appeared = false;
    SliderState& state = kit.state<SliderState>(id, &appeared);
    const double v = clamp01(value);

    // Refreshed before any input is handled, so nudges start from what the owner now holds, even
    // if it turned down or altered an earlier report.
    state.nudge->value = v;
    state.nudge->onChange = onChange;
    // On the first drawing the value appears in place instead of springing in, and a reach already
    // present counts as old, so its lane starts fully grown.
    if (appeared) {
        state.shown.jump(v);
        state.hadReach = reach.has_value();
    }
    if (reach && !state.hadReach) {
        if (kit.reduceMotion()) {
            state.laneShown.jump(1);
        } else {
            state.laneShown.jump(0);
            state.laneShown.animate(1, Animation::uiSpring);
        }
    }
    state.hadReach = reach.has_value();

    // The item queries below refer to the last item submitted, so they must stay directly after
    // this button.
    ImGui::InvisibleButton(idText, {w, kHeight});
    const bool hovered = ImGui::IsItemHovered();  // not while another control is pressed
    const bool activated = ImGui::IsItemActivated();
    const bool active = ImGui::IsItemActive();
    const bool deactivated = ImGui::IsItemDeactivated();
    const double px = static_cast<double>(io.MousePos.x) - topLeft.x;

    // Hover: the lens, the wheel, the cursor and the tooltip.
    if (hovered) {
        if (!state.hovered) state.hoverSince = kit.now();
        state.hoverX = static_cast<float>(px);
        // The target check starts the spring once per hover instead of again at each drawing.
        if (state.lens.target() == 0 && !kit.reduceMotion()) state.lens.animate(1, Animation::uiSpring);
        std::shared_ptr<DotSliderNudgeState> shared = state.nudge;
        ScrollNudge::shared().take(id, [shared](const ScrollEvent& event) {
            // Only clearly sideways scrolling is taken: with dy at 5, dx must exceed 6.
            if (!(std::fabs(event.dx) > 1.2 * std::fabs(event.dy))) return false;
            const long long steps = shared->accumulator.steps(event);
            if (steps != 0) dotSliderNudge(*shared, static_cast<double>(steps) * 0.01);
            return true;
        });
        state.link.owner = id;
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        if (!label.empty() && !active && kit.now() - state.hoverSince >= kDotSliderTooltipDelay)
            ImGui::SetTooltip("%s", label.c_str());
    } else if (state.hovered) {
        // hoverX keeps its last place, so the swelling fades where the pointer left it.
        state.lens.animate(0, Animation::softSpring);
        ScrollNudge::shared().end(id);
        state.link.owner = 0;
    }
    state.hovered = hovered;

    auto flashTick = [&] {
        if (!dotSliderUsed(detent)) return;
        // A second flash within 0.22 s raises the token, so the first one's timer finds a mismatch
        // and leaves the tick lit for the second.
        const std::uint64_t token = ++state.tickToken;
        state.tickLit = true;
        SliderState* owner = &state;
        kit.after(id, 0.22, [owner, token] {
            if (owner->tickToken == token) owner->tickLit = false;
        });
    };
    auto report = [&](double next) {
        if (onChange) onChange(next);
    };

    // Presses.
    const bool shift = io.KeyShift;
    if (activated) {
        state.dragging = true;
        kit.focus(id);
        const double ring = reach ? Row::ringX(v, *reach, push, w) : 0;
        // The ring is tested before the value, so it wins where they overlap. A tiny push is
        // refused because the drag divides by it.
        if (reach && onReach && push > 0.01 && std::fabs(px - ring) <= kRingReach) {
            state.grip = SliderState::Grip::reach;
            // The grip starts at the ring's centre, not at the pointer, so grabbing it off-centre
            // does not move it.
            state.x = ring;
            state.pointerX = px;
            state.lastRaw = *reach;
            // A reach of about 0 starts out held, so a slight movement does not pull the ring off
            // the value.
            state.held = std::fabs(*reach) < 0.001 ? std::optional<double>(0) : std::nullopt;
        } else {
            state.grip = SliderState::Grip::value;
            if (onDragging) onDragging(true);
            const bool option = io.KeyAlt || (io.KeyCtrl && io.KeyShift);
            if (option && onReset) {
                state.resetPress = true;
                // No tap when the value already rests on the detent, as the reset then has nothing
                // to move.
                if (!(detent && std::fabs(*detent - v) < 0.001)) dotSliderTap();
                onReset();
                flashTick();
            } else {
                state.resetPress = false;
                state.held.reset();
                double x = px;
                // On a 200-point row with a detent of 0.5, a press at 103 is 3 points from 100 and
                // lands on 0.5; a press at 110 stays at 0.55.
                for (double m : snapPoints()) {
                    if (std::fabs(m * w - x) <= kSnapReach) {
                        state.held = m;
                        dotSliderTap();
                        x = m * w;
                        if (detent && m == *detent) flashTick();
                    }
                }
                state.x = x;
                state.pointerX = px;
                const double next = std::clamp(x / w, 0.0, 1.0);
                state.lastRaw = next;
                report(next);
            }
        }
    } else if (active && px != state.pointerX && !state.resetPress) {
        const double f = shift ? 0.25 : 1.0;
        state.x += f * (px - state.pointerX);
        state.pointerX = px;
        if (state.grip == SliderState::Grip::value) {
            const double raw = std::clamp(state.x / w, 0.0, 1.0);
            if (state.held) {
                // Leaving jumps by the whole hold distance: from 0.5 on a 200-point row the first
                // report is 0.53 at x = 106. Updating lastRaw then keeps the point just left from
                // catching the grip again.
                if (std::fabs(state.x - *state.held * w) >= kDotSliderHold) {
                    state.held.reset();
                    state.lastRaw = raw;
                    report(raw);
                }
            } else {
                bool snapped = false;
                // The ends come before the detent, so one fast movement from 0.4 to 1 lands on 1
                // and passes over a detent between them.
                for (double m : snapPoints()) {
                    // Landing exactly on a point counts as crossing it, but starting from it does
                    // not; otherwise a released point would catch at once.
                    if ((state.lastRaw < m && m <= raw) || (raw <= m && m < state.lastRaw)) {
                        state.held = m;
                        state.x = m * w;
                        state.lastRaw = m;
                        dotSliderTap();
                        if (detent && m == *detent) flashTick();
                        report(m);
                        snapped = true;
                        break;
                    }
                }
                if (!snapped) {
                    state.lastRaw = raw;
                    report(raw);
                }
            }
        } else if (onReach) {
            const double p = push > 0.01 ? push : 0.01;
            // The inverse of ringX: at x = 140 on a 200-point row, with v 0.5 and push 0.5, the
            // reach is (0.7 − 0.5) / 0.5 = 0.4.
            const double raw = (std::clamp(state.x, 0.0, static_cast<double>(w)) / w - v) / p;
            const double r = std::clamp(raw, -1.0, 1.0);
            if (state.held) {
                if (std::fabs(state.x - v * w) >= kDotSliderHold) {
                    state.held.reset();
                    state.lastRaw = r;
                    onReach(r);
                }
            } else if ((state.lastRaw < 0 && r >= 0) || (state.lastRaw > 0 && r <= 0)) {
                // Zero is the reach's own snap point: crossing it puts the ring on the value and
                // holds it there.
                state.held = 0;
                state.x = v * w;
                state.lastRaw = 0;
                dotSliderTap();
                onReach(0);
            } else {
                // Taps on arriving at full reach, and not again while lastRaw stays at 1 or −1.
                if (std::fabs(raw) >= 1 && std::fabs(state.lastRaw) != 1) dotSliderTap();
                state.lastRaw = r;
                onReach(r);
            }
        }
    }
    if (deactivated) {
        state.dragging = false;
        state.resetPress = false;
        state.held.reset();
        state.grip = SliderState::Grip::value;
        if (onDragging) onDragging(false);
    }

    // Keys while focused (a text being typed elsewhere keeps its arrows).
    const bool focused = kit.focused() == id;
    if (focused && !io.WantTextInput) {
        // Shift makes the arrows coarser, though it makes a drag finer.
        const double step = shift ? 0.1 : 0.01;
        if (viewKeyPressed(ImGuiKey_LeftArrow, true)) dotSliderNudge(*state.nudge, -step);
        if (viewKeyPressed(ImGuiKey_RightArrow, true)) dotSliderNudge(*state.nudge, step);
    }

    // Animation steps.
    if (v != state.shown.target())
        state.shown.animate(v, state.dragging ? Animation::tapSpring : Animation::uiSpring);
    // Flattens a swelling still up when reduced motion is turned on during a hover.
    if (kit.reduceMotion() && state.lens.target() != 0) state.lens.jump(0);
    const double focusTarget = focused ? 1 : 0;
    if (focusTarget != state.focusLine.target()) state.focusLine.animate(focusTarget, Animation::tapSpring);
    const double dt = kit.deltaTime();
    for (Animated* animated : {&state.shown, &state.lens, &state.laneShown, &state.focusLine})
        animated->step(dt);

    // Drawing.
    Row row;
    // The animated values are limited before drawing, so a spring that overshoots cannot take them
    // out of range.
    row.value = clamp01(state.shown.value());
    row.lens = clamp01(state.lens.value());
    row.live = clamp01(live.value_or(0));
    row.reach = reach;
    row.push = push;
    row.hoverX = state.hoverX;
    row.dragging = state.dragging && state.grip == SliderState::Grip::value;
    // During a drag the grip decides, so the ring stays highlighted even when the pointer runs
    // ahead of it.
    row.ringHot = state.dragging
                      ? state.grip == SliderState::Grip::reach
                      : reach && std::fabs(state.hoverX - Row::ringX(v, *reach, push, w)) <= kRingReach;
    if (dotSliderUsed(detent)) row.mark = *detent;
    row.tickLit = state.tickLit;
    row.laneShown = clamp01(state.laneShown.value());
    Painter painter = Painter::window();
    row.draw(painter, topLeft, w, theme, accent);
    const double line = clamp01(state.focusLine.value());
    if (line > 0)
        painter.rect({topLeft.x, topLeft.y + kHeight - 1}, {topLeft.x + w, topLeft.y + kHeight}, theme.ink,
                     0.45 * line);
}

}  // namespace tessaron
