/*
 * Finds a shader's source by scanning an embedded table of name and text pairs; the view returned
 * points at that text, not a copy.
 */
#include "shaders/card/card_shaders.h"

#include <utility>

namespace tessaron::card_shaders {
namespace detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
}  // namespace detail

std::string_view source(std::string_view name) {
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first == name) return detail::kEmbedded[i].second;
    return {};
}

}  // namespace tessaron::card_shaders
