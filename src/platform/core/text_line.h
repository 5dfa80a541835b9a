// Text from outside (tags, what other players send) made one line, for a line of the window.
#pragma once

#include <string>
#include <string_view>

namespace tessaron {

// `text` as one line: NULs dropped, and each run of other control characters (line feeds, tabs, …), of
// U+0085 and of the line and paragraph separators one space. Nothing is trimmed. Any thread.
std::string oneLine(std::string_view text);

}  // namespace tessaron
