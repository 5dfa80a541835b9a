// The colours and materials a controller is drawn in. The known models share two built-in finishes (or
// carry their own); the own controller's finish is made from a palette and fills the optional colours.
#pragma once

#include <optional>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

struct ControllerFinish {
    RGB body;            // the case
    RGB pad;             // pads
    RGB knob;            // knobs and keys
    RGB print;           // printed legends
    bool light = false;  // the case is light-coloured
    bool rubberPads = true;
    double metal = 0;           // metalness of the case, 0…1
    std::optional<RGB> ink;     // the palette's text colour
    std::optional<RGB> live;    // the palette's lit colour
    std::optional<RGB> empty;   // the palette's unlit dot
    std::optional<RGB> collar;  // around knobs and keys
    std::optional<std::vector<RGB>> palette;
    double padGlow = 0;          // strength of the glow of lit pads; 0 for none
    std::optional<RGB> padInk;   // labels on pads
    std::optional<RGB> padLive;  // a lit pad
    std::optional<RGB> keyLive;  // a lit key

    // A finish of the known models: the four colours and materials, no palette colours, no glow.
    static ControllerFinish plain(RGB body, RGB pad, RGB knob, RGB print, bool light, bool rubberPads) {
        ControllerFinish f;
        f.body = body;
        f.pad = pad;
        f.knob = knob;
        f.print = print;
        f.light = light;
        f.rubberPads = rubberPads;
        return f;
    }

    // The dark finish of the Akai and Novation models; the light one of the EP–133. Built once.
    static const ControllerFinish& standard();
    static const ControllerFinish& ep133();

    friend bool operator==(const ControllerFinish&, const ControllerFinish&) = default;
};

}  // namespace tessaron
