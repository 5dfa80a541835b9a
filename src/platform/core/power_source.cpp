/*
 * Holds one shared source behind a lock; shared() returns a copy of the pointer, so a caller's
 * source outlives its replacement by setShared().
 */
#include "platform/core/power_source.h"

#include <mutex>

namespace tessaron {
namespace {

std::mutex g_powerSourceLock;
std::shared_ptr<PowerSource> g_shared;  // guarded by g_lock

}  // namespace

std::shared_ptr<PowerSource> PowerSource::shared() {
    const std::lock_guard lock(g_powerSourceLock);
    return g_shared;
}

void PowerSource::setShared(std::shared_ptr<PowerSource> source) {
    const std::lock_guard lock(g_powerSourceLock);
    g_shared = std::move(source);
}

}  // namespace tessaron
