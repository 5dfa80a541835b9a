// A tape's paper insert laid flat: the flap (the inner fold with the track list), the spine (seen on the
// shelf) and the cover side by side, 104.8 × 101.6 units. Flap and spine are printed on the insert's paper in
// a near-black ink; all three are drawn in units at u points a unit. Any thread.
#pragma once

#include "platform/media/picture_orientation.h"
#include "tapes/tape_facts.h"
#include "tapes/tape_painter.h"

namespace tessaron {

// The inner fold, 27 × 101.6 units: title, artist, the first six made shapes as A1 to A6 with their sizes,
// and at the bottom the running time and the tape number with the date.
struct TapeFlap {
    TapeFacts facts;
    double u = 1;

    friend bool operator==(const TapeFlap&, const TapeFlap&) = default;

    static constexpr double kWidth = 27;
    static constexpr double kHeight = 101.6;
    static constexpr TapeColour ink = TapeColour::grey(0.12);

    // Draws the flap with its top-left corner at the painter's origin.
    void draw(TapePainter& painter) const;
    RgbaImage render(double scale) const;
};

// The spine, 12.7 × 101.6 units: the title (and artist) in capitals reading from the top down, the tape
// number and Tessaron's symbol.
struct TapeSpine {
    TapeFacts facts;
    double u = 1;

    friend bool operator==(const TapeSpine&, const TapeSpine&) = default;

    static constexpr double kWidth = 12.7;
    static constexpr double kHeight = 101.6;

    void draw(TapePainter& painter) const;
    RgbaImage render(double scale) const;
};

// Flap, spine and cover from left to right in a 104.8u × 101.6u frame; the cover at a unit of u × 65.1 ÷ 65
// so that it takes the 65.1u beside the other two.
struct TapeJCard {
    TapeFacts facts;
    TapeStyle style = TapeStyle::classic;
    double u = 1;

    friend bool operator==(const TapeJCard&, const TapeJCard&) = default;

    static constexpr double kWidth = 104.8;
    static constexpr double kHeight = 101.6;

    void draw(TapePainter& painter) const;
    RgbaImage render(double scale) const;
};

}  // namespace tessaron
