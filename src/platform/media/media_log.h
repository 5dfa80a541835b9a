// FFmpeg's own log and its reasons. FFmpeg's messages go through the program's log at its debug level
// (TESSARON_LOG=debug), so opening a file that is not media, or one with a damaged frame, writes nothing
// to the terminal by default. And an FFmpeg error code becomes a reason of a few words for the user.
#pragma once

#include <string>

namespace tessaron {

// Hands FFmpeg's log to the program's, once; FFmpeg formats no line unless the debug level is written.
// Any thread.
void quietMediaLogs();

// FFmpeg's reason for the error `code` (a negative AVERROR) in a few words, lower case, no full stop:
// "unreadable data", "no sound in it", "the file is gone", … and FFmpeg's own text for the rest. Any
// thread.
std::string mediaReason(int code);

}  // namespace tessaron
