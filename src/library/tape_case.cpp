/*
 * Shows a tape case in an ImGui window by way of an offscreen picture. Each frame show() fetches
 * the drawing kept under the view's id, reserves the view's room, has TapeCaseDrawing bring its
 * texture up to date and puts that texture on the window as one quad.
 */
#include "library/tape_case.h"

#include <memory>

#include "kit/kit_context.h"
#include "kit/painter.h"
#include "library/tape_case_drawing.h"
#include "platform/gl/texture.h"
#include "tapes/tape_case_faces.h"
#include "tapes/tape_painter.h"

namespace tessaron {

namespace {

// Lives in the kit from frame to frame, as a new drawing each frame would lose its last input and
// repaint everything.
struct TapeCaseCaseState {
    std::shared_ptr<TapeCaseDrawing> drawing;
};

}  // namespace

ImVec2 TapeCase::size(double width) {
    // A width of 140 gives u = 2 and a view of 174 × 238 points.
    const double u = CaseLayout::unit(width);
    return {static_cast<float>(CaseLayout::kFrameWidth * u),
            static_cast<float>(CaseLayout::kFrameHeight * u)};
}

std::string TapeCase::accessibilityLabel(const TapeFacts& facts) {
    return facts.title + ", " + lowerCased(facts.countText()) + ", " + facts.length;
}

void TapeCase::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const ImGuiID viewId = ImGui::GetID(id);
    TapeCaseCaseState& state = kit.state<TapeCaseCaseState>(viewId);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 extent = size(width);
    ImGui::Dummy(extent);
    if (!state.drawing) state.drawing = std::make_shared<TapeCaseDrawing>();
    const double scale = std::max(1.0f, ImGui::GetIO().DisplayFramebufferScale.x);
    const gl::Texture* picture = state.drawing->draw({facts, style, width, turn, scale});
    if (!picture) return;
    // The picture's first row is its bottom (GL's origin): shown upside down to stand upright.
    Painter::window().premultipliedPolygon(
        picture->id(),
        {at, {at.x + extent.x, at.y}, {at.x + extent.x, at.y + extent.y}, {at.x, at.y + extent.y}},
        {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1, state.drawing.get());
}

}  // namespace tessaron
