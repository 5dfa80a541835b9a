// Folder lookup follows the XDG base directory rules: a variable counts only when it holds an absolute
// path. The working folder is opened once by descriptor and every later step works relative to that
// descriptor, so swapping the folder for a link after the checks changes nothing.
#include "platform/core/folders.h"
#include "platform/core/pictures_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tessaron {
namespace {

constexpr const char* kAppFolder = "tessaron";
// Entries whose names begin with this are deleted by removeLeftoversIn. ".lock" does not match, so
// the lock file outlives the removal.
constexpr const char* kLeftoverPrefix = "Tessaron-";

// Gives an empty path when the variable is unset, empty or relative, so callers need only test
// empty().
std::filesystem::path absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    return value;
}

std::filesystem::path xdgBase(const char* variable, const char* fallbackUnderHome) {
    auto base = absoluteEnv(variable);
    return base.empty() ? homeFolder() / fallbackUnderHome : base;
}

// Reads `name`="…" (XDG_VIDEOS_DIR, XDG_PICTURES_DIR) from user-dirs.dirs: the value is either absolute
// or starts with $HOME.
std::filesystem::path folderFromUserDirs(std::string_view name) {
    // If the file cannot be opened, the first getline fails and the result is empty, which sends
    // callers to their fallback.
    std::ifstream in(xdgBase("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // The =" belongs to the key, so a longer variable name with the same beginning does not
        // match, nor does a line with spaces around the equals sign.
        const std::string key = std::string(name) + "=\"";
        if (line.compare(start, key.size(), key) != 0) continue;
        std::string value;
        // A backslash makes the next character literal, so \" puts a quote into the value instead
        // of ending it. Without a closing quote the value runs to the end of the line.
        for (size_t i = start + key.size(); i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) ++i;
            value += line[i];
        }
        if (value.rfind("$HOME", 0) == 0) {
            // "$HOME/Videos" leaves "/Videos", which loses its leading slashes before the join,
            // because operator/ with an absolute right side would discard the home folder.
            // "$HOMEX/Videos" leaves "X/Videos" and the line is skipped.
            std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/') continue;
            while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
            return rest.empty() ? homeFolder() : homeFolder() / rest;
        }
        if (!value.empty() && value[0] == '/') return value;
    }
    return {};
}

int removeLeftoversIn(int folderFd) {
    // closedir also closes the descriptor given to fdopendir, so a duplicate is used and folderFd
    // stays open for removeItemAt. The duplicate shares its read position with folderFd, hence the
    // rewind.
    int dupFd = ::dup(folderFd);
    if (dupFd < 0) return 0;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return 0;
    }
    ::rewinddir(dir);
    // Names are gathered first so that nothing is deleted while readdir is still going through the
    // folder.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kLeftoverPrefix, std::strlen(kLeftoverPrefix)) == 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const auto& name : names) removed += removeItemAt(folderFd, name.c_str()).ok() ? 1 : 0;
    return removed;
}

// Retries only when a signal interrupts the call. With LOCK_NB a lock held elsewhere returns -1 at
// once.
int flockRetrying(int fd, int operation) {
    int r;
    do r = ::flock(fd, operation);
    while (r != 0 && errno == EINTR);
    return r;
}

}  // namespace

