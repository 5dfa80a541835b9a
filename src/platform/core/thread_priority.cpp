// Linux keeps a niceness per thread (the kernel's task), not per process as POSIX has it: setpriority()
// with PRIO_PROCESS and a thread's id changes that thread alone, and a thread made by clone() starts with
// its maker's.
#include "platform/core/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace tessaron {

int threadNiceness() {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? value : 0;
}

bool lowerThreadPriority(int niceness) {
    if (threadNiceness() >= niceness) return true;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness) == 0;
}

}  // namespace tessaron
