// The shape of a controller's case, for the 3D controller model: heights of the case and of what stands
// on it, slabs that make up the case, a plate and feet under it, and the sockets and switches on its
// sides. Millimetres; heights upwards from the bottom of the case.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kit/theme.h"

namespace tessaron {

struct ControllerForm {
    // A slab that makes up or sits on the case.
    struct Block {
        double x0 = 0;
        std::optional<double> x1;  // none: reaches the right edge of the case
        double y0 = 0;
        double y1 = 0;
        double floor = 0;           // bottom height
        double top = 0;             // top height
        std::optional<RGB> colour;  // none: the finish's body colour
        bool glass = false;
        friend bool operator==(const Block&, const Block&) = default;
    };

    // A socket, hole or switch on a side of the case.
    struct EdgePart {
        enum class Side : std::uint8_t { top, left, right };
        struct Kind {
            // slider, crown and knob carry the colour of their moving piece.
            enum class Case : std::uint8_t { slider, crown, knob, jack, usb, hole, slot };
            Case is = Case::hole;
            RGB colour;
            friend bool operator==(const Kind&, const Kind&) = default;
        };
        Side side = Side::top;
        Kind kind;
        double along = 0;  // from the left end of the top side, from the top end of a left or right side
        double up = 0;     // height of its centre above the bottom of the case
        double width = 0;  // of the opening or piece
        double height = 0;
        friend bool operator==(const EdgePart&, const EdgePart&) = default;
    };

    struct Base {
        double thick = 0;
        RGB colour;
        friend bool operator==(const Base&, const Base&) = default;
    };
    struct Feet {
        double width = 0;
        double depth = 0;
        double inset = 0;
        double height = 0;
        friend bool operator==(const Feet&, const Feet&) = default;
    };

    double body = 18;        // height of the case
    double roundOver = 1.6;  // radius of its rounded top edge
    double pad = 3.4;        // heights above the face
    double button = 2.2;
    double knob = 9;
    bool stemKnobs = false;  // knobs stand on thin stems
    bool domed = false;
    std::optional<double> padCorner;
    std::optional<double> padEdge;
    double dish = 0;  // depth of the dish in the top of pads
    std::vector<Block> blocks;
    std::optional<Base> base;  // a plate under the case
    std::optional<Feet> feet;
    bool back = false;
    std::vector<EdgePart> edge;

    friend bool operator==(const ControllerForm&, const ControllerForm&) = default;
};

}  // namespace tessaron
