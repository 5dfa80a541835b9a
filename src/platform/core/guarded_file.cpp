// The open is non-blocking so that a named pipe with no writer returns at once (and is then refused
// from fstat); the flag is cleared again so that reads of the plain file behave as usual.
#include "platform/core/guarded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tessaron {

GuardedFile::~GuardedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left with -1 and size 0, so its destructor closes nothing and each descriptor
// keeps a single owner.
GuardedFile::GuardedFile(GuardedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(std::exchange(other.m_size, 0)) {}

GuardedFile& GuardedFile::operator=(GuardedFile&& other) noexcept {
    // Without this test, a self-move would close the descriptor and then keep its stale number.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

FileResult GuardedFile::open(const std::filesystem::path& path, GuardedKind kind, GuardedFile& out) {
    // Whatever `out` held is closed first, so every failure below leaves it closed.
    out = GuardedFile();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return FileResult::fail(FileFailure::open, errno);
    GuardedFile file;
    // From here `file` owns the descriptor, so each early return closes it.
    file.m_fd = fd;
    struct stat st {};
    // The checks ask the descriptor, not the path, so replacing the path meanwhile cannot change
    // which file was checked.
    if (::fstat(fd, &st) != 0) return FileResult::fail(FileFailure::open, errno);
    if (!S_ISREG(st.st_mode)) return FileResult::fail(FileFailure::notRegular, EINVAL);
    file.m_size = static_cast<std::uint64_t>(st.st_size);
    if (file.m_size > guardedByteLimit(kind)) return FileResult::fail(FileFailure::tooLarge, EFBIG);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return FileResult::fail(FileFailure::open, errno);
    out = std::move(file);
    return FileResult::success();
}

FileResult GuardedFile::readAll(std::string& bytes, GuardedKind kind) const {
    bytes.clear();
    if (m_fd < 0) return FileResult::fail(FileFailure::read, EBADF);
    const std::uint64_t limit = guardedByteLimit(kind);
    // The size only sets the reservation; the loop runs until pread returns 0, so a file that has
    // since shrunk or grown is still read to its end.
    bytes.reserve(static_cast<std::size_t>(m_size));
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        // pread takes its own offset, leaving the descriptor's position alone, so repeated calls
        // each start at byte 0.
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileResult::fail(FileFailure::read, errno);
        }
        if (n == 0) return FileResult::success();
        at += n;
        // Tested before appending, so `bytes` never exceeds the limit: a cover may fill 128 full
        // buffers (8388608 bytes), and one byte more empties it and fails.
        if (static_cast<std::uint64_t>(at) > limit) {
            bytes.clear();
            return FileResult::fail(FileFailure::tooLarge, EFBIG);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

FileResult checkGuarded(const std::filesystem::path& path, GuardedKind kind) {
    GuardedFile file;
    return GuardedFile::open(path, kind, file);
}

FileResult readGuarded(const std::filesystem::path& path, GuardedKind kind, std::string& bytes) {
    // Cleared here too, because a failed open returns before readAll could do it.
    bytes.clear();
    GuardedFile file;
    const FileResult opened = GuardedFile::open(path, kind, file);
    if (!opened.ok()) return opened;
    return file.readAll(bytes, kind);
}

}  // namespace tessaron
