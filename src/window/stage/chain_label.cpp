// The choice between the plain chain and the per-layer chains is made on the edited stack, so that it
// does not flicker while a glide or a compare draws another; the titles come from the stack drawn.
#include "window/stage/chain_label.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "model/effect_kind.h"
#include "model/layer_enums.h"
#include "stage/media_source.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace {
constexpr const char* kArrow = "\u2192";
}

std::string ChainLabel::sourceLabel(const AppModel& model) {
    switch (model.sourceKind()) {
        case SourceKind::picture: {
            // The pointer is held for the whole test, and a null one falls through to "Image".
            const std::shared_ptr<MediaSource> media = model.media.get();
            return media && media->kind() == MediaSource::Kind::video ? "Video" : "Image";
        }
        case SourceKind::ground:
            return "Ground";
        case SourceKind::aura:
            return "Aura";
        case SourceKind::space:
            return "3D";
    }
    // Reached when the kind matches no case above; the string must still be returned.
    return "Ground";
}

std::vector<std::string> ChainLabel::effectTitles(const std::vector<EffectLayer>& cards) {
    std::vector<std::string> out;
    for (const EffectLayer& card : cards) {
        if (card.enabled) out.emplace_back(title(card.kind));
    }
    return out;
}

// The threshold is where rounding would reach 100: 0.995 would print as "100%", so it prints
// nothing, while 0.994 gives " 99%" and 0.5 gives " 50%". The leading space belongs to the result,
// so a caller can append it straight after the blend's title.
std::string ChainLabel::amountText(double mix) {
    if (mix >= 0.995) return {};
    return " " + std::to_string(static_cast<long long>(std::round(mix * 100))) + "%";
}

std::vector<std::string> ChainLabel::items(const AppModel& model) {
    const Stack drawn = model.stackToDraw();
    const Stack& edited = model.stack.get();
    std::vector<std::string> out;
    const auto append = [&out](const std::vector<std::string>& more) {
        out.insert(out.end(), more.begin(), more.end());
    };
    // With neither media layers nor mix cards there is nothing to tell apart, so the source goes
    // unnumbered and `shownLayer` is not consulted.
    if (edited.upper.empty() && edited.finish.empty()) {
        out.push_back(sourceLabel(model));
        append(effectTitles(drawn.layers));
        return out;
    }
    const LayerRef shown = model.shownLayer.get();
    switch (shown.which) {
        case LayerRef::Case::upper:
            for (std::size_t i = 0; i < drawn.upper.size(); ++i) {
                // Matched by id because `shownLayer` holds no index, and the position in the drawn
                // stack is needed for the number. The base counts as layer 1, so index 0 here is
                // "Layer 2".
                if (drawn.upper[i].id != shown.id) continue;
                out.push_back("Layer " + std::to_string(i + 2) + " \u00b7 " + drawn.upper[i].title());
                append(effectTitles(drawn.upper[i].cards));
                return out;
            }
            // No drawn layer has the id, so the chain is empty; `width` then gives 0 and `show`
            // draws no text.
            return out;
        case LayerRef::Case::base:
            out.push_back("Layer 1 \u00b7 " + sourceLabel(model));
            append(effectTitles(drawn.layers));
            return out;
        // The whole mix is built as one item, so no arrows appear between its layers; the
        // finishing cards follow as items of their own.
        case LayerRef::Case::all: {
            std::string mix = "1 " + model.baseSourceTitle();
            for (std::size_t i = 0; i < drawn.upper.size(); ++i) {
                const MediaLayer& layer = drawn.upper[i];
                // A layer that is off is skipped but keeps its number: with the first upper layer
                // off and the second on, the text goes from "1" straight to "+ 3".
                if (!layer.enabled) continue;
                mix += "  + " + std::to_string(i + 2) + " " + layer.title() + " (" +
                       std::string(title(layer.blend)) + amountText(layer.mix) + ")";
            }
            out.push_back(mix);
            append(effectTitles(drawn.finish));
            return out;
        }
    }
    return out;
}

// Adds up the same advances as `show`, so the two must change together. Items 40 and 30 points
// wide with a 10-point arrow give 40 + 6 + 10 + 6 + 30 = 92. No clipping is considered: this is
// the room the row would like, not what it gets.
float ChainLabel::width(const AppModel& model) {
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    float w = 0;
    bool first = true;
    for (const std::string& item : items(model)) {
        if (!first) w += kSpacing + face.measure(kArrow).x + kSpacing;
        w += face.measure(item).x;
        first = false;
    }
    return w;
}

void ChainLabel::show(const AppModel& model, float height) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const std::vector<std::string> list = items(model);
    // A changed chain fades in on the ui spring.
    struct FadeState {
        std::vector<std::string> shown;
        Animated fade{1};
    };
    bool appeared = false;
    FadeState& state = kit.state<FadeState>(ImGui::GetID("chain label"), &appeared);
    // Compared before `shown` is overwritten below, or a change would never be noticed. On the
    // first frame there is no earlier chain, so the fade stays at its initial 1 and the row
    // appears at full opacity.
    if (!appeared && list != state.shown) {
        // The jump restarts the fade from nothing even when the previous one is still running.
        state.fade.jump(0);
        state.fade.animate(1, Animation::uiSpring);
    }
    state.shown = list;
    state.fade.step(kit.deltaTime());
    const double opacity = std::clamp(state.fade.value(), 0.0, 1.0);
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Centres the text and then lifts it by one point: a height of 28 with a 13-point font puts
    // the top 6.5 points down.
    const float top = at.y + (height - face.size) / 2 - 1;
    Painter painter = Painter::window();
    // The row may be given less room than it needs (the message shares it): what would pass the clip's
    // right edge gives way to "…".
    const float limit = ImGui::GetWindowDrawList()->GetClipRectMax().x;
    const float ellipsis = face.measure("\u2026").x;
    float x = at.x;
    bool first = true;
    for (const std::string& item : list) {
        // The arrow and its gaps are measured together with the item, so an arrow is never drawn
        // with nothing after it.
        const float arrow = first ? 0 : kSpacing + face.measure(kArrow).x + kSpacing;
        // Half a point of slack lets an item through that overruns the edge by no more than that.
        if (x + arrow + face.measure(item).x > limit + 0.5f) {
            if (first) {
                // The layer's own title (a file's name may be long) is cut at its tail.
                painter.text(face, {x, top}, tailTruncated(face, item, std::max(limit - x, 0.0f)),
                             chip::inkTowardsBg(theme, chip::kLabel), opacity);
            } else if (x + kSpacing + ellipsis <= limit) {
                // Takes the place of the arrow and the item, after one gap. When even this does
                // not fit, the chain simply stops.
                painter.text(face, {x + kSpacing, top}, "\u2026", chip::inkTowardsBg(theme, chip::kFaint),
                             opacity);
            }
            // Ends the row here, so a shorter later item cannot slip in after a dropped one and
            // misstate the order.
            break;
        }
        if (first) {
            painter.text(face, {x, top}, item, chip::inkTowardsBg(theme, chip::kLabel), opacity);
        } else {
            const RGB later = chip::inkTowardsBg(theme, chip::kFaint);
            x += kSpacing;
            painter.text(face, {x, top}, kArrow, later, opacity);
            x += face.measure(kArrow).x + kSpacing;
            painter.text(face, {x, top}, item, later, opacity);
        }
        x += face.measure(item).x;
        first = false;
    }
}

}  // namespace tessaron
