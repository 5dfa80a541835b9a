#include "shaders/shader_library.h"

#include <utility>

namespace tessaron::shaders {
namespace detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
}  // namespace detail

std::string_view source(std::string_view name) {
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first == name) return detail::kEmbedded[i].second;
    return {};
}

bool isVertexStage(std::string_view name) { return name.ends_with("_vertex"); }

std::string_view vertexFor(std::string_view name) {
    if (name == "grown_bloom") return "bloom_vertex";
    if (name == "grown_mycelium") return "bead_vertex";
    return "fx_vertex";
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> out;
    for (int i = 0; i < detail::kEmbeddedCount; ++i) out.push_back(detail::kEmbedded[i].first);
    return out;
}

}  // namespace tessaron::shaders
