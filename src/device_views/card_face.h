// The trading card's face over its art, drawn by Cairo and Pango into one picture: the veil that fades
// the art into the card, each style's texts, the fact-sheet style's rule and frame line, and
// where the art area and the name line lie. Laid out in card points at scale 1 on a painter whose scale
// carries the card's k (and the screen's pixels). Any thread with its own painter.
#pragma once

#include <optional>
#include <string>

#include "devices/render/device_look.h"
#include "devices/trading_card.h"

namespace tessaron {

class TapePainter;

// Everything the face is drawn from; a face equal to the last one drawn is not drawn again.
struct CardFace {
    MiniDevice device;
    CardStyle style = CardStyle::spec;
    double k = 1;
    std::optional<std::string> naming;  // the name field's text while renaming (the field draws the name)
    bool fades = false;
    double pixelScale = 1;  // pixels a point on screen

    friend bool operator==(const CardFace&, const CardFace&) = default;
};

// Where the art and the name line lie, in card points at scale 1.
struct CardMarks {
    CardRect place;
    CardRect name;
};

// The layout of the face (no drawing): the art area and the name line.
CardMarks layOutCardFace(TapePainter& painter, const CardFace& face);
// Draws the face into `painter` (1080 × 1512 points, scale k × pixelScale): the veil when `fades`, then
// the texts, rule and frame line in the card's studio colours. Returns the marks.
CardMarks drawCardFace(TapePainter& painter, const CardFace& face);

// The lengths that never go under one screen point: the fact-sheet style's rule (max(k, 1)) and frame line
// (max(1.5k, 1)), in card points at scale 1.
double cardRuleHeight(double k);
double cardFrameLineWidth(double k);

}  // namespace tessaron
