// The user's Trash in the freedesktop layout: a trashed item lives in $XDG_DATA_HOME/Trash/files and a
// matching info/<name>.trashinfo records where it came from and when, so that file managers can show it
// and put it back.
#pragma once

#include <filesystem>

#include "platform/core/file_io.h"

namespace tessaron {

// $XDG_DATA_HOME/Trash (default ~/.local/share/Trash). Any thread.
std::filesystem::path trashFolder();

// Moves `item` (a file, link or folder) into the Trash under its own name, or "name 2.ext",
// "name 3.ext"… when that name is taken, after writing its .trashinfo (Path URL-escaped, DeletionDate
// in local time). Never replaces anything in the Trash. An item on another filesystem is copied into
// the home Trash (moveWithoutReplacing). On failure the item stays where it was and no info file is left
// behind. `trashedAs`, when given, receives the item's new path. Any thread.
FileResult moveToTrash(const std::filesystem::path& item, std::filesystem::path* trashedAs = nullptr);

}  // namespace tessaron
