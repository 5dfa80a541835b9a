// The application's folders on a freedesktop system: settings under $XDG_CONFIG_HOME/tessaron, data
// (templates, the export library) under $XDG_DATA_HOME/tessaron, the user's videos folder, and
// Tessaron's private working folder $XDG_CACHE_HOME/tessaron/work, where exports are made before they
// are saved. The path functions only compute paths; they read the environment on every call, so tests
// can point them at a temporary tree.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/file_io.h"

namespace tessaron {

// $HOME, else the home folder of the password database. Any thread.
std::filesystem::path homeFolder();
// $XDG_CONFIG_HOME/tessaron (default ~/.config/tessaron): the settings store. Any thread.
std::filesystem::path configFolder();
// $XDG_DATA_HOME/tessaron (default ~/.local/share/tessaron): templates and the export library. Any thread.
std::filesystem::path dataFolder();
// dataFolder()/Templates. Any thread.
std::filesystem::path templatesFolder();
// The user's videos folder: XDG_VIDEOS_DIR from $XDG_CONFIG_HOME/user-dirs.dirs ($HOME expanded),
// else ~/Videos. The folder may not exist yet. Any thread.
std::filesystem::path videosFolder();
// $XDG_CACHE_HOME/tessaron/work (default ~/.cache/tessaron/work). Any thread.
std::filesystem::path workFolderPath();
// $XDG_DATA_HOME (default ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share and
// /usr/share); relative entries are skipped. Where icon themes and desktop entries are looked up. Any
// thread.
std::vector<std::filesystem::path> xdgDataDirs();
// A folder's name as the file manager shows it: its last component ("/" for the root). Pure.
std::string folderDisplayName(const std::filesystem::path& folder);

// Tessaron's private working folder, held for the life of the object. Every running Tessaron holds a
// shared lock on the file ".lock" inside it; the leftovers of earlier runs are removed only by a
// Tessaron that found no other one holding it.
class WorkFolder {
public:
    // Makes the folder (0700, parents as needed), refuses it when it is a symbolic link (isLink), not a
    // folder (notFolder) or owned by another user (notOwned), tightens its mode to 0700 and takes the
    // lock. With `removeLeftovers`, and only when no other Tessaron holds the folder, removes every item
    // directly inside whose name begins with "Tessaron-" (folders with their contents; links themselves,
    // never what they point to; failures are skipped). Main thread, at start-up. Empty on failure, with
    // the reason in `failure` when given.
    static std::optional<WorkFolder> open(const std::filesystem::path& folder, bool removeLeftovers,
                                          FileResult* failure = nullptr);

    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Releases the lock.
    ~WorkFolder();

    const std::filesystem::path& path() const { return m_path; }
    // True when no other Tessaron held the folder at open.
    bool wasSole() const { return m_sole; }
    // How many leftovers open() removed.
    int leftoversRemoved() const { return m_removed; }

private:
    WorkFolder() = default;

    std::filesystem::path m_path;
    int m_folderFd = -1;
    int m_lockFd = -1;
    bool m_sole = false;
    int m_removed = 0;
};

}  // namespace tessaron
