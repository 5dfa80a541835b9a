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
// The path starts at byte 20, after the magic and two 8-byte numbers.
constexpr std::size_t kHeader = 4 + 8 + 8;

// Shifting the value, not copying its memory, keeps the low byte first whatever the machine's own
// byte order.
void putNumber(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getNumber(std::string_view in) {
    std::uint64_t value = 0;
    // The lowest byte is stored first, so reading starts from the last one: the bytes 01 02
    // followed by six zeros give 0x0201, or 513. The caller must pass at least 8 bytes.
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(in[static_cast<std::size_t>(i)]);
    return value;
}

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// An inode number is unique only within one file system, so the device has to match as well.
bool sameItem(const struct stat& st, const Identity& id) {
    return static_cast<std::uint64_t>(st.st_dev) == id.device &&
           static_cast<std::uint64_t>(st.st_ino) == id.inode;
}

// Calls `found(name, st)` for each entry of `folder` that is no link, until it answers true.
template <class Found>
void eachEntry(const std::filesystem::path& folder, Found found) {
    // The deleter closes the folder on every way out, including the early return once `found`
    // answers true. A folder that can't be opened counts as one without entries.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    // This descriptor belongs to `dir` and must not be closed separately.
    const int fd = dirfd(dir.get());
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st {};
        // An entry that vanishes between readdir and this call is passed over, and the search goes
        // on.
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) continue;
        if (found(name, st)) return;
    }
}

// The entry of `folder` (not a link) that is the item `id`.
std::optional<std::filesystem::path> findIn(const std::filesystem::path& folder, const Identity& id) {
    std::optional<std::filesystem::path> item;
    eachEntry(folder, [&](std::string_view name, const struct stat& st) {
        if (sameItem(st, id)) item = folder / name;
        return item.has_value();
    });
    return item;
}

// The bookmark's item and recorded path; none when the bytes are no bookmark.
std::optional<std::pair<Identity, std::filesystem::path>> parse(std::string_view bookmark) {
    // A header with no path after it is refused too, hence `<=`. The length test also guarantees
    // the 16 bytes that the two getNumber calls read.
    if (bookmark.size() <= kHeader || bookmark.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    return std::pair{Identity{getNumber(bookmark.substr(4, 8)), getNumber(bookmark.substr(12, 8))},
                     std::filesystem::path(std::string(bookmark.substr(kHeader)))};
}

}  // namespace

std::optional<std::string> makeBookmark(const std::filesystem::path& path) {
    // A relative path would name a different place once the working directory changed.
    const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path);
    struct stat st {};
    // stat follows links, so the identity is the linked item's while the path stored below is the
    // link's own. Resolving uses stat on that path too, so the two still agree.
    if (stat(absolute.c_str(), &st) != 0) return std::nullopt;
    std::string bytes(kMagic);
    putNumber(bytes, static_cast<std::uint64_t>(st.st_dev));
    putNumber(bytes, static_cast<std::uint64_t>(st.st_ino));
    bytes += absolute.native();
    return bytes;
}

std::optional<std::filesystem::path> resolveBookmark(std::string_view bookmark,
                                                     const std::vector<std::filesystem::path>& alsoSearch) {
    const auto parsed = parse(bookmark);
    if (!parsed) return std::nullopt;
    const auto& [id, recorded] = *parsed;
    struct stat st {};
    // The path alone isn't enough: another file may have taken the old name, and then the search
    // by identity goes on.
    if (stat(recorded.c_str(), &st) == 0 && sameItem(st, id)) return recorded;
    if (auto found = findIn(recorded.parent_path(), id)) return found;
    for (const std::filesystem::path& folder : alsoSearch)
        if (auto found = findIn(folder, id)) return found;
    return std::nullopt;
}

const std::map<BookmarkFinder::Identity, std::string>& BookmarkFinder::listing(
    const std::filesystem::path& folder) {
    // A folder already in the map is not read again, even when its listing came out empty.
    const auto [place, fresh] = m_folders.try_emplace(folder);
    if (fresh) {
        eachEntry(folder, [&](std::string_view name, const struct stat& st) {
            // Hard links share one identity. The first name read is kept, which is also the one
            // findIn would stop at.
            place->second.try_emplace(
                Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                std::string(name));
            return false;
        });
    }
    // The reference outlives later calls, since inserting into a std::map doesn't move its
    // existing elements.
    return place->second;
}

std::optional<std::filesystem::path> BookmarkFinder::resolve(
    std::string_view bookmark, const std::vector<std::filesystem::path>& alsoSearch) {
    const auto parsed = parse(bookmark);
    if (!parsed) return std::nullopt;
    const auto& [id, recorded] = *parsed;
    struct stat st {};
    // The recorded path is checked on disk for each bookmark, so one whose file hasn't moved costs
    // no folder listing.
    if (stat(recorded.c_str(), &st) == 0 && sameItem(st, id)) return recorded;
    const Identity key{id.device, id.inode};
    // The recorded folder comes first, then the others in the caller's order, as in
    // resolveBookmark, so both pick the same folder when several hold a match.
    std::vector<std::filesystem::path> folders{recorded.parent_path()};
    folders.insert(folders.end(), alsoSearch.begin(), alsoSearch.end());
    for (const std::filesystem::path& folder : folders) {
        const auto& entries = listing(folder);
        if (const auto found = entries.find(key); found != entries.end()) return folder / found->second;
    }
    return std::nullopt;
}

}  // namespace tessaron
