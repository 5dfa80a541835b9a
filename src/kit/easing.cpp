// The curves are cubic Béziers from (0, 0) to (1, 1): the time share is x(u), the progress y(u); x is
// increasing in u, so u is found by bisection to well below a pixel's worth of progress.
#include "kit/easing.h"

#include <cmath>

namespace tessaron {

namespace {

// One coordinate of a Bézier from 0 to 1 with inner control points p1 and p2.
double bezier(double p1, double p2, double u) {
    const double v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

double cubic(double x1, double y1, double x2, double y2, double t) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(x1, x2, mid) < t) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

}  // namespace

double eased(Ease curve, double t) {
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (curve) {
        case Ease::linear:
            return t;
        case Ease::easeIn:
            return cubic(0.42, 0, 1, 1, t);
        case Ease::easeOut:
            return cubic(0, 0, 0.58, 1, t);
        case Ease::easeInOut:
            return cubic(0.42, 0, 0.58, 1, t);
    }
    return t;
}

void Eased::jump(double target) {
    m_value = m_from = m_target = target;
    m_elapsed = m_duration = 0;
}

void Eased::animate(double target, Ease curve, double seconds) {
    if (!(seconds > 0) || !std::isfinite(target)) {
        jump(target);
        return;
    }
    m_from = m_value;
    m_target = target;
    m_curve = curve;
    m_elapsed = 0;
    m_duration = seconds;
}

void Eased::step(double seconds) {
    if (!moving() || !(seconds > 0)) return;
    m_elapsed += seconds;
    if (m_elapsed >= m_duration) {
        m_value = m_target;
        return;
    }
    m_value = m_from + (m_target - m_from) * eased(m_curve, m_elapsed / m_duration);
}

}  // namespace tessaron
