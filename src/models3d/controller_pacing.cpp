// The controller renderer's pacing and power run: how often the view draws after each frame (paused, 2,
// 4, the screen picture's rate or 60), the one observation of the watch that wakes a resting model, and
// the timed power-on and power-off runs the lights, the screen and the camera read.
#include <algorithm>
#include <cmath>

#include "models3d/controller_renderer.h"
#include "platform/core/clock.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

// Chooses how often the view draws and derives the power run's values from the clock. When pace()
// settles on a resting rate it arms an observation of the watch; the first change goes through the
// main queue to wake(), which raises the rate to 60 and requests a draw. boot and powerOff mostly
// store a start time and clear the other's, so at most one run is timed. The readers work from the
// age alone, so a skipped frame loses nothing.
constexpr double kRisingRun = 2.17;
// The rising run is the landing followed by this one, 0.62 + 1.55 = 2.17, so the three constants
// have to change together.
constexpr double kNoddingRun = 1.55;
constexpr double kLanding = 0.62;
// The last off curve in powerMotion ends at 0.62 + 0.34 = 0.96; after that the model may rest
// although offStart stays set.
constexpr double kOffGone = 0.96;

float controllerPacingClamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }
// Counts the steps begun by time t, the first one at start itself. With start 0.07, step 0.04 and
// most 3, t = 0.05 gives 0 and t = 0.16 gives 3.
float steps(double t, double start, double step, int most) {
    return static_cast<float>(std::clamp(static_cast<int>(std::floor((t - start) / step)) + 1, 0, most));
}

}  // namespace

ControllerRenderer::Pace ControllerRenderer::pace() {
    if (m_hidden) {
        paused = true;
        return {true, framesPerSecond, resting};
    }
    const bool back = profile && profile->form.back;
    // A model with a back may rest at the nearest half turn: yaw 100 rests at 180, yaw 80 at 0.
    // The comparison below is exact, so yaw and tilt must land on their rest values before the
    // rate drops.
    const float rest = back ? std::round(yaw / 180) * 180 : 0;
    const auto off = offAge();
    const bool moving = held || yaw != rest || tilt != 2 || bootAge().has_value() || (off && *off < kOffGone);
    Pace choice;
    if (!visible) {
        choice = {false, 2, true};
    } else if (stirring || moving) {
        choice = {false, 60, false};
    } else if (!screenImage) {
        choice = {false, 4, true};
    } else {
        // A rate that is not a number counts as 0.
        const double rate = std::isfinite(screenRate) ? std::round(screenRate) : 0;
        if (rate >= 60) {
            choice = {false, 60, false};
        } else {
            // The picture's rate never takes the view below 4: a rate of 1 gives 4, and 24.4 gives
            // 24.
            choice = {false, static_cast<int>(std::max(rate, 4.0)), true};
        }
    }
    paused = false;
    resting = choice.resting;
    if (resting && !listening && watch && !watch->expired()) {
        // Set before the call, because observeWatch takes it back when the watch is gone.
        listening = true;
        observeWatch();
    }
    if (framesPerSecond != choice.framesPerSecond) framesPerSecond = choice.framesPerSecond;
    return choice;
}

void ControllerRenderer::observeWatch() {
    ControllerWatch* w = watch->lock();
    if (!w) {
        listening = false;
        return;
    }
    forgetObservation();
    std::weak_ptr<ControllerRenderer> self = weak_from_this();
    // Fired once: the first change forgets all three and hands the wake to the main queue.
    const auto fired = [self] {
        auto renderer = self.lock();
        if (renderer) renderer->forgetObservation();
        // listening stays true until this task runs, so pace() does not arm a second observation
        // in between.
        MainQueue::shared().post([self] {
            auto r = self.lock();
            if (!r) return;
            r->listening = false;
            r->wake();
        });
    };
    m_observation =
        Observation{*watch, w->held.observe(fired), w->struck.observe(fired), w->values.observe(fired)};
}

void ControllerRenderer::forgetObservation() {
    if (!m_observation) return;
    if (ControllerWatch* w = m_observation->watch.lock()) {
        w->held.forget(m_observation->held);
        w->struck.forget(m_observation->struck);
        w->values.forget(m_observation->values);
    }
    m_observation.reset();
}

