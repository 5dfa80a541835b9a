// Changes made inside a spring. The model changes at once; the views that hear of the change while it is
// being made (observers are told synchronously, inside the set) ask which spring it came with and ease
// into the new state on it, or jump there when it came with none. Main thread.
#pragma once

#include <functional>
#include <optional>

#include "kit/spring.h"

namespace tessaron::Animation {

// The spring of the change being made; none outside withSpring.
std::optional<Spring> current();
// Runs `change` with `spring` as the current spring (the innermost when nested), then puts back the one
// before, also when `change` throws.
void withSpring(Spring spring, const std::function<void()>& change);

}  // namespace tessaron::Animation
