/*
 * Reads and writes a card group as one JSON object, giving no group at all when the reader reports
 * a failure.
 */
#include "model/card_group.h"

#include "platform/core/json.h"

namespace tessaron {

std::optional<CardGroup> CardGroup::fromJSON(const Json& json) {
    CardGroup g;
    JsonObjectReader r(json);
    r.required("id", g.id).required("name", g.name).required("enabled", g.enabled);
    r.required("mix", g.mix).required("folded", g.folded);
    if (!r.ok()) return std::nullopt;
    return g;
}

// A mix that is not finite is written as 1.0, the field's default.
Json CardGroup::toJSON() const {
    return Json{{"id", jsonValue(id)},
                {"name", name},
                {"enabled", enabled},
                {"mix", jsonNumber(mix, 1.0)},
                {"folded", folded}};
}

}  // namespace tessaron
