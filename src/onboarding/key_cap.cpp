/*
 * Sizes and paints a keyboard key. Drawing takes its extent from the same measurement that callers
 * can use for layout, so the painted cap and the reserved room agree, and the label is centred
 * within it.
 */
#include "onboarding/key_cap.h"

#include <algorithm>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/painter.h"
#include "kit/theme.h"

namespace tessaron {

ImVec2 KeyCap::size() const {
    const float text = Font::mono12().measure(label).x;
    // A label narrower than 10 points gets the minimum width, since 10 + 2 × 7 = 24.
    return {std::max(kMinWidth, text + 2 * kPadding), kHeight};
}

void KeyCap::draw(Painter& painter, ImVec2 topLeft, const Theme& theme, double opacity) const {
    const ImVec2 s = size();
    // A resting raised face, faded with the text (the face draws straight into the list).
    const double alpha = opacity * (ImGui::GetCurrentContext() ? ImGui::GetStyle().Alpha : 1.0f);
    Face::draw(painter.list(), {topLeft, {topLeft.x + s.x, topLeft.y + s.y}, KeyFace::kRadius}, {alpha, 0, 0},
               KeyFace::kSize, theme);
    const FontFace face = Font::mono12();
    const ImVec2 text = face.measure(label);
    painter.text(face, {topLeft.x + (s.x - text.x) / 2, topLeft.y + (s.y - text.y) / 2}, label, theme.ink,
                 opacity);
}

}  // namespace tessaron
