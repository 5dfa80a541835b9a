// The drawn picture that stands in for the stage on the device's screen wherever no live stage is shown:
// a field of small bars 5 points apart in a finish's palette on black, waving and pulsing twice a
// second, more strongly every two seconds. Pure: it lists the bars; a canvas fills them.
#pragma once

#include <vector>

#include "kit/theme.h"

namespace tessaron {

struct DeviceStagePicture {
    std::vector<RGB> palette;  // the colours to draw with
    double time = 0;           // seconds; drives the pattern

    // One bar: its rectangle in points from the picture's top-left, its colour and opacity.
    struct Bar {
        double x = 0, y = 0, width = 0, height = 0;
        RGB colour;
        double opacity = 1;
    };

    // The bars over a black picture of `width` × `height` points; none when either side is 2.5 or less,
    // or the palette is empty.
    std::vector<Bar> bars(double width, double height) const;
};

}  // namespace tessaron
