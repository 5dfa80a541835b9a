// Nudging controls with the scroll wheel: one application-wide filter of wheel events hands each event
// to the control under the pointer (its owner), which may consume it; `NudgeAccumulator` turns the
// horizontal deltas into whole steps, adding up a touchpad's small deltas until they make a step.
// Main thread.
#pragma once

#include <imgui.h>

#include <functional>

union SDL_Event;

namespace tessaron {

class WindowHost;

// One wheel event: deltas as SDL delivers them (x to the right, y away from the user). Precise deltas
// (touchpads) are in points; others in lines.
struct ScrollEvent {
    double dx = 0;
    double dy = 0;
    bool precise = false;
    bool flipped = false;  // natural scrolling: the deltas follow the content, not the fingers

    // SDL has no precise flag: a fractional delta counts as precise, at 10 points a wheel step. False
    // for any other event.
    static bool fromSdl(const SDL_Event& event, ScrollEvent* out);
};

struct NudgeAccumulator {
    double points = 0;          // precise deltas not yet turned into steps
    double pointsPerStep = 10;  // fixed when made

    // The whole steps this event makes, signed as its horizontal delta. Precise deltas add up, the
    // remainder keeping its sign; line deltas round halves away from zero. A non-finite quotient, or
    // pointsPerStep ≤ 0, makes no step.
    long long steps(const ScrollEvent& event);
};

class ScrollNudge {
public:
    using Owner = ImGuiID;
    using Handler = std::function<bool(const ScrollEvent&)>;  // true consumes the event

    static ScrollNudge& shared();

    // Installs the wheel filter on `host` once; later calls change nothing.
    void start(WindowHost& host);
    // Makes `owner` the one receiving wheel events, replacing any other.
    void take(Owner owner, Handler handler);
    // Gives the events back, only if `owner` still holds them.
    void end(Owner owner);
    Owner owner() const { return m_owner; }

    // What the filter does with one event: true when the owner consumed it. Any event that is not a
    // wheel event, or that arrives with no owner, passes.
    bool filter(const SDL_Event& event);

private:
    ScrollNudge() = default;
    WindowHost* m_host = nullptr;  // where the filter is installed
    Owner m_owner = 0;
    Handler m_handler;
};

// Kept in the state of a control that takes the wheel: gives the wheel back when the control goes away
// while still owning it.
struct ScrollNudgeLink {
    ScrollNudge::Owner owner = 0;
    ScrollNudgeLink() = default;
    ScrollNudgeLink(const ScrollNudgeLink&) = delete;
    ScrollNudgeLink& operator=(const ScrollNudgeLink&) = delete;
    ~ScrollNudgeLink() {
        if (owner) ScrollNudge::shared().end(owner);
    }
};

}  // namespace tessaron
