#include "platform/media/media_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace tessaron {

void quietMediaLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace tessaron
