// The picture, back to front: the theme's background; a column of the sample stage (rounded, with a
// hairline border) and, 6 points below, the row: "Objects" and "+ Add object", or once added the Flower
// card running out to the right under a fade; then the pointer; all three at the picture's opacity, with
// the canvas's edge fades over them. The column is 227 points tall in the 226-point preview, so the
// row's lowest point is cut off.
#include "onboarding/objects_preview.h"

#include <algorithm>

#include "app/app_model.h"
#include "cards/effect_card.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/style_alpha.h"
#include "onboarding/preview_canvas.h"
#include "onboarding/preview_pointer.h"
#include "onboarding/sample_stage.h"

namespace tessaron {

const EffectLayer& ObjectsPreview::flowerCard() {
    static const EffectLayer card(EffectKind::flower);
    return card;
}

Stack ObjectsPreview::sampleStack(double rise) {
    Stack stack;
    SourceSettings& s = stack.source;
    s.kind = SourceKind::ground;
    s.hue = 0;
    s.scale = 0.4;
    s.fit = 0;
    s.zoom = 1;
    s.panX = 0;
    s.panY = 0;
    s.mediaPath.reset();
    s.look = SpaceLook::field;
    s.style = SpaceStyle::dots;
    s.speed = 0.5;
    s.speedReacts = false;
    s.rhythm = Rhythm::free;
    s.movement = 0.4;
    s.height = 0.5;
    s.colour = 0.3;
    s.legacyBloom.reset();
    EffectLayer flower = flowerCard();
    flower.mix = rise;
    stack.layers = {flower};
    return stack;
}

ObjectsPreview::Placement ObjectsPreview::at(double t) {
    Placement p;
    p.fadeIn = smoothstep(t / 0.15);
    p.approach = smoothstep((t - 0.15) / 0.55);
    p.pressed = t >= 0.75 && t < 0.9;
    p.added = t >= 0.9;
    p.rise = smoothstep((t - 1.0) / 1.3);
    p.toStage = smoothstep((t - 1.2) / 0.8);
    p.fadeOut = 1 - smoothstep((t - 4.6) / 0.4);
    p.opacity = std::min(p.fadeIn, p.fadeOut);
    p.pointer = {static_cast<float>(270 + 30 * (1 - p.approach) - 120 * p.toStage),
                 static_cast<float>(206 + 40 * (1 - p.approach) - 100 * p.toStage)};
    return p;
}

double ObjectsPreview::time(double seconds, bool reduceMotion) {
    return loopTime(seconds, kLoop, kStill, reduceMotion);
}

RGB ObjectsPreview::addColour(const Theme& theme, bool pressed) {
    return pressed ? theme.ink.movedTowards(theme.bg, kPressedDim) : theme.ink;
}

void ObjectsPreview::show(const char* id) const {
    PreviewCanvas canvas(id);
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const Placement p = at(time(canvas.seconds(), kit.reduceMotion()));
    {
        const StyleAlpha faded(p.opacity);
        Painter painter = Painter::window();
        painter.rect(canvas.origin(), canvas.at(PreviewCanvas::kSize.x, PreviewCanvas::kSize.y), theme.bg);

        // The stage.
        ImGui::SetCursorScreenPos(canvas.origin());
        SampleStage{.stack = sampleStack(p.rise), .theme = theme, .corner = kStageCorner}.show("stage",
                                                                                               kStage);
        const RGBA border = theme.keyShadow();
        painter.outline(canvas.origin(), canvas.at(kStage.x, kStage.y), border.rgb, 0.5f,
                        border.opacity * 0.6, kStageCorner);

        // The row.
        const float rowTop = kStage.y + kSpacing;
        const ImVec2 rowMin = canvas.at(0, rowTop);
        const ImVec2 rowMax = canvas.at(kRow.x, rowTop + kRow.y);
        ImGui::PushClipRect(rowMin, rowMax, true);
        if (!p.added) {
            const FontFace face = Font::ui13();
            const ImVec2 objects = face.measure("Objects");
            const ImVec2 add = face.measure("+ Add object");
            painter.text(face, {rowMin.x + kRowInset, rowMin.y + (kRow.y - objects.y) / 2}, "Objects",
                         theme.ink);
            painter.text(face, {rowMax.x - kRowInset - add.x, rowMin.y + (kRow.y - add.y) / 2},
                         "+ Add object", addColour(theme, p.pressed));
        } else {
            ImGui::SetCursorScreenPos(rowMin);
            {
                const InertChild row("row", {kCardShift + kCardWidth, kRow.y});
                ImGui::SetCursorScreenPos({rowMin.x + kCardShift, rowMin.y});
                EffectCard{.reorder = &canvas.reorder(),
                           .sample = true,
                           .layer = flowerCard(),
                           .index = 0,
                           .count = 1,
                           .arrival = AppModel::Arrival::added}
                    .show("flower");
            }
        }
        ImGui::PopClipRect();
    }
    // A child window is drawn over its parent whatever the parent draws later: the card's fade, the
    // pointer and the edge fades go into one more child, begun after the card's.
    ImGui::SetCursorScreenPos(canvas.origin());
    const InertChild over("over", PreviewCanvas::kSize);
    {
        const StyleAlpha faded(p.opacity);
        if (p.added) {
            const ImVec2 rowMax = canvas.at(kRow.x, kStage.y + kSpacing + kRow.y);
            PreviewCanvas::fade({rowMax.x - PreviewCanvas::kSideFade, rowMax.y - kRow.y}, rowMax, theme.bg,
                                false);
        }
        PreviewPointer{}.draw(canvas.at(p.pointer.x, p.pointer.y));
    }
    canvas.edgeFades(theme.bg);
}

}  // namespace tessaron
