// One lock keeps lines whole when several threads write at once; the level is read once, before any
// line, so a thread never sees it change.
#include "platform/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace tessaron {

LogLevel logLevel() {
    static const LogLevel level = [] {
        const char* asked = std::getenv("TESSARON_LOG");
        if (asked && std::strcmp(asked, "debug") == 0) return LogLevel::debug;
        if (asked && std::strcmp(asked, "info") == 0) return LogLevel::info;
        return LogLevel::error;
    }();
    return level;
}

bool logs(LogLevel level) { return static_cast<int>(level) <= static_cast<int>(logLevel()); }

namespace {

std::mutex g_lock;
std::vector<std::string>* g_captured = nullptr;  // guarded by g_lock

}  // namespace

void logLine(LogLevel level, std::string_view line) {
    std::string whole(line);
    while (!whole.empty() && (whole.back() == '\n' || whole.back() == '\r')) whole.pop_back();
    std::lock_guard guard(g_lock);
    if (g_captured) {
        g_captured->push_back(std::move(whole));
        return;
    }
    if (!logs(level)) return;
    whole = "tessaron: " + whole + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
    std::fflush(stderr);
}

void captureLog(std::vector<std::string>* lines) {
    std::lock_guard guard(g_lock);
    g_captured = lines;
}

}  // namespace tessaron
