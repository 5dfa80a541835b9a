/*
 * Scales a black rectangle to an aspect ratio and, only when no aspect is set, strokes a dashed
 * ring around it. Drawing takes its extent from the public size calculation, so both agree.
 */
#include "settings/shape_picture.h"

#include "kit/colour.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "settings/picture_paths.h"

namespace tessaron {

namespace {

constexpr float kRadius = 2.5f;  // points
constexpr float kDash = 2;       // points on, and as many off

}  // namespace

ImVec2 ShapePicture::size() const {
    const double a = aspect.value_or(kWindowAspect);
    // The longer side stays at kBox: 0.5 gives 20 by 40, 2 gives 40 by 20. A zero aspect is
    // multiplied here and never reaches the division.
    if (a < 1) return {static_cast<float>(kBox * a), kBox};
    return {kBox, static_cast<float>(kBox / a)};
}

void ShapePicture::draw(Painter& painter, ImVec2 topLeft) const {
    const ImVec2 s = size();
    const ImVec2 end{topLeft.x + s.x, topLeft.y + s.y};
    painter.rect(topLeft, end, RGB{0, 0, 0}, 1, kRadius);
    if (aspect) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const FaceShape outline{{topLeft.x - kOutlineGap, topLeft.y - kOutlineGap},
                            {end.x + kOutlineGap, end.y + kOutlineGap},
                            kRadius};
    // A line 1 point wide inside the edge: its middle runs half a point in.
    strokeDashed(painter.list(), outline.ring(-0.5f), kDash, kDash,
                 toImColour(faint, ImGui::GetStyle().Alpha), 1);
    // The dashes went to the draw list directly, so a painter without a list records them as one
    // plain outline.
    Painter record(nullptr);
    record.record(kit.recording());
    record.outline(outline.min, outline.max, faint, 1, 1, kRadius);
}

}  // namespace tessaron
