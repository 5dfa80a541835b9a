// A handle on the stage: the point of one effect card that grows from a point or turns about a centre,
// which the stage view draws and drags, and the second ring three kinds add for one of their settings.
// Plain values, compared field by field.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "model/effect_kind.h"
#include "platform/core/uuid.h"

namespace tessaron {

struct SecondRing {
    // A ring about the point whose radius, as a fraction of the stage's height, runs from `from` at the
    // setting's value 0 to `to` at value 1.
    struct Distance {
        double from = 0;
        double to = 0;
        friend bool operator==(const Distance&, const Distance&) = default;
    };
    // A ring that turns with the setting: value v is v × halfTurn half-turns.
    struct Angle {
        double halfTurn = 1;
        friend bool operator==(const Angle&, const Angle&) = default;
    };
    using Reach = std::variant<Distance, Angle>;

    int param = 0;  // the setting it drives, into the card's values and the kind's parameters
    Reach reach;

    friend bool operator==(const SecondRing&, const SecondRing&) = default;
};

struct PointHandle {
    Uuid id;  // the card's
    EffectKind kind = EffectKind::flow;
    std::string name;  // the kind's title
    double x = 0.5;    // 0 the stage's left edge, 1 its right
    double y = 0.5;    // 0 the top, 1 the bottom
    double homeX = 0.5;
    double homeY = 0.5;
    bool open = false;  // the card is the effect in focus
    std::optional<SecondRing> second;
    std::string secondName;  // the setting the ring drives; empty without a ring
    double secondValue = 0;  // that setting's value; 0 without a ring

    friend bool operator==(const PointHandle&, const PointHandle&) = default;
};

// Whether cards of the kind get a point handle (and can be the focused effect).
bool hasPointHandle(EffectKind kind);
// The kind's second ring, before it is checked against a card's values; none for most kinds.
std::optional<SecondRing> secondRingOf(EffectKind kind);

}  // namespace tessaron
