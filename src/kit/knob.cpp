// The knob keeps its press, hover and animations in kit state under its id. It takes the wheel when
// the pointer comes onto it and gives it back when the pointer leaves or the knob goes away; the
// handler outlives any one frame, so it reads the value and callback through a shared object the knob
// refreshes each time it is drawn.
#include "kit/knob.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "kit/colour.h"
#include "kit/glass.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/ring_meter.h"
#include "kit/scroll_nudge.h"
#include "kit/spring.h"
#include "kit/values/clamp.h"
#include "kit/view_keys.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kHold = 6;                // points the drag must move to leave a snap point
constexpr double kKnobTooltipDelay = 0.5;  // seconds the pointer rests on the knob before its label shows
constexpr double kPi = 3.14159265358979323846;

void tap() { KitContext::current().haptics().perform(Haptics::Pattern::alignment); }

// What the wheel handler and the arrow keys share with the drawn knob. It sits behind a shared_ptr
// because the handler runs outside `show` and must not refer to the knob or its view state.
struct NudgeState {
    double value = 0;
    std::function<void(double)> onChange = [](double) {};
    float size = 22;
    NudgeAccumulator accumulator;
};

// SDL hands over all of a frame's wheel events before the owner draws again, so each nudge goes on from
// the value the last one reported; the next drawing hands in the owner's value again.
void nudge(NudgeState& state, double delta) {
    // `nudged` reads no member but `size`, through the dot count, so a bare Knob of the same size
    // gives the owner's result.
    const auto result = Knob{.size = state.size}.nudged(delta, state.value);
    if (!result) return;
    if (result->tap) tap();
    state.value = result->value;
    // The owner's callback is copied in as it is and may be empty, so it is tested here.
    if (state.onChange) state.onChange(result->value);
}

// Kept by the kit under the knob's id and dropped at the end of the first frame the knob is not
// drawn.
struct KnobState {
    Animated shown;  // the value drawn
    Animated pressed{0};
    Animated lifted{0};
    bool hovering = false;
    double hoverSince = 0;
    bool dragging = false;
    bool resetPress = false;  // an Alt-press: movement waits for the release
    double pos = 0;           // the drag's position along the travel, points
    double pointerY = 0;
    double lastRaw = 0;
    // The snap point the drag rests on; empty while it moves freely.
    std::optional<double> held;
    int dot = 0;  // the ring dot of the last tick
    std::shared_ptr<NudgeState> nudge = std::make_shared<NudgeState>();
    ScrollNudgeLink link;
};

// A detent within 0.001 of either end counts as none, since 0 and 1 are snap points already.
bool used(const std::optional<double>& detent) { return detent && *detent > 0.001 && *detent < 0.999; }

// Whether `at` lies in the circle inscribed in the square of `side` from `topLeft`.
bool inCircle(ImVec2 at, ImVec2 topLeft, float side) {
    const double dx = at.x - (topLeft.x + side / 2.0), dy = at.y - (topLeft.y + side / 2.0);
    return dx * dx + dy * dy <= side * side / 4.0;
}

}  // namespace

std::vector<double> Knob::snapPoints() const {
    std::vector<double> points{0, 1};
    if (used(detent)) points.push_back(*detent);
    return points;
}

// The last dot reached by `x`, or -1 when none is: with 11 dots, 0.5 gives 5 and 1 gives 10. The
// negated test also sends NaN to -1, and the added 0.0001 keeps a product that rounding left just
// under a whole number from losing a dot.
int Knob::dotIndex(double x) const {
    if (!(x > 0.0005)) return -1;
    return static_cast<int>(std::floor((DotRing::dotCount(size) - 1) * std::min(x, 1.0) + 0.0001));
}

std::optional<Knob::Nudged> Knob::nudged(double delta, double current) const {
    // Lands on whole hundredths, so 0.333 nudged by 0.01 becomes 0.34. At an end the clamp gives
    // back the current value, which counts as no change: no report and no repeated tap. NaN passes
    // through the clamp, hence the finite test.
    const double moved = std::clamp(std::round((current + delta) * 100) / 100, 0.0, 1.0);
    if (!std::isfinite(moved) || moved == current) return std::nullopt;
    return Nudged{moved, moved == 0 || moved == 1 || dotIndex(moved) != dotIndex(current)};
}

