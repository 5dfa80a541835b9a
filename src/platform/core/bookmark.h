// Bookmarks: a way to find a saved file again after the user moved or renamed it. A bookmark records
// the file's path with its device and inode number; resolving it finds the file at that path while the
// path still names the same file, else by device and inode among the entries of the old file's folder
// and of a few other folders (renames within a folder and moves between the export folders).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaron {

// The bookmark bytes of the file or folder at `path` (made absolute); none when nothing is there. Links
// are followed to what they point to. Any thread.
std::optional<std::string> makeBookmark(const std::filesystem::path& path);

// Finds the item a bookmark was made of: at its recorded path when that still holds the same device
// and inode; else the entry with that device and inode directly inside the recorded path's folder or one
// of `alsoSearch` (one level deep, links never followed). None when the bytes are no bookmark or nothing
// matches. Any thread.
std::optional<std::filesystem::path> resolveBookmark(
    std::string_view bookmark, const std::vector<std::filesystem::path>& alsoSearch = {});

// Resolves many bookmarks as resolveBookmark does, listing each folder it searches only once: the
// entries of a folder, by device and inode, are read at its first search and kept for the finder's life
// (so a file moved meanwhile is found where it was listed). Made for one pass over a list of bookmarks;
// one thread at a time, any thread.
class BookmarkFinder {
public:
    std::optional<std::filesystem::path> resolve(std::string_view bookmark,
                                                 const std::vector<std::filesystem::path>& alsoSearch = {});
    // How many folders were listed so far.
    std::size_t foldersListed() const { return m_folders.size(); }

private:
    using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
    const std::map<Identity, std::string>& listing(const std::filesystem::path& folder);
    std::map<std::filesystem::path, std::map<Identity, std::string>> m_folders;  // entry names
};

}  // namespace tessaron
