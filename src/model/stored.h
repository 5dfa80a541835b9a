// Reading records back from storage without losing what cannot be read. Stored data that does not
// decode (a newer version's record, a damaged value) is copied aside into
// $XDG_DATA_HOME/tessaron/Unreadable before anything can overwrite it, and the caller learns of it so
// that it can say so once.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/json_fwd.h"

namespace tessaron {

template <class T>
struct Loaded {
    std::optional<T> value;        // the record, when one was stored and could be read
    bool unreadable = false;       // something was stored but could not be read
    std::filesystem::path keptAt;  // where the unreadable data was kept (empty when keeping it failed)
};

// Writes `stored` to dataFolder()/Unreadable/<name>-<YYYYMMDD-HHMMSS>[-n].json (pretty-printed, written
// atomically, never replacing an earlier copy), or finds the earlier copy of the same value (see
// keepUnreadableText). Gives the file, or an empty path when it could not be written. Main thread.
std::filesystem::path keepUnreadable(std::string_view name, const Json& stored);

}  // namespace tessaron
