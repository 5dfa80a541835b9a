// The animation shared by the source card and the panel's add-layer menu for a change of what a layer
// starts from: the change runs at once inside the 0.34 s spring, which the panel's views ease along.
// Main thread.
#pragma once

#include <functional>

#include "cards/animate_card.h"

namespace tessaron {

inline constexpr Spring kSourceSpring = CardAnimation::kSlower;  // 0.34 s

// Runs `change` inside the 0.34 s spring, counted as a card change (animateCard).
inline void animateSource(const std::function<void()>& change) { animateCard(kSourceSpring, change); }

}  // namespace tessaron
