/*
 * Stores the requested spring and raises the count before running the change, so code the change
 * reaches finds both up to date; an empty change still counts.
 */
#include "cards/animate_card.h"

#include "kit/with_spring.h"
#include "platform/core/main_queue.h"

namespace tessaron {

CardAnimation& CardAnimation::shared() {
    static CardAnimation animation;
    return animation;
}

void animateCard(Spring spring, const std::function<void()>& change) {
    TESSARON_ASSERT_MAIN();
    CardAnimation& animation = CardAnimation::shared();
    animation.spring = spring;
    ++animation.changes;
    if (change) Animation::withSpring(spring, change);
}

}  // namespace tessaron
