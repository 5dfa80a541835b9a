// Text from outside (tags, what other players send, files others made) made one line, for a line of the
// window, and made safe to show.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tessaron {

// `text` as one line: NULs dropped, and each run of other control characters (line feeds, tabs, …), of
// U+0085 and of the line and paragraph separators one space. Nothing is trimmed. Any thread.
std::string oneLine(std::string_view text);

// `text` with each byte that is not part of a well-formed UTF-8 character replaced by U+FFFD: a file name
// from a folder written in another encoding (Latin-1, say) made text that JSON and the fonts take.
// Any thread.
std::string wellFormedUtf8(std::string_view text);

// The text without control characters (C0, DEL, C1) and bidirectional marks, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A…U+202E, U+2066…U+2069), which would show a name's end reversed or
// hide part of it. Expects valid UTF-8. Any thread.
std::string cleanText(std::string_view text);

// The code point of `text` that starts at byte `at` and its length in bytes (1 for a byte that starts
// none). `at` must be inside the text. Any thread.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at);

}  // namespace tessaron
