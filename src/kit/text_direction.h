// Which way a text runs as it is written. Any thread.
#pragma once

#include <string_view>

namespace tessaron {

// Whether the first strong letter of `text` is of a script written right to left (Arabic, Hebrew, …):
// two such texts drawn side by side on a line read from the right, the first one there.
bool runsRightToLeft(std::string_view text);

}  // namespace tessaron