std::filesystem::path homeFolder() {
    auto home = absoluteEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::filesystem::path configFolder() { return xdgBase("XDG_CONFIG_HOME", ".config") / kAppFolder; }
std::filesystem::path dataFolder() { return xdgBase("XDG_DATA_HOME", ".local/share") / kAppFolder; }
std::filesystem::path templatesFolder() { return dataFolder() / "Templates"; }
std::filesystem::path workFolderPath() { return xdgBase("XDG_CACHE_HOME", ".cache") / kAppFolder / "work"; }

std::vector<std::filesystem::path> xdgDataDirs() {
    std::vector<std::filesystem::path> dirs{xdgBase("XDG_DATA_HOME", ".local/share")};
    const char* list = std::getenv("XDG_DATA_DIRS");
    const std::string all = list && *list ? list : "/usr/local/share:/usr/share";
    std::size_t from = 0;
    while (from <= all.size()) {
        // The last entry has no colon, so npos is clamped to the length. "/a::b:/c" gives "/a" and
        // "/c": the empty entry and the relative "b" are skipped, then from becomes 9, past the
        // length of 8, and the loop ends.
        const std::size_t to = std::min(all.find(':', from), all.size());
        if (to > from && all[from] == '/') dirs.emplace_back(all.substr(from, to - from));
        from = to + 1;
    }
    return dirs;
}

std::string folderDisplayName(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    // A trailing slash leaves an empty filename, so "/a/b/" becomes "/a/b" and shows as "b". The
    // root has no name to show and comes back as "/".
    if (normal.filename().empty() && normal.has_parent_path() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    return normal.filename().empty() ? normal.string() : normal.filename().string();
}

std::filesystem::path videosFolder() {
    auto fromFile = folderFromUserDirs("XDG_VIDEOS_DIR");
    if (!fromFile.empty()) return fromFile;
    auto fromEnv = absoluteEnv("XDG_VIDEOS_DIR");
    if (!fromEnv.empty()) return fromEnv;
    return homeFolder() / "Videos";
}

std::filesystem::path picturesFolder() {
    auto fromFile = folderFromUserDirs("XDG_PICTURES_DIR");
    if (!fromFile.empty()) return fromFile;
    return homeFolder() / "Pictures";
}

std::optional<WorkFolder> WorkFolder::open(const std::filesystem::path& folder, bool removeLeftovers,
                                           FileResult* failure) {
    auto fail = [&](FileFailure kind, int error) -> std::optional<WorkFolder> {
        if (failure) *failure = FileResult::fail(kind, error);
        return std::nullopt;
    };
    if (!folder.parent_path().empty()) {
        FileResult parents = makeFolders(folder.parent_path(), 0700);
        if (!parents.ok()) return fail(parents.failure, parents.error);
    }
    // EEXIST is accepted whatever is there; the open below is what refuses a link or a non-folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(FileFailure::open, errno);

    // Each early return from here on destroys result, whose destructor closes the descriptors
    // opened so far.
    WorkFolder result;
    result.m_path = folder;
    result.m_folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (result.m_folderFd < 0) {
        // Saved before lstat can overwrite errno. With O_DIRECTORY and O_NOFOLLOW together a link
        // may be reported as ENOTDIR, so lstat tells it from a plain non-folder.
        int e = errno;
        struct stat st {};
        if (e == ELOOP || (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))
            return fail(FileFailure::isLink, ELOOP);
        return fail(e == ENOTDIR ? FileFailure::notFolder : FileFailure::open, e);
    }
    struct stat st {};
    if (::fstat(result.m_folderFd, &st) != 0) return fail(FileFailure::open, errno);
    if (st.st_uid != ::geteuid()) return fail(FileFailure::notOwned, EPERM);
    // The mask includes the setuid, setgid and sticky bits, so 02700 is reset to 0700 just as 0755
    // is.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(result.m_folderFd, 0700) != 0)
        return fail(FileFailure::open, errno);

    result.m_lockFd = ::openat(result.m_folderFd, ".lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (result.m_lockFd < 0) return fail(FileFailure::lock, errno);
    // An exclusive lock succeeds only when no other Tessaron holds its shared one; only then is it safe
    // to remove leftovers. Then it settles on the shared lock every running Tessaron keeps.
    if (flockRetrying(result.m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // Records the moment of opening only: it stays true when another process takes the shared
        // lock later.
        result.m_sole = true;
        if (removeLeftovers) result.m_removed = removeLeftoversIn(result.m_folderFd);
    }
    // Turns an exclusive lock taken above into a shared one. Otherwise it waits, without LOCK_NB,
    // until a process holding the exclusive lock, perhaps still removing leftovers, lets go of it.
    if (flockRetrying(result.m_lockFd, LOCK_SH) != 0) return fail(FileFailure::lock, errno);
    return result;
}

// The source is left with -1 for both descriptors, so its destructor closes nothing and the lock
// passes on without being released.
WorkFolder::WorkFolder(WorkFolder&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_folderFd(std::exchange(other.m_folderFd, -1)),
      m_lockFd(std::exchange(other.m_lockFd, -1)),
      m_sole(other.m_sole),
      m_removed(other.m_removed) {}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    // Without this check, self-assignment would close the very descriptors it is about to keep.
    if (this != &other) {
        if (m_lockFd >= 0) ::close(m_lockFd);
        if (m_folderFd >= 0) ::close(m_folderFd);
        m_path = std::move(other.m_path);
        m_folderFd = std::exchange(other.m_folderFd, -1);
        m_lockFd = std::exchange(other.m_lockFd, -1);
        m_sole = other.m_sole;
        m_removed = other.m_removed;
    }
    return *this;
}

// Closing the lock descriptor gives up the shared lock; the ".lock" file itself stays in the
// folder for the next open.
WorkFolder::~WorkFolder() {
    if (m_lockFd >= 0) ::close(m_lockFd);
    if (m_folderFd >= 0) ::close(m_folderFd);
}

}  // namespace tessaron