std::string Knob::valueText() const {
    char text[48];
    std::snprintf(text, sizeof text, "%lld percent",
                  static_cast<long long>(std::round(clamp01(value) * 100)));
    return text;
}

// Reports to the owner without a tap, even when the value is already at the end; 0.98 goes to 1,
// not 1.03.
void Knob::increment() const {
    if (onChange) onChange(std::min(clamp01(value) + 0.05, 1.0));
}

void Knob::decrement() const {
    if (onChange) onChange(std::max(clamp01(value) - 0.05, 0.0));
}

// Degrees clockwise from straight up: 0 gives -135, 0.5 gives 0 and 1 gives 135.
double Knob::Pointer::angle(double value) { return clamp01(value) * 270 - 135; }

void Knob::Pointer::draw(Painter& painter, ImVec2 centre) const {
    const double a = angle(value) * kPi / 180;
    // Screen y grows downwards, so the cosine is negated to make angle 0 point up.
    const double dx = std::sin(a), dy = -std::cos(a);
    // For size 22 the middle lies 6.16 from the centre and `half` is 1.86; with its round ends the
    // pointer runs from 3.3 to 9.02. The max keeps a tiny knob's ends from crossing over.
    const double middle = size * 0.28, half = std::max(size * 0.13 - 1, 0.0);  // round ends of radius 1
    const ImVec2 from{static_cast<float>(centre.x + dx * (middle - half)),
                      static_cast<float>(centre.y + dy * (middle - half))};
    const ImVec2 to{static_cast<float>(centre.x + dx * (middle + half)),
                    static_cast<float>(centre.y + dy * (middle + half))};
    painter.line(from, to, colour, 2);
    if (ImDrawList* list = painter.list()) {
        list->AddCircleFilled(from, 1, toImColour(colour));
        list->AddCircleFilled(to, 1, toImColour(colour));
    }
}

// Value, press and lift come from `look`, which `show` fills from the springs, so the picture may
// trail the owner's `value`.
void Knob::draw(Painter& painter, ImVec2 topLeft, const Look& look) const {
    const Theme& theme = KitContext::current().theme();
    const float side = size + kMargin;
    const ImVec2 centre{topLeft.x + side / 2, topLeft.y + side / 2};
    const RGB on = thumpColour ? theme.ink.movedTowards(*thumpColour, clamp01(thump)) : theme.ink;
    DotRing{.value = look.value,
            .live = live,
            .size = size,
            .on = on,
            .off = theme.orbEmpty,
            .pushed = {accent.value_or(theme.ink).movedTowards(theme.bg, 0.2), 1},
            .swell = thump}
        .draw(painter, centre);
    if (look.focused) {  // a 1-point line inside a circle size + 4 across
        const float r = (size + 4) / 2;
        painter.outline({centre.x - r, centre.y - r}, {centre.x + r, centre.y + r}, theme.ink, 1, 0.35, r);
    }
    const double p = clamp01(look.pressed), l = clamp01(look.lifted);
    // The shares add up to 1 whatever the springs give: p = 0.25 with l = 1 makes 0 raised, 0.75
    // lifted and 0.25 pressed.
    const Face::Fills fills{(1 - p) * (1 - l), (1 - p) * l, p};
    MilledCap{.size = size}.draw(painter, {topLeft.x + kMargin / 2, topLeft.y + kMargin / 2}, fills,
                                 1 - 0.5 * p);
    // The pointer sinks with the cap, by 1 point at full press.
    Pointer{.value = look.value, .size = size, .colour = theme.ink}.draw(
        painter, {centre.x, centre.y + static_cast<float>(p)});
}

