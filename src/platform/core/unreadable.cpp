#include "platform/core/unreadable.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/core/file_io.h"
#include "platform/core/folders.h"

namespace tessaron {
namespace {

constexpr std::string_view kSuffix = ".json";

// A name read from a damaged store may hold anything: only a plain, short file name comes out.
std::string safeName(std::string_view name) {
    std::string safe;
    for (char c : name.substr(0, 100)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    if (safe.empty() || safe.front() == '.') safe.insert(safe.begin(), '_');
    return safe;
}

// An earlier copy of `name` holding exactly `text`, or an empty path.
std::filesystem::path earlierCopy(const std::filesystem::path& folder, const std::string& name,
                                  std::string_view text) {
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& file = it->path();
        const std::string entry = file.filename().string();
        if (!entry.starts_with(name + "-") || !entry.ends_with(kSuffix)) continue;
        // Only plain files of the same length are read: nothing here can block or be large.
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uintmax_t>(st.st_size) != text.size())
            continue;
        std::string bytes;
        if (readFile(file, bytes).ok() && bytes == text) return file;
    }
    return {};
}

}  // namespace

std::filesystem::path unreadableFolder() { return dataFolder() / "Unreadable"; }

std::filesystem::path keepUnreadableText(std::string_view name, std::string_view text) {
    const std::filesystem::path folder = unreadableFolder();
    if (!makeFolders(folder, 0700).ok()) return {};
    const std::string base = safeName(name);
    if (std::filesystem::path kept = earlierCopy(folder, base, text); !kept.empty()) return kept;

    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stamped = base + "-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        std::string fileName = stamped;
        if (n != 1) fileName.append("-").append(std::to_string(n));
        fileName.append(kSuffix);
        std::filesystem::path file = folder / fileName;
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 || errno != ENOENT) continue;
        return writeFileAtomically(file, text, 0600).ok() ? file : std::filesystem::path();
    }
    return {};
}

}  // namespace tessaron
