/*
 * Holds the one shared set of hooks, created empty on first use.
 */
#include "cards/discover_hooks.h"

namespace tessaron {

DiscoverHooks& DiscoverHooks::shared() {
    static DiscoverHooks hooks;
    return hooks;
}

}  // namespace tessaron
