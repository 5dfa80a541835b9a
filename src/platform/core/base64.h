// Base64 (the standard alphabet with "=" padding) for bytes stored in JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaron {

// The Base64 text of `bytes`. Any thread.
std::string base64Encode(std::string_view bytes);

// The bytes of Base64 text; none for anything else (other characters, whitespace, wrong padding or
// length). Any thread.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace tessaron
