// The executable's place comes from /proc/self/exe, which names the file even when it was started
// through a link or a relative path.
#include "platform/core/resources.h"

#include <mutex>
#include <system_error>
#include <utility>

#ifndef TESSARON_INSTALLED_RESOURCES
#define TESSARON_INSTALLED_RESOURCES "../share/tessaron/resources"
#endif

namespace tessaron {
namespace {

std::mutex g_resourcesLock;
std::filesystem::path g_chosen;  // guarded by g_lock; empty: beside the executable

std::filesystem::path besideExecutable() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "resources";
    const std::filesystem::path folder = exe.parent_path();
    const std::filesystem::path built = folder / "resources";
    if (std::filesystem::is_directory(built, error)) return built;
    return (folder / TESSARON_INSTALLED_RESOURCES).lexically_normal();
}

}  // namespace

std::filesystem::path resourceFolder() {
    {
        const std::lock_guard lock(g_resourcesLock);
        if (!g_chosen.empty()) return g_chosen;
    }
    return besideExecutable();
}

void setResourceFolder(std::filesystem::path folder) {
    const std::lock_guard lock(g_resourcesLock);
    g_chosen = std::move(folder);
}

std::filesystem::path resourcePath(const std::string& name) { return resourceFolder() / name; }

}  // namespace tessaron
