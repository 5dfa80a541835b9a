// The Auto picture cuts Graphite's shapes along the diagonal as polygons rather than through a mask,
// which ImGui's draw list does not have; the cut costs a few points a shape, so nothing is cached.
#include "settings/palette_picture.h"

#include <cmath>
#include <optional>

#include "kit/colour.h"
#include "kit/key_face.h"
#include "kit/painter.h"
#include "settings/picture_paths.h"

namespace tessaron {

namespace {

constexpr float kPalettePictureInset = 6;  // points: the case's margin
constexpr float kStackSpacing = 4;         // points between the ink bar and the row, and within the row
const ImVec2 kInkBar{26, 2.5f};
const ImVec2 kChip{14, 7};
constexpr float kChipSpacing = 3;
constexpr float kPalettePictureDot = 3;  // points: a dot's diameter
constexpr float kDotSpacing = 2;
const RGB kPalettePictureBlack{0, 0, 0};

// Where the shapes go: straight to the painter, or only their part left of a line, as polygons. The
// first cut shape (the case) keeps ImGui's soft edge along the cut; the shapes on it reach a point past
// the cut with hard edges, so that their soft edges do not draw a seam over the same colour beneath
// (the other palette's black stage lies there).
struct Canvas {
    Painter& painter;
    std::optional<std::pair<ImVec2, ImVec2>> cut = std::nullopt;
    bool onCase = false;  // the case is drawn: later shapes lie on it

    void fill(const FaceShape& shape, const RGB& colour) {
        if (!cut) {
            painter.rect(shape.min, shape.max, colour, 1, shape.radius);
            return;
        }
        ImDrawList* list = painter.list();
        const bool soft = !onCase;
        onCase = true;
        if (!list) return;
        auto [a, b] = *cut;
        if (!soft) {
            // One point across the line, towards the side cut away.
            const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            ImVec2 n{dy / length, -dx / length};
            if ((b.x - a.x) * n.y - (b.y - a.y) * n.x < 0) n = {-n.x, -n.y};
            a = {a.x + n.x, a.y + n.y};
            b = {b.x + n.x, b.y + n.y};
        }
        const std::vector<ImVec2> part = leftOfLine(shape.ring(0), a, b);
        if (part.size() < 3) return;
        const ImDrawListFlags flags = list->Flags;
        if (!soft) list->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        list->AddConvexPolyFilled(part.data(), static_cast<int>(part.size()),
                                  toImColour(colour, ImGui::GetStyle().Alpha));
        list->Flags = flags;
    }
    void dot(ImVec2 centre, float diameter, const RGB& colour) {
        if (!cut) {
            painter.circle(centre, diameter / 2, colour);
            return;
        }
        fill(FaceShape::circle(centre, diameter), colour);
    }
};

void drawPalette(Canvas& canvas, const Theme& palette, ImVec2 o) {
    const ImVec2 end{o.x + PalettePicture::kSize.x, o.y + PalettePicture::kSize.y};
    canvas.fill({o, end, 5}, palette.bg);
    const ImVec2 inner{o.x + kPalettePictureInset, o.y + kPalettePictureInset};
    canvas.fill({inner, {inner.x + kInkBar.x, inner.y + kInkBar.y}, 1}, palette.ink);

    // The row under the ink bar: the stage takes what the chips leave.
    const float rowTop = inner.y + kInkBar.y + kStackSpacing;
    const float rowHeight = end.y - kPalettePictureInset - rowTop;
    const float chipsLeft = end.x - kPalettePictureInset - kChip.x;
    const ImVec2 stageMin{inner.x, rowTop}, stageMax{chipsLeft - kStackSpacing, rowTop + rowHeight};
    canvas.fill({stageMin, stageMax, 3}, kPalettePictureBlack);

    const std::size_t n = palette.palette.size();
    if (n > 0) {
        const float dotsWidth = 4 * kPalettePictureDot + 3 * kDotSpacing;
        float x = (stageMin.x + stageMax.x - dotsWidth) / 2 + kPalettePictureDot / 2;
        const float y = (stageMin.y + stageMax.y) / 2;
        for (std::size_t i = 0; i < 4; ++i, x += kPalettePictureDot + kDotSpacing)
            canvas.dot({x, y}, kPalettePictureDot, palette.palette[(i + 1) % n]);
    }

    const float chipsHeight = 3 * kChip.y + 2 * kChipSpacing;
    float y = rowTop + (rowHeight - chipsHeight) / 2;
    for (int i = 0; i < 3; ++i, y += kChip.y + kChipSpacing)
        canvas.fill({{chipsLeft, y}, {chipsLeft + kChip.x, y + kChip.y}, 1.5f}, palette.chip);
}

}  // namespace

void PalettePicture::draw(Painter& painter, ImVec2 topLeft) const {
    Canvas canvas{painter};
    drawPalette(canvas, palette, topLeft);
}

void AutoPalettePicture::draw(Painter& painter, ImVec2 topLeft) const {
    PalettePicture{Theme::paper()}.draw(painter, topLeft);
    // Graphite on the lower right of the diagonal from the top right corner to the bottom left one.
    const ImVec2 from{topLeft.x + PalettePicture::kSize.x, topLeft.y};
    const ImVec2 to{topLeft.x, topLeft.y + PalettePicture::kSize.y};
    Canvas cut{painter, std::make_pair(from, to)};
    drawPalette(cut, Theme::graphite(), topLeft);
}

}  // namespace tessaron
