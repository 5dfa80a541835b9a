/*
 * Converts layer references to and from their key strings, and finds and hashes them in step with
 * their equality.
 */
#include "model/layer_ref.h"

#include <algorithm>
#include <optional>

namespace tessaron {

LayerRef LayerRef::fromKey(std::string_view key) {
    if (key == "base") return base();
    if (key == "mix") return all();
    if (std::optional<Uuid> id = Uuid::parse(key)) return upper(*id);
    // An unknown key is not reported; it reads as the base cards.
    return base();
}

std::string LayerRef::key() const {
    switch (which) {
        case Case::base:
            return "base";
        case Case::upper:
            return id.text();
        case Case::all:
            return "mix";
    }
    return "base";
}

std::optional<std::size_t> LayerRef::firstIndex(const std::vector<LayerRef>& refs) const {
    // Compares with the struct's own equality, which looks at ids for upper only.
    auto it = std::find(refs.begin(), refs.end(), *this);
    if (it == refs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - refs.begin());
}

std::size_t LayerRefHash::operator()(const LayerRef& ref) const noexcept {
    std::size_t h = static_cast<std::size_t>(ref.which);
    // Equality ignores the id outside upper, so hashing it there could give equal references
    // different hashes.
    if (ref.which == LayerRef::Case::upper) h ^= UuidHash()(ref.id) * 31;
    return h;
}

}  // namespace tessaron
