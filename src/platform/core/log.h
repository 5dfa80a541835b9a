// The program's log: whole lines on standard error, each after "tessaron: ". Failures are written always;
// notes on what the program did (an export's progress lines) only when the TESSARON_LOG environment
// variable says "info" or "debug", and FFmpeg's own messages only with "debug". Nothing else of the
// program writes to the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaron {

enum class LogLevel {
    error = 0,  // something failed: always written
    info = 1,   // what the program did: TESSARON_LOG=info or debug
    debug = 2,  // the libraries' own chatter (FFmpeg): TESSARON_LOG=debug
};

// The most detailed level written, read from TESSARON_LOG once ("info", "debug"; anything else or unset:
// errors only). Any thread.
LogLevel logLevel();
// Whether lines of `level` are written. Any thread.
bool logs(LogLevel level);
// Writes `line` (one line, without its newline) when `level` is written; lines from several threads
// never mix. Any thread.
void logLine(LogLevel level, std::string_view line);

// While `lines` is set, every line of any level goes into it (without the prefix) instead of standard
// error; null writes again. For tests. Any thread.
void captureLog(std::vector<std::string>* lines);

}  // namespace tessaron
