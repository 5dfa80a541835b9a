/*
 * Paints a small device for a layout from fixed measures in points. size() gives the body, and
 * draw() fills and outlines it before placing screens, keys or dots on top, offset from its corner
 * or its middle. The numbers in the two methods are matched by hand, so moving or resizing a piece
 * in draw() means changing the body in size() too, or the margins become uneven.
 */
#include "settings/layout_picture.h"

#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

namespace {

constexpr float kPad = 3;                   // points round the arrangement (2 under the stage layout's)
constexpr float kLayoutPictureSpacing = 2;  // points between the pieces
const ImVec2 kKeyRow{26, 4};                // points
constexpr float kKey = 4;
constexpr float kLayoutPictureKeySpacing = 1.5f;
constexpr float kGrilleDot = 1.1f;
const RGB kLayoutPictureBlack{0, 0, 0};

void screen(Painter& painter, ImVec2 min, ImVec2 size) {
    painter.rect(min, {min.x + size.x, min.y + size.y}, kLayoutPictureBlack, 1, 1.5f);
}

// Two keys, a gap and two keys across the row's 26 points, centred on `centreX`.
void keyRow(Painter& painter, float centreX, float top, const RGB& colour) {
    const float left = centreX - kKeyRow.x / 2;
    // The keys start at 0, 5.5, 16.5 and 22, which leaves a gap of 7 points between the two pairs.
    const float xs[] = {0, kKey + kLayoutPictureKeySpacing, kKeyRow.x - 2 * kKey - kLayoutPictureKeySpacing,
                        kKeyRow.x - kKey};
    for (const float x : xs) painter.rect({left + x, top}, {left + x + kKey, top + kKey}, colour, 1, 0.8f);
}

}  // namespace

ImVec2 LayoutPicture::size() const {
    switch (layout) {
        case MiniLayout::landscape:
            return {56, 32};
        case MiniLayout::stage:
            return {40, 26.6f};
        case MiniLayout::player:
            return {32, 22};
        case MiniLayout::portrait:
            break;
    }
    // Portrait adds up to 38 points: 3 of padding, a screen of 15, 2 between, a screen of 9, 2
    // between, keys of 4 and 3 of padding. A value outside the enum gets this size as well.
    return {32, 38};
}

void LayoutPicture::draw(Painter& painter, ImVec2 o) const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 s = size();
    const ImVec2 end{o.x + s.x, o.y + s.y};
    painter.rect(o, end, theme.bg, 1, 3);
    const RGBA edge = theme.keyShadow();
    painter.outline(o, end, edge.rgb, 0.6f, edge.opacity, 3);
    const RGB key = theme.keyColour();
    const float midX = o.x + s.x / 2;
    const float top = o.y + kPad;
    switch (layout) {
        case MiniLayout::portrait:
            screen(painter, {midX - 13, top}, {26, 15});
            screen(painter, {midX - 13, top + 15 + kLayoutPictureSpacing}, {26, 9});
            keyRow(painter, midX, top + 15 + kLayoutPictureSpacing + 9 + kLayoutPictureSpacing, key);
            break;
        case MiniLayout::landscape: {
            // The square screen spans 3 to 29 across the body. The column is centred at 42 and
            // spans 31 to 53, so its key row runs from 29 to 55: it touches the square screen's
            // edge and stays 1 point inside the 56-point body.
            screen(painter, {o.x + kPad, top}, {26, 26});
            // The column beside it is 22 points wide; the key row keeps its 26 and overhangs it.
            const float columnMid = o.x + kPad + 26 + kLayoutPictureSpacing + 11;
            screen(painter, {columnMid - 11, top}, {22, 19});
            keyRow(painter, columnMid, top + 19 + kLayoutPictureSpacing, key);
            break;
        }
        case MiniLayout::stage: {
            screen(painter, {midX - 17, top}, {34, 19});
            // Seven dots of 1.1 points with six gaps of 1 make 13.7. `x` is a dot's centre, so it
            // starts 6.3 left of the middle and, in steps of 2.1, ends 6.3 right of it.
            const float rowWidth = 7 * kGrilleDot + 6;
            float x = midX - rowWidth / 2 + kGrilleDot / 2;
            const float y = top + 19 + 1.5f + kGrilleDot / 2;
            for (int i = 0; i < 7; ++i, x += kGrilleDot + 1)
                painter.circle({x, y}, kGrilleDot / 2, kLayoutPictureBlack, 0.35);
            break;
        }
        case MiniLayout::player:
            screen(painter, {midX - 13, top}, {26, 10});
            keyRow(painter, midX, top + 10 + kLayoutPictureSpacing, key);
            break;
    }
}

}  // namespace tessaron
