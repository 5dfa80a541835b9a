// The bytes: "TSB1", the device and the inode number as 8 bytes each (little-endian), then the path's
// bytes. Nothing else is kept: a bookmark grants no access, it only remembers where a file was.
#include "platform/core/bookmark.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

namespace tessaron {
namespace {

constexpr std::string_view kMagic = "TSB1";
constexpr std::size_t kHeader = 4 + 8 + 8;

void putNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getNumber(std::string_view in) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(in[static_cast<std::size_t>(i)]);
    return value;
}

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

bool sameItem(const struct stat& st, const Identity& id) {
    return static_cast<std::uint64_t>(st.st_dev) == id.device &&
           static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

// The entry of `folder` (not a link) that is the item `id`.
std::optional<std::filesystem::path> findIn(const std::filesystem::path& folder, const Identity& id) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return std::nullopt;
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) continue;
        if (sameItem(st, id)) return folder / entry->d_name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> makeBookmark(const std::filesystem::path& path) {
    const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path);
    struct stat st {};
    if (stat(absolute.c_str(), &st) != 0) return std::nullopt;
    std::string bytes(kMagic);
    putNumber(bytes, static_cast<std::uint64_t>(st.st_dev));
    putNumber(bytes, static_cast<std::uint64_t>(st.st_ino));
    bytes += absolute.native();
    return bytes;
}

std::optional<std::filesystem::path> resolveBookmark(std::string_view bookmark,
                                                     const std::vector<std::filesystem::path>& alsoSearch) {
    if (bookmark.size() <= kHeader || bookmark.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const Identity id{getNumber(bookmark.substr(4, 8)), getNumber(bookmark.substr(12, 8))};
    const std::filesystem::path recorded(std::string(bookmark.substr(kHeader)));
    struct stat st {};
    if (stat(recorded.c_str(), &st) == 0 && sameItem(st, id)) return recorded;
    if (auto found = findIn(recorded.parent_path(), id)) return found;
    for (const std::filesystem::path& folder : alsoSearch)
        if (auto found = findIn(folder, id)) return found;
    return std::nullopt;
}

}  // namespace tessaron
