// A small text helper the listening views share. Main thread.
#pragma once

#include <string>
#include <string_view>

namespace tessaron {

struct FontFace;

// `text` as it fits in `width` points of `face` on one line: whole when it fits, else as much of its start
// as fits (without trailing spaces) followed by "…"; a cut never splits a character.
std::string tailTruncated(const FontFace& face, std::string_view text, float width);

}  // namespace tessaron
