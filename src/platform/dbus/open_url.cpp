// xdg-open is never waited for (a browser it starts may stay); a detached thread reaps it so that no
// zombie is left behind. The address goes as one argument and starts with "https://", so it is never
// taken for an option.
#include "platform/dbus/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/dbus/session_bus.h"

extern char** environ;

namespace tessaron {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.OpenURI";

bool startXdgOpen(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace

bool isOpenableURL(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return false;
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

OpenedURL openURL(const std::string& url) {
    if (!isOpenableURL(url)) return OpenedURL::nothing;
    if (std::shared_ptr<SessionBus> bus = SessionBus::shared()) {
        // No parent window to name: the portal then places its dialog, if any, on its own.
        if (bus->call(kService, kPath, kInterface, "OpenURI", {std::string(), url, DbusNoOptions{}}).ok())
            return OpenedURL::portal;
    }
    return startXdgOpen(url) ? OpenedURL::xdgOpen : OpenedURL::nothing;
}

}  // namespace tessaron
