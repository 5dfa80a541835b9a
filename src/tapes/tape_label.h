// The printed label on the face of a tape: 88.4 × 44.5 units with a capsule window cut through it, its
// paper, inks and art chosen by the tape's style and its texts by the tape's facts. Any thread.
#pragma once

#include "platform/media/picture_orientation.h"
#include "tapes/tape_facts.h"
#include "tapes/tape_painter.h"

namespace tessaron {

struct TapeLabel {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;

    friend bool operator==(const TapeLabel&, const TapeLabel&) = default;

    static constexpr double kWidth = 88.4;
    static constexpr double kHeight = 44.5;

    // The paper, the ink and the soft ink of a style.
    struct Inks {
        TapeColour ground;
        TapeInk ink;
        TapeInk soft;
    };
    static Inks inks(TapeStyle style);

    // Draws the label with its top-left corner at the painter's origin.
    void draw(TapePainter& painter) const;
    // The label as a picture at `scale` pixels a point: 88.4u × 44.5u points.
    RgbaImage render(double scale) const;
};

}  // namespace tessaron
