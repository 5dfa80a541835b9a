// Names one of a stack's card lists: the base cards, one media layer's cards, or the mix cards. Its key
// string ("base", a media layer's upper-case id text, "mix") keys the scene shelves and markers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/uuid.h"

namespace tessaron {

struct LayerRef {
    enum class Case { base, upper, all };

    Case which = Case::base;
    Uuid id;  // the media layer's id, for `upper` only (nil otherwise)

    static LayerRef base() { return {}; }
    static LayerRef upper(const Uuid& id) { return {Case::upper, id}; }
    static LayerRef all() { return {Case::all, Uuid()}; }

    // "base" → base, "mix" → all, UUID text in either case → upper; anything else → base.
    static LayerRef fromKey(std::string_view key);
    // "base", "mix" or the id's text.
    std::string key() const;

    // The place of the first entry of `refs` equal to this one (the same case; for a media layer the
    // same id), or none.
    std::optional<std::size_t> firstIndex(const std::vector<LayerRef>& refs) const;

    friend bool operator==(const LayerRef& a, const LayerRef& b) {
        return a.which == b.which && (a.which != Case::upper || a.id == b.id);
    }
};

struct LayerRefHash {
    std::size_t operator()(const LayerRef& ref) const noexcept;
};

}  // namespace tessaron
