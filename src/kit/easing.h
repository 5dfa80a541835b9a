// Timed animations on fixed curves, for the few kit animations that run over a set time rather than on a
// spring: the curves ease in, ease out and ease in and out as the usual cubic Béziers do (ease in
// (0.42, 0, 1, 1), ease out (0, 0, 0.58, 1), both (0.42, 0, 0.58, 1)), and `Eased` is one value moving
// on such a curve, stepped by the frame's time. Main thread.
#pragma once

namespace tessaron {

enum class Ease { linear, easeIn, easeOut, easeInOut };

// The progress (0…1) of `curve` at the share `t` of its time (held to 0…1; NaN counts as 0).
double eased(Ease curve, double t);

class Eased {
public:
    Eased() = default;
    explicit Eased(double value) : m_value(value), m_from(value), m_target(value) {}

    // Moves to `target` at once, stopping any motion.
    void jump(double target);
    // Heads for `target` from where it is now, over `seconds` on `curve`; no time (or NaN) jumps.
    void animate(double target, Ease curve, double seconds);
    // Advances by `seconds` (negative or NaN count as 0).
    void step(double seconds);

    double value() const { return m_value; }
    double target() const { return m_target; }
    bool moving() const { return m_value != m_target; }

private:
    double m_value = 0;
    double m_from = 0;
    double m_target = 0;
    double m_elapsed = 0;   // seconds into the motion
    double m_duration = 0;  // seconds
    Ease m_curve = Ease::linear;
};

}  // namespace tessaron
