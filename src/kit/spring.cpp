// A critically damped spring has the closed form x(t) = T + (d + (v + ωd) t) e^(−ωt) for the distance
// d = x − T and velocity v, so each step is solved exactly rather than integrated: the motion does not
// depend on the frame rate and never overshoots from rest. Other damping fractions ζ have closed forms
// too: with a = ζω and b = ω√|1 − ζ²|, x(t) = T + e^(−at) (d cos bt + (v + ad)/b sin bt) below 1, and the
// same with cosh and sinh above it.
#include "kit/spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaron {

namespace {
// Closer than this to the target at a crawl, the value settles on the target exactly.
constexpr double kSettle = 1e-5;
}  // namespace

double Spring::omega() const { return response > 0 ? 2 * std::numbers::pi / response : 0; }

void Animated::jump(double target) {
    m_value = target;
    m_target = target;
    m_velocity = 0;
}

void Animated::animate(double target, Spring spring) {
    m_omega = spring.omega();
    m_damping = spring.damping > 0 && std::isfinite(spring.damping) ? spring.damping : 1;
    if (m_omega <= 0 || !std::isfinite(target) || !std::isfinite(m_value)) {
        jump(target);
        return;
    }
    m_target = target;
}

void Animated::step(double seconds) {
    if (!moving() || !(seconds > 0)) return;
    if (m_omega <= 0) {
        jump(m_target);
        return;
    }
    const double d = m_value - m_target;
    const double w = m_omega;
    if (m_damping == 1) {
        const double decay = std::exp(-w * seconds);
        const double c = m_velocity + w * d;
        m_value = m_target + (d + c * seconds) * decay;
        m_velocity = (m_velocity - w * c * seconds) * decay;
    } else {
        const double a = m_damping * w;
        const double b = w * std::sqrt(std::fabs(1 - m_damping * m_damping));
        const double decay = std::exp(-a * seconds);
        const double bt = b * seconds;
        const bool under = m_damping < 1;
        const double c = under ? std::cos(bt) : std::cosh(bt);
        const double s = under ? std::sin(bt) : std::sinh(bt);
        const double v = m_velocity;
        m_value = m_target + decay * (d * c + (v + a * d) / b * s);
        m_velocity = decay * (v * c - (a * v + w * w * d) / b * s);
    }
    const double scale = std::max(1.0, std::fabs(m_target));
    if (std::fabs(m_value - m_target) < kSettle * scale && std::fabs(m_velocity) < kSettle * scale * w) {
        m_value = m_target;
        m_velocity = 0;
    }
}

}  // namespace tessaron
