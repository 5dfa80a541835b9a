// Durable writes and moves on plain POSIX calls. Each step checks its own errno, so a failure names the
// call that failed; every path that fails cleans up what it made itself and never touches the target.
#include "platform/core/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

namespace tessaron {
namespace {

void (*g_atomicWriteHook)(AtomicWriteStep) = nullptr;

void step(AtomicWriteStep s) {
    if (g_atomicWriteHook) g_atomicWriteHook(s);
}

// A file descriptor closed on scope exit.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports close's own error, which can carry a delayed write error.
    int close() {
        int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

std::filesystem::path folderOf(const std::filesystem::path& file) {
    auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

int syncFolder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return errno;
    if (::fsync(dir.get()) != 0) return errno;
    return 0;
}

int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// A temporary file beside `target`, named ".<name>.<tag>-XXXXXX" so that it is hidden and never
// mistaken for the real thing. Returns the descriptor (or -1 with errno set) and fills `tempPath`.
int makeTempBeside(const std::filesystem::path& target, const char* tag, std::filesystem::path& tempPath) {
    // The target's name comes first, cut on a character where the whole would pass the longest name
    // the file systems take.
    std::string base = target.filename().string();
    const std::size_t room = 255 - std::min<std::size_t>(255, std::strlen(tag) + 9);
    if (base.size() > room) {
        std::size_t end = room;
        while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
        base.resize(end);
    }
    std::string name = ".";
    name.append(base).append(".").append(tag).append("-XXXXXX");
    std::string full = (folderOf(target) / name).string();
    int fd = ::mkostemp(full.data(), O_CLOEXEC);
    if (fd >= 0) tempPath = full;
    return fd;
}

// Copies the bytes, mode and times of the open regular file `src` into `dst` and fsyncs it.
FileResult copyContents(int src, const struct stat& st, int dst) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(src, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::fail(FileFailure::read, errno);
        }
        if (n == 0) break;
        if (int e = writeAll(dst, buffer.data(), static_cast<size_t>(n)))
            return FileResult::fail(FileFailure::write, e);
    }
    ::fchmod(dst, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(dst, times);
    if (::fsync(dst) != 0) return FileResult::fail(FileFailure::sync, errno);
    return FileResult::success();
}

constexpr int kMaxDepth = 64;

std::vector<std::string> entriesOf(int folderFd) {
    std::vector<std::string> names;
    int dupFd = ::dup(folderFd);
    if (dupFd < 0) return names;
    DIR* dir = ::fdopendir(dupFd);
    if (!dir) {
        ::close(dupFd);
        return names;
    }
    ::rewinddir(dir);
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

// Copies everything inside the folder `src` into the empty folder `dst`: files with their bytes, mode
// and times (each fsynced), folders recursively, links as links. Other kinds are refused.
FileResult copyTree(int src, int dst, int depth) {
    if (depth > kMaxDepth) return FileResult::fail(FileFailure::unsupported, ELOOP);
    for (const auto& name : entriesOf(src)) {
        struct stat st {};
        if (::fstatat(src, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return FileResult::fail(FileFailure::read, errno);
        if (S_ISREG(st.st_mode)) {
            Fd in(::openat(src, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (in.get() < 0) return FileResult::fail(FileFailure::open, errno);
            Fd out(::openat(dst, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (out.get() < 0) return FileResult::fail(FileFailure::open, errno);
            FileResult copied = copyContents(in.get(), st, out.get());
            if (!copied.ok()) return copied;
            if (out.close() != 0) return FileResult::fail(FileFailure::write, errno);
        } else if (S_ISDIR(st.st_mode)) {
            if (::mkdirat(dst, name.c_str(), 0700) != 0) return FileResult::fail(FileFailure::open, errno);
            Fd in(::openat(src, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            Fd out(::openat(dst, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (in.get() < 0 || out.get() < 0) return FileResult::fail(FileFailure::open, errno);
            FileResult copied = copyTree(in.get(), out.get(), depth + 1);
            if (!copied.ok()) return copied;
            ::fchmod(out.get(), st.st_mode & 07777);
            if (::fsync(out.get()) != 0) return FileResult::fail(FileFailure::sync, errno);
        } else if (S_ISLNK(st.st_mode)) {
            std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            ssize_t n = ::readlinkat(src, name.c_str(), target.data(), target.size());
            if (n < 0) return FileResult::fail(FileFailure::read, errno);
            target.resize(static_cast<size_t>(n));
            if (::symlinkat(target.c_str(), dst, name.c_str()) != 0)
                return FileResult::fail(FileFailure::write, errno);
        } else {
            return FileResult::fail(FileFailure::unsupported, EXDEV);
        }
    }
    return FileResult::success();
}

// Whether link() failed because the file system has no hard links (FAT, exFAT, many network shares).
bool noHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

// Renames the file `from` to `to` where neither RENAME_NOREPLACE nor hard links are at hand: the name is
// claimed with an exclusive create, which never replaces anything either, and the file renamed over
// that claim. A failed rename gives the claim up again.
FileResult renameOverClaim(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return FileResult::success();
    if (errno == EEXIST) return FileResult::fail(FileFailure::exists, EEXIST);
    if (errno != EINVAL && errno != ENOSYS) return FileResult::fail(FileFailure::rename, errno);
    Fd claim(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (claim.get() < 0)
        return FileResult::fail(errno == EEXIST ? FileFailure::exists : FileFailure::open, errno);
    claim.reset();
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int e = errno;
        ::unlink(to.c_str());
        return FileResult::fail(FileFailure::rename, e);
    }
    return FileResult::success();
}

// Copies the regular file `from` into a fresh temporary file beside `to`, fsyncs it and links it to
// `to` without replacing anything.
FileResult copyFileAcross(int src, const struct stat& st, const std::filesystem::path& to) {
    std::filesystem::path temp;
    Fd dst(makeTempBeside(to, "move", temp));
    if (dst.get() < 0) return FileResult::fail(FileFailure::open, errno);
    FileResult copied = copyContents(src, st, dst.get());
    if (copied.ok() && dst.close() != 0) copied = FileResult::fail(FileFailure::write, errno);
    if (!copied.ok()) {
        dst.reset();
        ::unlink(temp.c_str());
        return copied;
    }
    // link() fails with EEXIST instead of replacing, which is exactly the guarantee we need.
    if (::link(temp.c_str(), to.c_str()) != 0) {
        const int e = errno;
        const FileResult renamed =
            noHardLinks(e) ? renameOverClaim(temp, to)
                           : FileResult::fail(e == EEXIST ? FileFailure::exists : FileFailure::rename, e);
        if (!renamed.ok()) ::unlink(temp.c_str());
        return renamed;
    }
    ::unlink(temp.c_str());
    return FileResult::success();
}

// Copies the folder `from` into a hidden temporary folder beside `to`, then renames that into place
// without replacing anything. A half-made copy is removed again.
FileResult copyFolderAcross(int src, const struct stat& st, const std::filesystem::path& to) {
    std::string hidden = ".";
    hidden.append(to.filename().string()).append(".move-XXXXXX");
    std::string temp = (folderOf(to) / hidden).string();
    if (!::mkdtemp(temp.data())) return FileResult::fail(FileFailure::open, errno);
    FileResult result;
    {
        Fd dst(::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dst.get() < 0) {
            result = FileResult::fail(FileFailure::open, errno);
        } else {
            result = copyTree(src, dst.get(), 0);
            ::fchmod(dst.get(), st.st_mode & 07777);
            if (result.ok() && ::fsync(dst.get()) != 0) result = FileResult::fail(FileFailure::sync, errno);
        }
    }
    if (result.ok() && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int e = errno;
        if (e == EINVAL || e == ENOSYS) {
            // No RENAME_NOREPLACE here: claim the name with mkdir, which never replaces, and move the
            // copied entries into it.
            if (::mkdir(to.c_str(), st.st_mode & 07777) != 0) {
                result = FileResult::fail(errno == EEXIST ? FileFailure::exists : FileFailure::open, errno);
            } else {
                for (const auto& name : std::filesystem::directory_iterator(temp)) {
                    if (::rename(name.path().c_str(), (to / name.path().filename()).c_str()) != 0) {
                        result = FileResult::fail(FileFailure::rename, errno);
                        break;
                    }
                }
            }
        } else {
            result = FileResult::fail(e == EEXIST ? FileFailure::exists : FileFailure::rename, e);
        }
    }
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(temp, ignored))) removeItem(temp);
    return result;
}

}  // namespace

FileResult removeItemAt(int folderFd, const char* name) {
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FileResult::fail(FileFailure::open, errno);
    if (S_ISDIR(st.st_mode)) {
        Fd dir(::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.get() < 0) return FileResult::fail(FileFailure::open, errno);
        // Keep going past a failure so that as much as possible goes; report the first one.
        FileResult first;
        for (const auto& child : entriesOf(dir.get())) {
            FileResult removed = removeItemAt(dir.get(), child.c_str());
            if (first.ok() && !removed.ok()) first = removed;
        }
        if (::unlinkat(folderFd, name, AT_REMOVEDIR) != 0 && first.ok())
            first = FileResult::fail(FileFailure::remove, errno);
        return first;
    }
    if (::unlinkat(folderFd, name, 0) != 0) return FileResult::fail(FileFailure::remove, errno);
    return FileResult::success();
}

FileResult removeItem(const std::filesystem::path& item) {
    Fd folder(::open(folderOf(item).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return FileResult::fail(FileFailure::open, errno);
    return removeItemAt(folder.get(), item.filename().c_str());
}

std::string describe(const FileResult& result) {
    static const char* const names[] = {"no failure",     "open failed",           "read failed",
                                        "write failed",   "sync failed",           "rename failed",
                                        "already exists", "remove failed",         "not a folder",
                                        "is a link",      "owned by another user", "lock failed",
                                        "unsupported",    "not a plain file",      "too large"};
    static_assert(std::size(names) == static_cast<size_t>(FileFailure::tooLarge) + 1);
    std::string text = names[static_cast<int>(result.failure)];
    if (result.error != 0) text += std::string(": ") + std::strerror(result.error);
    return text;
}

FileResult writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode) {
    std::filesystem::path temp;
    Fd fd(makeTempBeside(file, "tmp", temp));
    if (fd.get() < 0) return FileResult::fail(FileFailure::open, errno);
    auto failWith = [&](FileFailure failure, int error) {
        fd.reset();
        ::unlink(temp.c_str());
        return FileResult::fail(failure, error);
    };

    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) mode = old.st_mode & 07777;
    if (::fchmod(fd.get(), mode) != 0) return failWith(FileFailure::write, errno);
    if (int e = writeAll(fd.get(), bytes.data(), bytes.size())) return failWith(FileFailure::write, e);
    step(AtomicWriteStep::tempWritten);
    if (::fsync(fd.get()) != 0) return failWith(FileFailure::sync, errno);
    if (fd.close() != 0) return failWith(FileFailure::write, errno);
    step(AtomicWriteStep::beforeRename);
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return FileResult::fail(FileFailure::rename, e);
    }
    // Without this the rename itself may not survive a power cut.
    if (int e = syncFolder(folderOf(file))) return FileResult::fail(FileFailure::sync, e);
    return FileResult::success();
}

namespace {

// Whether `name` is one makeTempBeside (or copyFolderAcross) made with `tag`: "." + the target's name +
// "." + tag + "-" + six letters or digits, as mkostemp and mkdtemp fill them in.
bool isHiddenTemp(std::string_view name, std::string_view tag) {
    const std::size_t tail = 1 + tag.size() + 1 + 6;
    if (name.size() < 1 + 1 + tail || name.front() != '.') return false;
    const std::string_view end = name.substr(name.size() - tail);
    if (end[0] != '.' || end.substr(1, tag.size()) != tag || end[1 + tag.size()] != '-') return false;
    return std::all_of(end.end() - 6, end.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the hidden temporaries named with `tag` directly inside `folder`: plain files, and folders too
// when `folders` is set; never a link or anything else. How many went.
int removeHiddenTemps(const std::filesystem::path& folder, std::string_view tag, bool folders) {
    // Opened by descriptor, and every entry removed relative to it, so that nothing outside the folder
    // is reached even if the folder is swapped for a link meanwhile.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) return 0;
    DIR* listing = ::fdopendir(folderFd);
    if (!listing) {
        ::close(folderFd);
        return 0;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isHiddenTemp(entry->d_name, tag)) continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) || (folders && S_ISDIR(st.st_mode))) leftovers.emplace_back(entry->d_name);
    }
    int removed = 0;
    for (const std::string& name : leftovers) removed += removeItemAt(folderFd, name.c_str()).ok() ? 1 : 0;
    ::closedir(listing);  // closes folderFd too
    return removed;
}

}  // namespace

int removeAtomicWriteLeftovers(const std::filesystem::path& folder) {
    return removeHiddenTemps(folder, "tmp", false);
}

int removeMoveLeftovers(const std::filesystem::path& folder) {
    return removeHiddenTemps(folder, "move", true);
}

FileResult readFile(const std::filesystem::path& file, std::string& bytes) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return FileResult::fail(FileFailure::open, errno);
    bytes.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::fail(FileFailure::read, errno);
        }
        if (n == 0) return FileResult::success();
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

static FileResult moveAcross(const std::filesystem::path& from, const std::filesystem::path& to) {
    // Check first so that a clash is reported before any copying; the final step checks again.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return FileResult::fail(FileFailure::exists, EEXIST);
    Fd src(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (src.get() < 0)
        return FileResult::fail(errno == ELOOP ? FileFailure::unsupported : FileFailure::open, errno);
    if (::fstat(src.get(), &st) != 0) return FileResult::fail(FileFailure::read, errno);
    FileResult copied = S_ISREG(st.st_mode)   ? copyFileAcross(src.get(), st, to)
                        : S_ISDIR(st.st_mode) ? copyFolderAcross(src.get(), st, to)
                                              : FileResult::fail(FileFailure::unsupported, EXDEV);
    if (!copied.ok()) return copied;
    if (int e = syncFolder(folderOf(to))) return FileResult::fail(FileFailure::sync, e);
    src.reset();
    return removeItem(from);
}

FileResult moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        if (int e = syncFolder(folderOf(to))) return FileResult::fail(FileFailure::sync, e);
        return FileResult::success();
    }
    int e = errno;
    if (e == EEXIST) return FileResult::fail(FileFailure::exists, e);
    if (e == EXDEV) return moveAcross(from, to);
    if (e != EINVAL && e != ENOSYS)
        return FileResult::fail(e == ENOENT ? FileFailure::open : FileFailure::rename, e);

    // A filesystem without RENAME_NOREPLACE: a hard link also refuses to replace, and without hard links
    // a claimed name does. Folders have no such fallback.
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return FileResult::fail(FileFailure::open, errno);
    if (S_ISDIR(st.st_mode)) return FileResult::fail(FileFailure::unsupported, e);
    if (::link(from.c_str(), to.c_str()) != 0) {
        int le = errno;
        if (le == EXDEV) return moveAcross(from, to);
        if (!noHardLinks(le))
            return FileResult::fail(le == EEXIST ? FileFailure::exists : FileFailure::rename, le);
        const FileResult renamed = renameOverClaim(from, to);
        if (!renamed.ok()) return renamed;
    } else if (::unlink(from.c_str()) != 0) {
        return FileResult::fail(FileFailure::remove, errno);
    }
    if (int se = syncFolder(folderOf(to))) return FileResult::fail(FileFailure::sync, se);
    return FileResult::success();
}

FileResult makeFolders(const std::filesystem::path& folder, mode_t mode) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? FileResult::success()
                                   : FileResult::fail(FileFailure::notFolder, ENOTDIR);
    }
    auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        FileResult made = makeFolders(parent, mode);
        if (!made.ok()) return made;
    }
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
        return FileResult::fail(FileFailure::open, errno);
    if (::stat(folder.c_str(), &st) != 0) return FileResult::fail(FileFailure::open, errno);
    return S_ISDIR(st.st_mode) ? FileResult::success() : FileResult::fail(FileFailure::notFolder, ENOTDIR);
}

void setAtomicWriteHookForTesting(void (*hook)(AtomicWriteStep step)) { g_atomicWriteHook = hook; }

}  // namespace tessaron
