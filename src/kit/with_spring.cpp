/*
 * Holds the current spring in one static optional, which withSpring() sets around the change and
 * current() hands out as a copy; without locking, so main thread only.
 */
#include "kit/with_spring.h"

#include "platform/core/main_queue.h"

namespace tessaron::Animation {

namespace {

std::optional<Spring>& currentSpring() {
    static std::optional<Spring> spring;
    return spring;
}

}  // namespace

std::optional<Spring> current() { return currentSpring(); }

void withSpring(Spring spring, const std::function<void()>& change) {
    TESSARON_ASSERT_MAIN();
    struct Restore {
        std::optional<Spring> before = currentSpring();
        // Being a destructor, this also runs on a throw.
        ~Restore() { currentSpring() = before; }
    } restore;
    currentSpring() = spring;
    if (change) change();
}

}  // namespace tessaron::Animation
