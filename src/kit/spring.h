// Springs for the kit's animations, named by their response, the time in seconds one oscillation would
// take undamped (ω = 2π / response), and their damping fraction: 1 (the default) is critically damped
// and never overshoots, below 1 overshoots a little and settles back, above 1 creeps in more slowly.
// `Animated` is one value moving on such a spring, stepped by the frame's time.
#pragma once

namespace tessaron {

struct Spring {
    double response = 0.22;  // seconds
    double damping = 1;      // fraction of critical damping; not above 0 (or not a number) counts as 1

    double omega() const;  // radians per second
};

// The shared springs.
namespace Animation {
inline constexpr Spring tapSpring{0.14};   // presses and hovers of keys and buttons
inline constexpr Spring uiSpring{0.22};    // changes of state in panels
inline constexpr Spring softSpring{0.34};  // the window's layout
inline constexpr Spring slowSpring{0.55};
}  // namespace Animation

// A value that follows its target on a spring, or jumps to it. Main thread.
class Animated {
public:
    Animated() = default;
    explicit Animated(double value) : m_value(value), m_target(value) {}

    // Moves to `target` at once, stopping any motion.
    void jump(double target);
    // Heads for `target` on `spring` from where it is now, keeping its velocity, so a change in flight
    // makes no jump.
    void animate(double target, Spring spring);
    // Advances by `seconds` (negative or NaN count as 0). Exact for any step: a long frame lands where
    // many short ones would.
    void step(double seconds);

    double value() const { return m_value; }
    double target() const { return m_target; }
    double velocity() const { return m_velocity; }
    bool moving() const { return m_value != m_target || m_velocity != 0; }

private:
    double m_value = 0;
    double m_target = 0;
    double m_velocity = 0;  // units per second
    double m_omega = 0;     // of the spring in use
    double m_damping = 1;   // of the spring in use
};

}  // namespace tessaron
