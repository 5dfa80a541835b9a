/*
 * Measures and paints a gallery's heading over its wrapped paragraph; height() and draw() each add
 * up the same parts, so a change to the spacing or fonts of one must be made in the other.
 */
#include "kit/gallery_heading.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/fonts.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr float kGalleryHeadingGap = 4;  // points between the heading and the paragraph

}  // namespace

float GalleryHeading::height(float width) const {
    const FontFace body = Font::ui10_5();
    // A textWidth left at 0 wins the min, which puts each word on a line of its own.
    const std::vector<std::string_view> lines = wrappedLines(body, text, std::min(width, textWidth));
    // The heading counts as one line however narrow `width` is, since it is never wrapped.
    return Font::ui17().measure("Hg").y + kGalleryHeadingGap +
           body.measure("Hg").y * static_cast<float>(lines.size());
}

float GalleryHeading::draw(Painter& painter, ImVec2 topLeft, float width) const {
    const FontFace headingFace = Font::ui17();
    painter.text(headingFace, topLeft, heading, headingColour.rgb, headingColour.opacity);
    float y = topLeft.y + headingFace.measure("Hg").y + kGalleryHeadingGap;
    const FontFace body = Font::ui10_5();
    for (std::string_view line : wrappedLines(body, text, std::min(width, textWidth))) {
        painter.text(body, {topLeft.x, y}, line, textColour.rgb, textColour.opacity);
        y += body.measure("Hg").y;
    }
    // y has moved past the last line, so three lines give the heading's height + 4 + three body
    // lines.
    return y - topLeft.y;
}

}  // namespace tessaron
