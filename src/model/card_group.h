// A card group: effect cards gathered under one name with a shared on/off and mix and a folded state
// in the panel. A card belongs to a group when its `group` holds the group's id. Plain values.
#pragma once

#include <optional>
#include <string>

#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct CardGroup {
    Uuid id;
    std::string name;  // shown on the group's header
    bool enabled = true;
    double mix = 1.0;  // the group's own mix, 0 … 1
    bool folded = false;

    // All five keys are required; a group without one fails (and with it the stack).
    static std::optional<CardGroup> fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const CardGroup&, const CardGroup&) = default;
};

}  // namespace tessaron
