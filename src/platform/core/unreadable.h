// Keeping stored data that cannot be read. Before anything can save over a damaged or unknown value, its
// text is copied into $XDG_DATA_HOME/tessaron/Unreadable, so the user can still get it back by hand.
// One copy is kept per distinct text: a value that stays unreadable from run to run is copied once.
#pragma once

#include <filesystem>
#include <string_view>

namespace tessaron {

// dataFolder()/Unreadable. Any thread.
std::filesystem::path unreadableFolder();

// Writes `text` to unreadableFolder()/<name>-<YYYYMMDD-HHMMSS>[-n].json (0600, written atomically,
// never replacing an earlier copy), or finds an earlier copy named for `name` that holds exactly these
// bytes. Characters of `name` other than letters, digits, '.', '-' and '_' become '_'. Gives the file, or
// an empty path when no copy could be kept. Any thread.
std::filesystem::path keepUnreadableText(std::string_view name, std::string_view text);

}  // namespace tessaron
