// Changes of the stack made from a card or a panel card "inside a spring": the model changes at once,
// and the views that show the change (the card list, the card's own pieces) move to their new places on
// the spring named here. `CardAnimation::shared()` keeps the spring the latest such change asked for and
// counts the changes, so the panel knows when to animate and how. Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/spring.h"

namespace tessaron {

struct CardAnimation {
    static constexpr Spring kQuick{0.22};   // changes in place: on and off, solo, choices
    static constexpr Spring kSlower{0.34};  // changes that move cards or open and fold them

    Spring spring = kQuick;     // the spring the latest change asked for
    std::uint64_t changes = 0;  // counts the changes made through animateCard

    static CardAnimation& shared();
};

// Records `spring` as the latest change's in CardAnimation::shared(), then runs `change` inside it
// (Animation::withSpring), so the views that hear of the change ease along on that spring.
void animateCard(Spring spring, const std::function<void()>& change);

}  // namespace tessaron