void Knob::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    ImGuiIO& io = ImGui::GetIO();
    // InvisibleButton asserts on a zero size, so a degenerate or non-finite size still gets an
    // item at least 1 point wide.
    const float side = std::isfinite(size) ? std::max(size + kMargin, 1.0f) : 1.0f;
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const ImGuiID id = ImGui::GetID(idText);
    bool appeared = false;
    KnobState& state = kit.state<KnobState>(id, &appeared);
    const double v = clamp01(value);

    state.nudge->value = v;
    state.nudge->onChange = onChange;
    state.nudge->size = size;
    // A knob coming on screen stands at its value at once instead of turning there from the
    // default.
    if (appeared) state.shown.jump(v);

    ImGui::InvisibleButton(idText, {side, side});
    bool activated = ImGui::IsItemActivated();
    if (activated && !inCircle(io.MouseClickedPos[0], topLeft, side)) {
        ImGui::ClearActiveID();  // the square's corners are not the knob
        activated = false;
    }
    const bool active = ImGui::IsItemActive() && (state.dragging || activated);
    // Judged from our own `dragging`, so a press refused in the corners never sends the owner an
    // end without a start.
    const bool deactivated = state.dragging && !ImGui::IsItemActive();
    const bool hovering = ImGui::IsItemHovered() && inCircle(io.MousePos, topLeft, side);

    // Hover: the wheel (taken on entering only), the cursor and the tooltip.
    if (hovering && !state.hovering) {
        state.hoverSince = kit.now();
        std::shared_ptr<NudgeState> shared = state.nudge;
        // The handler holds the shared object, not `state`, which may be gone when an event comes.
        // It takes mostly sideways scrolling only: dx 7 with dy 5 passes, dx 6 with dy 5 does not.
        // Each whole step is worth 0.01.
        ScrollNudge::shared().take(id, [shared](const ScrollEvent& event) {
            if (!(std::fabs(event.dx) > 1.2 * std::fabs(event.dy))) return false;
            const long long steps = shared->accumulator.steps(event);
            if (steps != 0) nudge(*shared, static_cast<double>(steps) * 0.01);
            return true;
        });
        state.link.owner = id;
    } else if (!hovering && state.hovering) {
        ScrollNudge::shared().end(id);
        state.link.owner = 0;
    }
    state.hovering = hovering;
    if (hovering || state.dragging || activated) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    if (hovering && !label.empty() && !active && kit.now() - state.hoverSince >= kKnobTooltipDelay)
        ImGui::SetTooltip("%s", label.c_str());

    // Presses.
    const double y = io.MousePos.y - topLeft.y;
    if (activated) {
        state.dragging = true;
        kit.focus(id);
        if (onDragging) onDragging(true);
        // Ctrl+Shift stands in for Alt. Without an `onReset` the press is an ordinary one.
        const bool option = io.KeyAlt || (io.KeyCtrl && io.KeyShift);
        if (option && onReset) {
            state.resetPress = true;
            // No tap when the value already rests on the detent, as the reset then moves nothing
            // that can be felt.
            if (!(detent && std::fabs(*detent - v) < 0.001)) tap();
            onReset();
        } else {
            state.resetPress = false;
            // The drag is followed in points of travel and the pointer relative to the knob, so
            // the press itself changes nothing.
            state.pos = v * kTravel;
            state.pointerY = y;
            state.lastRaw = v;
            state.held.reset();
            // A press on a snap point begins held there, so the first 6 points of movement report
            // nothing.
            for (double s : snapPoints())
                if (std::fabs(s - v) < 0.001) {
                    state.held = s;
                    break;
                }
            state.dot = dotIndex(v);
        }
    } else if (active && y != state.pointerY && !state.resetPress) {
        const double factor = io.KeyShift ? 0.25 : 1.0;
        // Movement adds up step by step, at a quarter of the rate with Shift. The position may
        // overrun each end by kHold and no more, so a pointer pulled 50 points too far turns the
        // knob back after 6 points of return, not 50.
        state.pos = std::clamp(state.pos + factor * (state.pointerY - y), -kHold, kTravel + kHold);
        state.pointerY = y;
        const double raw = std::clamp(state.pos / kTravel, 0.0, 1.0);
        bool report = true;
        if (state.held) {
            // Once 6 points away the hold ends, and the value where the pointer now stands is
            // reported in the same frame.
            if (std::fabs(state.pos - *state.held * kTravel) < kHold)
                report = false;
            else
                state.held.reset();
        } else {
            for (double s : snapPoints()) {
                // Catches a point reached or passed since the last value, but not one the drag
                // starts from, so a point just left does not catch again at once. From 0.48 to
                // 0.53 with a detent at 0.5, the knob stops at 0.5 and the surplus travel is
                // dropped.
                if ((state.lastRaw < s && s <= raw) || (raw <= s && s < state.lastRaw)) {
                    state.held = s;
                    state.pos = s * kTravel;
                    state.lastRaw = s;
                    state.dot = dotIndex(s);
                    tap();
                    if (onChange) onChange(s);
                    // The exact snap value has been reported; the raw one must not follow it.
                    report = false;
                    break;
                }
            }
        }
        if (report) {
            state.lastRaw = raw;
            if (const int dot = dotIndex(raw); dot != state.dot) {
                state.dot = dot;
                tap();
            }
            if (onChange) onChange(raw);
        }
    }
    if (deactivated) {
        state.dragging = false;
        state.resetPress = false;
        state.held.reset();
        if (onDragging) onDragging(false);
    }

    // Keys while focused (a text being typed elsewhere keeps its arrows); key-down only, no repeats.
    const bool focused = kit.focused() == id;
    if (focused && !io.WantTextInput) {
        const double step = io.KeyShift ? 0.1 : 0.01;
        const struct {
            ImGuiKey key;
            double delta;
        } arrows[] = {{ImGuiKey_RightArrow, step},
                      {ImGuiKey_UpArrow, step},
                      {ImGuiKey_LeftArrow, -step},
                      {ImGuiKey_DownArrow, -step}};
        // Arrows go through the same `nudge` as the wheel, so they round to hundredths, tap alike
        // and build on each other within a frame.
        for (const auto& arrow : arrows)
            if (viewKeyPressed(arrow.key)) nudge(*state.nudge, arrow.delta);
    }

    // Animation steps.
    if (v != state.shown.target())
        state.shown.animate(v, state.dragging ? Animation::tapSpring : Animation::uiSpring);
    const double pressTarget = state.dragging ? 1 : 0;
    if (pressTarget != state.pressed.target()) state.pressed.animate(pressTarget, Animation::tapSpring);
    const double liftTarget = state.hovering && !state.dragging ? 1 : 0;
    if (liftTarget != state.lifted.target()) state.lifted.animate(liftTarget, Animation::tapSpring);
    const double dt = kit.deltaTime();
    for (Animated* animated : {&state.shown, &state.pressed, &state.lifted}) animated->step(dt);

    // Input and springs have been handled by now; only the drawing needs a finite size.
    if (!std::isfinite(size)) return;
    Painter painter = Painter::window();
    draw(painter, topLeft,
         {.value = clamp01(state.shown.value()),
          .pressed = state.pressed.value(),
          .lifted = state.lifted.value(),
          .focused = focused});
}

void Grip::draw(Painter& painter, ImVec2 topLeft) const {
    const Theme& theme = KitContext::current().theme();
    const RGB colour = theme.ink.movedTowards(theme.bg, 0.66);
    // Centres a block 10 wide and 9 high: three 1-point lines set 4 apart span 2 × 4 + 1 = 9.
    const float left = topLeft.x + (kSide - 10) / 2, top = topLeft.y + (kSide - 9) / 2;
    for (int i = 0; i < 3; ++i) painter.rect({left, top + 4.0f * i}, {left + 10, top + 4.0f * i + 1}, colour);
}

void Grip::show() const {
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    // Takes up the grip's place in the layout and moves the cursor on, which is why the corner is
    // read first. A Dummy takes no presses.
    ImGui::Dummy({kSide, kSide});
    Painter painter = Painter::window();
    draw(painter, topLeft);
}

}  // namespace tessaron
