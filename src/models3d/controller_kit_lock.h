// The kit lock: one lock over the controller kit's pixels and its cached GL kit. Recursive, because a
// device going away drops its kit under the lock and may do so while a request holds it.
#pragma once

#include <mutex>

namespace tessaron::models3d {

std::recursive_mutex& kitLock();

}  // namespace tessaron::models3d
