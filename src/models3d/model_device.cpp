/*
 * Makes GL device handles and keeps the one the whole application shares. The handle held in
 * g_shared and each device's worker context are guarded by separate locks, and both are handed out
 * as shared_ptr copies, so a caller's copy stays alive after the slot is changed.
 */
#include "models3d/model_device.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "models3d/controller_kit.h"
#include "platform/gl/current_context.h"
#include "platform/gl/shared_context.h"

namespace tessaron {
namespace {

// Starts at 1, so no device made here gets 0.
std::atomic<std::uint64_t> g_nextId{1};
std::mutex g_sharedLock;
std::shared_ptr<ModelDevice> g_shared;  // guarded by g_sharedLock

}  // namespace

std::shared_ptr<ModelDevice> ModelDevice::make() {
    if (!gl::hasCurrentContext()) return nullptr;
    // Relaxed order is enough, as only the uniqueness of the number matters.
    return std::shared_ptr<ModelDevice>(new ModelDevice(g_nextId.fetch_add(1, std::memory_order_relaxed)));
}

ModelDevice::~ModelDevice() { ControllerKit::forgetDevice(m_id); }

void ModelDevice::setWorkerContext(std::shared_ptr<gl::SharedContext> context) {
    const std::lock_guard lock(m_workerLock);
    m_worker = std::move(context);
}

std::shared_ptr<gl::SharedContext> ModelDevice::workerContext() const {
    const std::lock_guard lock(m_workerLock);
    return m_worker;
}

std::shared_ptr<ModelDevice> ModelDevice::shared() {
    const std::lock_guard lock(g_sharedLock);
    return g_shared;
}

void ModelDevice::setShared(std::shared_ptr<ModelDevice> device) {
    // Declared outside the locked block so that a last reference is dropped after g_sharedLock is
    // released: ~ModelDevice calls into ControllerKit, which must not run under this non-recursive
    // lock.
    std::shared_ptr<ModelDevice> previous;
    {
        const std::lock_guard lock(g_sharedLock);
        previous = std::exchange(g_shared, std::move(device));
    }
}

}  // namespace tessaron
