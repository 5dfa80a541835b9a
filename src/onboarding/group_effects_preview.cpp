// The picture, back to front: the theme's background, the card column moved by kColumnAt (the flow card,
// the group header with its bar, the halftone card, the bloom card, a rule and the grain card, each
// placed from the Placement), then the pointer; all three at the picture's opacity. Over them lie the
// edge fades, which stay while the picture fades. The held card is a ghost, grown about its centre and
// casting a shadow as it is pressed; it is drawn under a name of its own so that once set down the
// ordinary card starts afresh, as at any other moment of the loop.
#include "onboarding/group_effects_preview.h"

#include <algorithm>

#include "cards/effect_card.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/scale_drawn.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "onboarding/preview_canvas.h"
#include "onboarding/preview_pointer.h"
#include "panel/group_header.h"

namespace tessaron {

namespace {

constexpr double kLiftedGrowth = 0.015;  // the held card grows by this share at a full press
constexpr double kShadowOpacity = 0.18;
constexpr double kShadowRadius = 10;  // points
const ImVec2 kShadowOffset{0, 4};     // points

}  // namespace

const std::vector<EffectLayer>& GroupEffectsPreview::sampleCards() {
    static const std::vector<EffectLayer> cards{
        EffectLayer(EffectKind::flow), EffectLayer(EffectKind::halftone), EffectLayer(EffectKind::bloom),
        EffectLayer(EffectKind::grain)};
    return cards;
}

const CardGroup& GroupEffectsPreview::sampleGroup() {
    static const CardGroup group = [] {
        CardGroup g;
        g.id = Uuid::random();
        g.name = "Halftone + Grain";
        g.enabled = true;
        g.mix = 1.0;
        g.folded = false;
        return g;
    }();
    return group;
}

GroupEffectsPreview::Placement GroupEffectsPreview::at(double t) {
    Placement p;
    p.fadeIn = smoothstep(t / 0.15);
    p.enter = 1 - smoothstep(t / 0.45);
    p.press = smoothstep((t - 0.5) / 0.12);
    p.lift = smoothstep((t - 0.6) / 0.8);
    p.room = smoothstep((t - 0.95) / 0.22);
    p.group = smoothstep((t - 1.75) / 0.22);
    p.drop = smoothstep((t - 2.35) / 0.22);
    p.leave = smoothstep((t - 2.8) / 0.6);
    p.fadeOut = 1 - smoothstep((t - 3.95) / 0.35);
    p.opacity = std::min(p.fadeIn, p.fadeOut);

    const double g = p.group;
    p.y1 = kPitch + kHeader * g;
    p.inset1 = kIndent * g;
    p.y2 = 2 * kPitch + kPitch * p.room + kHeader * g;
    const double hover = 3 * kPitch - 80 * p.lift;
    p.y3 = hover + g * (127 - hover);
    p.setDown = p.drop >= 0.5 - 1e-9;  // from t = 2.46, whatever the rounding of t − 2.35
    const double last = p.setDown ? p.y3 : p.y1;
    p.barHeight = std::max(0.0, last - 49);
    p.ruleY = std::max(p.y2, p.y3) + kPitch;
    p.pointer = {static_cast<float>(92 + 110 * p.leave + 100 * p.enter),
                 static_cast<float>(p.y3 + 24 + 40 * p.leave + 60 * p.enter)};
    return p;
}

double GroupEffectsPreview::time(double seconds, bool reduceMotion) {
    return loopTime(seconds, kLoop, kStill, reduceMotion);
}

void GroupEffectsPreview::show(const char* id) const {
    PreviewCanvas canvas(id);
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const Placement p = at(time(canvas.seconds(), kit.reduceMotion()));
    const std::vector<EffectLayer>& cards = sampleCards();
    {
        const StyleAlpha faded(p.opacity);
        Painter::window().rect(canvas.origin(), canvas.at(PreviewCanvas::kSize.x, PreviewCanvas::kSize.y),
                               theme.bg);

        // The column's child starts at the canvas's corner, so that what the cards draw past their sides
        // (a lifted face, the selection mark) is cut only by the canvas.
        ImGui::SetCursorScreenPos(canvas.origin());
        {
            const InertChild column("column", {kColumnAt.x + kColumnWidth, PreviewCanvas::kSize.y});
            const ImVec2 top = canvas.at(kColumnAt.x, kColumnAt.y);
            ImDrawList* list = ImGui::GetWindowDrawList();
            Painter painter = Painter::window();
            auto card = [&](const char* name, std::size_t i, double y, double inset, bool ghost) {
                ImGui::SetCursorScreenPos({top.x + static_cast<float>(inset), top.y + static_cast<float>(y)});
                EffectCard{.reorder = &canvas.reorder(),
                           .sample = true,
                           .layer = cards[i],
                           .index = static_cast<std::int64_t>(i),
                           .count = static_cast<std::int64_t>(cards.size()),
                           .ghost = ghost}
                    .show(name);
            };

            card("flow", 0, 0, 0, false);
            if (p.group > 0) {
                const StyleAlpha header(p.group);
                ImGui::SetCursorScreenPos({top.x, top.y + kPitch});
                GroupHeader{
                    .group = sampleGroup(), .count = 2, .members = {cards[1], cards[3]}, .takesClicks = false}
                    .show("group");
                const RGBA bar = theme.keyShadow();
                painter.rect({top.x + kBarX, top.y + kBarTop},
                             {top.x + kBarX + 1, top.y + kBarTop + static_cast<float>(p.barHeight)}, bar.rgb,
                             bar.opacity * 0.8);
            }
            card("halftone", 1, p.y1, p.inset1, false);
            card("bloom", 2, p.y2, 0, false);
            ImGui::SetCursorScreenPos({top.x, top.y + static_cast<float>(p.ruleY)});
            Rule{}.show(kColumnWidth);
            if (p.setDown) {
                card("grain", 3, p.y3, kIndent, false);
            } else {
                // The held card: its shadow and the card, grown about the card's centre by the press.
                const int from = list->VtxBuffer.Size;
                const float y = top.y + static_cast<float>(p.y3);
                const FaceShape shape{{top.x, y}, {top.x + kColumnWidth, y + kPitch}, 0};
                FaceShadow{.kind = FaceShadow::Kind::drop,
                           .colour = {{0, 0, 0}, kShadowOpacity * p.press},
                           .radius = kShadowRadius,
                           .offset = kShadowOffset}
                    .cast(list, shape, ImGui::GetStyle().Alpha);
                card("held", 3, p.y3, 0, true);
                const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
                scaleDrawn(list, from, {(min.x + max.x) / 2, (min.y + max.y) / 2},
                           static_cast<float>(1 + kLiftedGrowth * p.press));
            }
        }
    }
    // A child window is drawn over its parent whatever the parent draws later: the pointer and the fades
    // go into one more child, begun after the column.
    ImGui::SetCursorScreenPos(canvas.origin());
    const InertChild over("over", PreviewCanvas::kSize);
    {
        const StyleAlpha faded(p.opacity);
        PreviewPointer{}.draw(canvas.at(p.pointer.x, p.pointer.y));
    }
    canvas.edgeFades(theme.bg);
}

}  // namespace tessaron
