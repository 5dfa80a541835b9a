// The words a gallery opens with: its heading at 17 points and, 4 points under it, a paragraph at 10.5
// points wrapped to the narrower of the room given and the gallery's own limit. Measured and drawn
// through the same wrapped lines, so the measured height is the drawn one. Main thread; drawing inside a
// kit frame.
#pragma once

#include <imgui.h>

#include <string_view>

#include "kit/theme.h"

namespace tessaron {

class Painter;

struct GalleryHeading {
    std::string_view heading;
    std::string_view text;
    float textWidth = 0;  // the paragraph's lines at most, points
    RGBA headingColour;
    RGBA textColour;

    // The height of heading and paragraph in `width` points, points.
    float height(float width) const;
    // Draws both from `topLeft` in `width` points; gives the height drawn.
    float draw(Painter& painter, ImVec2 topLeft, float width) const;
};

}  // namespace tessaron
