/*
 * Looks up embedded shader sources by name and completes fragment sources for compiling. The
 * prelude is an ordinary entry of the same table, which source() and names() hide and prelude()
 * reads. To build a fragment shader, a caller passes its source() through withPrelude() and pairs
 * it with the source of vertexFor() its name. Views returned point at the embedded text, while
 * withPrelude() returns a string of its own.
 */
#include "shaders/shader_library.h"

#include <utility>

namespace tessaron::shaders {
namespace detail {
extern const std::pair<std::string_view, std::string_view> kEmbedded[];
extern const int kEmbeddedCount;
}  // namespace detail

namespace {
constexpr std::string_view kPreludeName = "prelude";

std::string_view embedded(std::string_view name) {
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first == name) return detail::kEmbedded[i].second;
    return {};
}
}  // namespace

std::string_view source(std::string_view name) {
    return name == kPreludeName ? std::string_view{} : embedded(name);
}

std::string_view prelude() { return embedded(kPreludeName); }

std::string withPrelude(std::string_view source) {
    // A "#version" directive may only follow blank lines and comments, so a line that starts with it
    // (after blanks) is the file's own.
    std::size_t at = 0;
    // Goes through the source line by line; a last line without a newline ends at the source's
    // end, and the step past it stops the loop.
    while (at < source.size()) {
        std::size_t end = source.find('\n', at);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos && line.substr(first).starts_with("#version"))
            return std::string(source);
        at = end + 1;
    }
    std::string text(prelude());
    // A directive must start on a line of its own, so a prelude without a final newline gets one
    // before "#line".
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "#line 1\n";
    text += source;
    return text;
}

bool isVertexStage(std::string_view name) { return name.ends_with("_vertex"); }

std::string_view vertexFor(std::string_view name) {
    if (name == "grown_bloom") return "bloom_vertex";
    if (name == "grown_mycelium") return "bead_vertex";
    if (name == "src_aura") return "aura_vertex";
    if (name == "fx_flower") return "flower_vertex";
    return "fx_vertex";
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> out;
    for (int i = 0; i < detail::kEmbeddedCount; ++i)
        if (detail::kEmbedded[i].first != kPreludeName) out.push_back(detail::kEmbedded[i].first);
    return out;
}

}  // namespace tessaron::shaders
