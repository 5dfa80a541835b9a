/*
 * Reads SDL wheel events into deltas, passes them to the control that holds the wheel, and turns
 * horizontal movement into whole steps. start() puts filter() on a window host; from then on wheel
 * events go to the handler given to take(), until end() is called with the same owner. The
 * handler's answer is the filter's answer, so an event it declines is not consumed.
 */
#include "kit/scroll_nudge.h"

#include <SDL.h>

#include <cmath>
#include <limits>

#include "platform/window/window_host.h"

namespace tessaron {

bool ScrollEvent::fromSdl(const SDL_Event& event, ScrollEvent* out) {
    if (event.type != SDL_MOUSEWHEEL) return false;
    const double x = event.wheel.preciseX, y = event.wheel.preciseY;
    const bool precise = x != std::trunc(x) || y != std::trunc(y);
    *out = precise ? ScrollEvent{x * 10, y * 10, true} : ScrollEvent{x, y, false};
    out->flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
    return true;
}

long long NudgeAccumulator::steps(const ScrollEvent& event) {
    const double dx = event.dx;
    if (!event.precise) {
        const double n = std::round(dx);  // halves away from zero
        return std::isfinite(n) && std::fabs(n) < 9e18 ? static_cast<long long>(n) : 0;
    }
    if (!(pointsPerStep > 0)) return 0;
    const double total = points + dx;
    const double n = std::trunc(total / pointsPerStep);
    if (!std::isfinite(n) || std::fabs(n) >= 9e18) return 0;
    // At 10 points a step, 7 and then 8 make one step and leave 5; turning back by 8 then leaves
    // −3 and makes no step.
    points = total - n * pointsPerStep;
    return static_cast<long long>(n);
}

ScrollNudge& ScrollNudge::shared() {
    static ScrollNudge* instance = new ScrollNudge();  // lives as long as the application
    return *instance;
}

void ScrollNudge::start(WindowHost& host) {
    if (m_host == &host) return;
    m_host = &host;
    host.addEventFilter([this](const SDL_Event& event) { return filter(event); });
}

void ScrollNudge::take(Owner owner, Handler handler) {
    m_owner = owner;
    m_handler = std::move(handler);
}

void ScrollNudge::end(Owner owner) {
    if (m_owner != owner || owner == 0) return;
    m_owner = 0;
    m_handler = nullptr;
}

bool ScrollNudge::filter(const SDL_Event& event) {
    ScrollEvent scroll;
    if (!ScrollEvent::fromSdl(event, &scroll) || !m_handler) return false;
    Handler handler = m_handler;  // the handler may hand the events over while it runs
    return handler(scroll);
}

}  // namespace tessaron
