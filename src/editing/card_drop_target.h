// Where a card held during a drag in the panel joins: next to another card (by the card's id) or into
// a group (by the group's id, at its head). The panel's drag engine offers it; the grouping edit takes
// it. A plain value, equal when the case and the id are equal.
#pragma once

#include "platform/core/uuid.h"

namespace tessaron {

struct CardDropTarget {
    enum class Case { card, group };

    Case which = Case::card;
    Uuid id;  // the card's id for `card`, the group's id for `group`

    static CardDropTarget card(const Uuid& id) { return {Case::card, id}; }
    static CardDropTarget group(const Uuid& id) { return {Case::group, id}; }

    friend bool operator==(const CardDropTarget&, const CardDropTarget&) = default;
};

}  // namespace tessaron
