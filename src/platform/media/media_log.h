// FFmpeg's own log: only errors reach standard error, so opening a file that is not media, or one with a
// damaged frame, does not fill the terminal with FFmpeg's warnings.
#pragma once

namespace tessaron {

// Sets FFmpeg's log level to errors, once. Any thread.
void quietMediaLogs();

}  // namespace tessaron
