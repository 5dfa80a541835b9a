/*
 * Turns a stored record into text for keepUnreadableText; one that cannot be encoded yields an
 * empty path.
 */
#include "model/stored.h"

#include "platform/core/json.h"
#include "platform/core/unreadable.h"

namespace tessaron {

std::filesystem::path keepUnreadable(std::string_view name, const Json& stored) {
    std::optional<std::string> text = jsonText(stored, JsonStyle::prettySorted);
    if (!text) return {};
    return keepUnreadableText(name, *text);
}

}  // namespace tessaron