void ControllerRenderer::wake() {
    if (!hasView || m_hidden) return;
    stirring = true;
    paused = false;
    if (!resting) return;
    resting = false;
    framesPerSecond = 60;
    std::weak_ptr<ControllerRenderer> self = weak_from_this();
    MainQueue::shared().post([self] {
        auto r = self.lock();
        if (r && r->requestDraw) r->requestDraw();
    });
}

void ControllerRenderer::setHidden(bool hide) {
    if (hide == m_hidden) return;
    // Stored before wake(), which does nothing while the model is hidden.
    m_hidden = hide;
    if (hide) {
        paused = true;
    } else {
        wake();
    }
}

void ControllerRenderer::boot(std::optional<std::int32_t> id, bool rises) {
    bootedFor = id;
    booted = true;
    offStart.reset();
    if (reduceMotion) {
        bootStart.reset();
        return;
    }
    bootStart = hostSeconds();
    bootRises = rises;
    // A run that does not rise starts tilted, and pace() counts the model as moving until tilt is
    // back at 2.
    if (!rises) tilt = 14;
}

void ControllerRenderer::powerOff() {
    if (offStart || reduceMotion) return;
    offStart = hostSeconds();
    bootStart.reset();
}

std::optional<double> ControllerRenderer::bootAge() const {
    if (!bootStart) return std::nullopt;
    const double age = hostSeconds() - *bootStart;
    if (age < 0 || age >= (bootRises ? kRisingRun : kNoddingRun)) return std::nullopt;
    return age;
}

// Unlike bootAge this does not run out; the model stays off until boot clears the start.
std::optional<double> ControllerRenderer::offAge() const {
    if (!offStart) return std::nullopt;
    return std::max(hostSeconds() - *offStart, 0.0);
}

bool ControllerRenderer::dormant() const {
    if (offStart) return true;
    const auto age = bootAge();
    return age && bootRises && *age < kLanding;
}

std::array<float, 2> ControllerRenderer::powerMotion() const {
    if (const auto t = offAge()) {
        const float w = controllerPacingClamp01((*t - 0.56) / 0.14);
        const float z = controllerPacingClamp01((*t - 0.62) / 0.34);
        return {z * z * z, w * (2 - w)};
    }
    const auto a = bootAge();
    if (!a || !bootRises) return {0, 0};
    float drop = 1;
    if (*a >= 0.08) {
        const float f = 1 - static_cast<float>(std::min((*a - 0.08) / 0.4, 1.0));
        drop = f * f * f;
    }
    const float v = controllerPacingClamp01((*a - 0.38) / 0.24);
    return {drop, 1 - v * v};
}

float ControllerRenderer::landingPress() const {
    const auto a = bootAge();
    if (!a || !bootRises) return 0;
    const double t = *a - kLanding;
    return t >= 0 && t < 0.05 ? 0.3f : 0;
}

// Empty means no run is under way, while a default ScreenPower covers the time before landing and
// from 0.56 s into the off run.
std::optional<ControllerRenderer::ScreenPower> ControllerRenderer::screenPower() const {
    if (const auto t = offAge()) {
        if (*t >= 0.56) return ScreenPower{};
        ScreenPower s;
        s.lit = 1;
        // The first step counts at once, so rows starts at 5/6; at 0.05 s three steps have begun
        // and it is 0.5.
        s.rows = 1 - steps(*t, 0, 0.02, 6) / 6;
        s.dotsIn = 16 - steps(*t, 0.14, 0.016, 16);
        s.dotsOut = 0;
        s.rings = 4 - steps(*t, 0.4, 0.045, 3);
        s.flare = s.rings == 1 ? 1 : 0;
        return s;
    }
    const auto a = bootAge();
    if (!a) return std::nullopt;
    const double t = bootRises ? *a - kLanding : *a;
    if (t < 0) return ScreenPower{};
    ScreenPower s;
    s.lit = 1;
    s.rings = 1 + steps(t, 0.07, 0.04, 3);
    s.flare = t < 0.07 ? 1 : 0;
    // The count stops at 15 from about 0.65 s, and the last dot waits for 0.72 s.
    s.dotsIn = t < 0.72 ? steps(t, 0.2, 0.032, 15) : 16;
    s.dotsOut = steps(t, 1.1, 0.0125, 16);
    s.rows = steps(t, 1.32, 0.03, 6) / 6;
    return s;
}

}  // namespace tessaron
