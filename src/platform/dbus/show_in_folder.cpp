// The folder fallback waits a few seconds for xdg-open to fail (as it does at once where nothing opens
// folders); on some desktops it stays until the file manager it started quits, and a detached thread
// then reaps it so that no zombie is left behind.
#include "platform/dbus/show_in_folder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/core/main_queue.h"
#include "platform/dbus/session_bus.h"

extern char** environ;

namespace tessaron {

namespace {

constexpr const char* kShowInFolderService = "org.freedesktop.FileManager1";
constexpr const char* kShowInFolderPath = "/org/freedesktop/FileManager1";
constexpr const char* kShowInFolderInterface = "org.freedesktop.FileManager1";
constexpr int kXdgOpenVerdictMs = 3000;  // how long a failing xdg-open is given to say so

std::filesystem::path absolute(std::string_view path) {
    std::error_code error;
    std::filesystem::path out = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::filesystem::path(path) : out.lexically_normal();
}

// Starts xdg-open on `folder`; false when it cannot start, or ends within its first seconds having failed
// (no program on this desktop opens a folder). One still running then is taken to show the folder.
bool showInFolderStartXdgOpen(const std::string& folder) {
    std::string program = "xdg-open";
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXdgOpenVerdictMs);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

std::function<void(const std::string&)>& failureSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

}  // namespace

void setShowInFolderFailureSink(std::function<void(const std::string&)> sink) {
    failureSink() = std::move(sink);
}

std::string fileURI(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string whole = absolute(path).string();
    std::string out = "file://";
    for (unsigned char c : whole) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

ShownInFolder showInFolder(const std::vector<std::string>& paths) {
    if (paths.empty()) return ShownInFolder::nothing;
    if (std::shared_ptr<SessionBus> bus = SessionBus::shared()) {
        std::vector<std::string> uris;
        uris.reserve(paths.size());
        for (const std::string& path : paths) uris.push_back(fileURI(path));
        // The second argument is the startup notification id; we have none to hand on.
        if (bus->call(kShowInFolderService, kShowInFolderPath, kShowInFolderInterface, "ShowItems",
                      {uris, std::string()})
                .ok())
            return ShownInFolder::fileManager;
    }
    const std::filesystem::path folder = absolute(paths.front()).parent_path();
    if (showInFolderStartXdgOpen(folder.string())) return ShownInFolder::folder;
    if (failureSink()) MainQueue::shared().post([sink = failureSink()] { sink(kNoFileManagerMessage); });
    return ShownInFolder::nothing;
}

}  // namespace tessaron
