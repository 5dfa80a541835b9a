// The arrow is not convex (its tail joins the head at two notches), so it is filled as the fan of
// triangles from its tip, which sees every corner, and the tail's quadrilateral. The fill is drawn
// without ImGui's anti-aliased fringes, which would leave faint seams between the pieces; the white edge
// drawn over it is smooth and covers the fill's own edge. ImGui has no blur: the shadow is the same
// shape moved down a point, filled, with a wider faint edge around it for softness.
#include "onboarding/preview_pointer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaron {

namespace {

constexpr double kPreviewPointerShadowOpacity = 0.25;
constexpr float kPreviewPointerShadowRadius = 1.5f;  // points
const ImVec2 kPreviewPointerShadowOffset{0, 1};      // points

ImU32 colour(float grey, double opacity) {
    const int g = static_cast<int>(std::lround(grey * 255));
    const double a = std::clamp(opacity * ImGui::GetStyle().Alpha, 0.0, 1.0);
    return IM_COL32(g, g, g, static_cast<int>(std::lround(a * 255)));
}

// Fills the arrow at `tip` in `fill` without fringes.
void fillArrow(ImDrawList* list, ImVec2 tip, ImU32 fill) {
    const auto& o = PreviewPointer::outline();
    auto at = [&](int i) {
        return ImVec2{tip.x + o[static_cast<std::size_t>(i)].x, tip.y + o[static_cast<std::size_t>(i)].y};
    };
    const ImDrawListFlags flags = list->Flags;
    list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    // The head: a fan from the tip over corners 1, 2, 5 and 6 (the tail's two notches are 2 and 5).
    list->AddTriangleFilled(at(0), at(1), at(2), fill);
    list->AddTriangleFilled(at(0), at(2), at(5), fill);
    list->AddTriangleFilled(at(0), at(5), at(6), fill);
    // The tail.
    const ImVec2 tail[4] = {at(2), at(3), at(4), at(5)};
    list->AddConvexPolyFilled(tail, 4, fill);
    list->Flags = flags;
}

std::vector<ImVec2> placed(ImVec2 tip) {
    std::vector<ImVec2> points;
    for (const ImVec2& p : PreviewPointer::outline()) points.push_back({tip.x + p.x, tip.y + p.y});
    return points;
}

}  // namespace

const std::array<ImVec2, 7>& PreviewPointer::outline() {
    static const std::array<ImVec2, 7> points{ImVec2{0, 0},        ImVec2{0, 17},       ImVec2{4.2f, 13},
                                              ImVec2{7, 19.5f},    ImVec2{9.6f, 18.4f}, ImVec2{6.9f, 12.2f},
                                              ImVec2{12.2f, 12.2f}};
    return points;
}

void PreviewPointer::draw(ImVec2 tip) const {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 shadow{tip.x + kPreviewPointerShadowOffset.x, tip.y + kPreviewPointerShadowOffset.y};
    const std::vector<ImVec2> shade = placed(shadow);
    list->AddPolyline(shade.data(), static_cast<int>(shade.size()),
                      colour(0, kPreviewPointerShadowOpacity * 0.4), ImDrawFlags_Closed,
                      2 * kPreviewPointerShadowRadius);
    fillArrow(list, shadow, colour(0, kPreviewPointerShadowOpacity));
    fillArrow(list, tip, colour(0, 1));
    const std::vector<ImVec2> edge = placed(tip);
    list->AddPolyline(edge.data(), static_cast<int>(edge.size()), colour(1, 1), ImDrawFlags_Closed, kStroke);
}

}  // namespace tessaron
