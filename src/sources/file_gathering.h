// Opened and dropped files: which are songs, pictures and videos (by extension, in any case), and the
// expansion of folders into the items beneath them, in the file manager's name order. The walk never
// follows a link, passes over folders it may not read, and stops at a cap so that a dropped home
// folder cannot keep it busy for long.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaron {

// What an opened file is taken for.
enum class FileKind { song, image, video };

// The kind of a file by its extension, compared in lower case; none for any other extension. Any thread.
std::optional<FileKind> fileKind(const std::filesystem::path& path);

// The most files one gathering takes from folders.
inline constexpr std::size_t kGatherCap = 10000;

struct GatheredFiles {
    std::vector<std::filesystem::path> files;
    bool capped = false;  // the walk stopped at the cap; later items were left out
};

// Expands `paths` in order: a path where nothing exists is dropped; a folder is replaced by every regular
// file beneath it, at any depth, of one of the three kinds, sorted by file name (finderLess); any other
// path stays unchanged. Beneath a folder, links are neither followed nor taken and unreadable folders are
// passed over. At most `cap` files are taken from folders in all. Blocks; any thread (run it off the main
// thread).
GatheredFiles gatherFiles(const std::vector<std::filesystem::path>& paths, std::size_t cap = kGatherCap);

// The file manager's name order: letters compared without case, runs of digits by their value ("2" before
// "10"), ties broken by the plain bytes so that the order is total. Any thread.
bool finderLess(const std::string& a, const std::string& b);

}  // namespace tessaron
