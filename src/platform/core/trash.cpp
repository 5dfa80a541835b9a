// The info file is made first, with O_EXCL, so that it claims the name: two Tessarons (or a file manager)
// trashing at once can never pair one item with another's info file.
#include "platform/core/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tessaron {
namespace {

std::string escapePath(const std::string& path) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string localDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "name.ext" for the first try, then "name 2.ext", "name 3.ext"…
std::string candidateName(const std::filesystem::path& item, int attempt) {
    if (attempt == 1) return item.filename().string();
    return item.stem().string() + " " + std::to_string(attempt) + item.extension().string();
}

}  // namespace

std::filesystem::path trashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::filesystem::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] == '/' ? home : "/") / ".local/share/Trash";
}

FileResult moveToTrash(const std::filesystem::path& item, std::filesystem::path* trashedAs) {
    std::filesystem::path source = std::filesystem::absolute(item).lexically_normal();
    if (!source.has_filename()) source = source.parent_path();
    struct stat st {};
    if (::lstat(source.c_str(), &st) != 0) return FileResult::fail(FileFailure::open, errno);

    auto trash = trashFolder();
    for (const auto& folder : {trash / "files", trash / "info"}) {
        FileResult made = makeFolders(folder, 0700);
        if (!made.ok()) return made;
    }
    const std::string info =
        "[Trash Info]\nPath=" + escapePath(source.string()) + "\nDeletionDate=" + localDate() + "\n";

    for (int attempt = 1; attempt < 10000; ++attempt) {
        std::string name = candidateName(source, attempt);
        auto infoPath = trash / "info" / (name + ".trashinfo");
        auto target = trash / "files" / name;
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return FileResult::fail(FileFailure::open, errno);
        }
        ssize_t written = ::write(fd, info.data(), info.size());
        int writeError = errno;
        bool synced = written == static_cast<ssize_t>(info.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!synced) {
            ::unlink(infoPath.c_str());
            return FileResult::fail(FileFailure::write, written < 0 ? writeError : EIO);
        }
        FileResult moved = moveWithoutReplacing(source, target);
        if (moved.ok()) {
            if (trashedAs) *trashedAs = target;
            return moved;
        }
        // A copy across filesystems whose source could not be removed is in the Trash all the same: its
        // info file stays with it.
        if (moved.failure == FileFailure::remove) return moved;
        ::unlink(infoPath.c_str());
        if (moved.failure != FileFailure::exists) return moved;
    }
    return FileResult::fail(FileFailure::exists, EEXIST);
}

}  // namespace tessaron
