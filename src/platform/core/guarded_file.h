// Opening a file that the user or another program can replace under us: a song, a picture, a video, the
// export library, a template, a cover. Whatever the path names, only a plain file (after following
// links) of at most its kind's size is read: a named pipe would block an open() or a read() where no
// time limit reaches, a device such as /dev/zero would read for ever, and a huge file would stall the
// caller and fill memory. The open itself never blocks. Every reader of such files goes through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/file_io.h"

namespace tessaron {

// What a file is read as; each kind has its own size limit.
enum class GuardedKind { song, video, picture, exportLibrary, templateFile, cover };

// The largest file of `kind` that is read, in bytes: far above any real one.
constexpr std::uint64_t guardedByteLimit(GuardedKind kind) {
    switch (kind) {
        case GuardedKind::song:
            return std::uint64_t{8} << 30;  // hours of uncompressed sound
        case GuardedKind::video:
            return std::uint64_t{64} << 30;  // hours of high-rate video
        case GuardedKind::picture:
            return std::uint64_t{512} << 20;  // a huge uncompressed TIFF
        case GuardedKind::exportLibrary:
            return std::uint64_t{8} << 20;  // its newest 200 records
        case GuardedKind::templateFile:
            return std::uint64_t{4} << 20;  // one template, pictures aside
        case GuardedKind::cover:
            return std::uint64_t{8} << 20;  // a song's cover picture
    }
    return 0;
}

// An open plain file, closed when this goes.
class GuardedFile {
public:
    GuardedFile() = default;
    ~GuardedFile();
    GuardedFile(GuardedFile&& other) noexcept;
    GuardedFile& operator=(GuardedFile&& other) noexcept;
    GuardedFile(const GuardedFile&) = delete;
    GuardedFile& operator=(const GuardedFile&) = delete;

    // Opens `path` for reading without blocking, whatever it names; keeps it only when it is a plain file
    // of at most guardedByteLimit(kind) bytes. Fails `open` (the errno of open), `notRegular` (EINVAL) or
    // `tooLarge` (EFBIG); `out` is then closed. Any thread.
    static FileResult open(const std::filesystem::path& path, GuardedKind kind, GuardedFile& out);

    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }  // bytes, as found on opening

    // Reads the file from its start into `bytes`, at most the size found on opening plus one byte (a file
    // that grew past its limit since is `tooLarge`). Any thread.
    FileResult readAll(std::string& bytes, GuardedKind kind) const;

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Whether `path` can be read as `kind` (see GuardedFile::open), for readers that open the path
// themselves (FFmpeg): the file is opened and closed again without blocking. Any thread.
FileResult checkGuarded(const std::filesystem::path& path, GuardedKind kind);

// Reads the whole of `path` as `kind` into `bytes`. Any thread.
FileResult readGuarded(const std::filesystem::path& path, GuardedKind kind, std::string& bytes);

}  // namespace tessaron
