// The folder fallback runs xdg-open without waiting for it: on some desktops it stays until the file
// manager it started quits. A detached thread reaps it so that no zombie is left behind.
#include "platform/dbus/show_in_folder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>

#include "platform/dbus/session_bus.h"

extern char** environ;

namespace tessaron {

namespace {

constexpr const char* kShowInFolderService = "org.freedesktop.FileManager1";
constexpr const char* kShowInFolderPath = "/org/freedesktop/FileManager1";
constexpr const char* kShowInFolderInterface = "org.freedesktop.FileManager1";

std::filesystem::path absolute(std::string_view path) {
    std::error_code error;
    std::filesystem::path out = std::filesystem::absolute(std::filesystem::path(path), error);
    return error ? std::filesystem::path(path) : out.lexically_normal();
}

bool showInFolderStartXdgOpen(const std::string& folder) {
    std::string program = "xdg-open";
    std::string argument = folder;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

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
    return showInFolderStartXdgOpen(folder.string()) ? ShownInFolder::folder : ShownInFolder::nothing;
}

}  // namespace tessaron
