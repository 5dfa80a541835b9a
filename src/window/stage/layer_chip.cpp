/*
 * Draws two rows over the stage: one steps through the layers and names the position, the other
 * names a layer's media and offers to change it. Both walk an `x` from part to part using the sums
 * that their `width` methods add up, so a gap changed in one place must be changed in the other.
 * Clicks reach the model through a weak handle, and the position text is derived again from the
 * model on each frame.
 */
#include "window/stage/layer_chip.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/app_model.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/presence.h"
#include "kit/spring.h"
#include "model/media_layer.h"
#include "window/stage/chip_parts.h"

namespace tessaron {

namespace {

constexpr const char* kLeft = "\u2190";
constexpr const char* kRight = "\u2192";

// The same centring as `chip::rowText`, so the buttons' glyphs line up with the plain text beside
// them.
float glyphTop(float rowTop) { return rowTop + (chip::kHeight - Font::ui13().size) / 2 - 1; }

}  // namespace

// One of the refs is not counted as a layer: four refs give 3. The cast comes before the
// subtraction, so an empty list would give -1 and not wrap round to a huge number.
std::int64_t LayerChip::count(const AppModel& model) {
    return static_cast<std::int64_t>(model.layerRefs().size()) - 1;
}

std::string LayerChip::positionText(const AppModel& model, std::int64_t n) {
    const LayerRef shown = model.shownLayer.get();
    switch (shown.which) {
        case LayerRef::Case::upper: {
            const std::vector<MediaLayer>& upper = model.stack.get().upper;
            // Upper layers are numbered from 2, after the base. This start value also stands when
            // no layer has the shown id, so the text then reads as the first upper layer.
            std::int64_t k = 2;
            for (std::size_t i = 0; i < upper.size(); ++i) {
                if (upper[i].id == shown.id) {
                    k = static_cast<std::int64_t>(i) + 2;
                    break;
                }
            }
            // With the second upper layer shown and `n` at 3, `k` is 1 + 2 and the text is "3 of
            // 3".
            return std::to_string(k) + " of " + std::to_string(n);
        }
        case LayerRef::Case::base:
            return "1 of " + std::to_string(n);
        case LayerRef::Case::all:
            return "Mix of " + std::to_string(n);
    }
    return {};
}

// The gaps come to 35 points: the label's padding of 7 and four spacings of 7. The result follows
// the current position text, so it can change when the layer does, for example from "1 of 3" to
// "Mix of 3".
float LayerChip::width(const AppModel& model) {
    const FontFace face = Font::ui13();
    return face.measure("Layer").x + chip::kLabelPadding + chip::kSpacing + face.measure(kLeft).x +
           chip::kSpacing + face.measure(kRight).x + chip::kSpacing + face.measure("/").x + chip::kSpacing +
           face.measure(positionText(model, count(model))).x;
}

void LayerChip::show(AppModel& model, const char* id) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui13();
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(at);
    // Reserves the whole row as one item, which gives the help tip something to test. The parts
    // are then placed over it by absolute position.
    ImGui::Dummy({width(model), chip::kHeight});
    // Has to come before the glyph buttons, since each of them would become the last item.
    chip::helpTip(kHelp);
    chip::rowText(face, at.x, at.y, "Layer", chip::inkTowardsBg(theme, chip::kLabel));
    float x = at.x + face.measure("Layer").x + chip::kLabelPadding + chip::kSpacing;
    // The actions hold this handle in place of a reference, so one that runs after the model is
    // gone does nothing.
    AppModel::Weak weak = model.weak();
    // Makes the font measured here the current one for the buttons, so `x` advances by what they
    // draw. The pop below tests the same condition, which keeps ImGui's font stack balanced.
    if (face.font) ImGui::PushFont(face.font);
    ImGui::SetCursorScreenPos({x, glyphTop(at.y)});
    GlyphButton{.glyph = kLeft,
                .help = "The layer before",
                .dim = false,
                .action =
                    [weak] {
                        if (AppModel* m = weak.lock()) m->stepShownLayer(-1);
                    }}
        .show("before");
    x += face.measure(kLeft).x + chip::kSpacing;
    ImGui::SetCursorScreenPos({x, glyphTop(at.y)});
    GlyphButton{.glyph = kRight,
                .help = "The next layer, then Mix",
                .dim = false,
                .action =
                    [weak] {
                        if (AppModel* m = weak.lock()) m->stepShownLayer(1);
                    }}
        .show("next");
    if (face.font) ImGui::PopFont();
    x += face.measure(kRight).x + chip::kSpacing;
    chip::rowText(face, x, at.y, "/", chip::inkTowardsBg(theme, chip::kFaint));
    x += face.measure("/").x + chip::kSpacing;

    const std::string text = positionText(model, count(model));
    // The position text: a new one fades in over the old one, which fades out.
    bool appeared = false;
    TextFade& position = kit.state<TextFade>(ImGui::GetID("position"), &appeared);
    // Must run before the opacity and the texts are read, because it takes in this frame's text
    // and time step.
    position.follow(text, appeared, kit.deltaTime());
    const double fade = position.opacity();
    if (position.crossing()) chip::rowText(face, x, at.y, position.previous, theme.ink, 1 - fade);
    chip::rowText(face, x, at.y, position.shown, theme.ink, fade);
    ImGui::PopID();
}

// Both `width` and `show` go through here, so the room reserved and the name drawn are cut in the
// same way. Cutting in the middle keeps the start and the end of a long name readable.
std::string LayerMediaChip::shownTitle(const MediaLayer& layer) {
    return middleTruncated(Font::ui13(), layer.title(), kTitleWidth);
}

// Here the gaps come to 28 points: the padding of 7 and three spacings of 7.
float LayerMediaChip::width(const MediaLayer& layer) {
    const FontFace face = Font::ui13();
    return face.measure(title(layer.source.kind)).x + chip::kLabelPadding + chip::kSpacing +
           face.measure(shownTitle(layer)).x + chip::kSpacing + face.measure("/").x + chip::kSpacing +
           face.measure("Change").x;
}

// Passes on the id alone, so the model looks the layer up itself and the other fields of `layer`
// play no part.
void LayerMediaChip::changeMedia(AppModel& model, const MediaLayer& layer) {
    model.changeLayerMedia(layer.id);
}

void LayerMediaChip::show(AppModel& model, const MediaLayer& layer, const char* id) {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui13();
    // Scopes the "change" button's id, so several of these chips can share a window if their ids
    // differ.
    ImGui::PushID(id);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const std::string kind(title(layer.source.kind));
    chip::rowText(face, at.x, at.y, kind, chip::inkTowardsBg(theme, chip::kLabel));
    float x = at.x + face.measure(kind).x + chip::kLabelPadding + chip::kSpacing;
    const std::string name = shownTitle(layer);
    chip::rowText(face, x, at.y, name, theme.ink);
    x += face.measure(name).x + chip::kSpacing;
    chip::rowText(face, x, at.y, "/", chip::inkTowardsBg(theme, chip::kFaint));
    x += face.measure("/").x + chip::kSpacing;
    if (face.font) ImGui::PushFont(face.font);
    ImGui::SetCursorScreenPos({x, glyphTop(at.y)});
    AppModel::Weak weak = model.weak();
    // The action captures a copy because `layer` is a reference that may no longer be valid once
    // the model's stack changes.
    const MediaLayer copy = layer;
    GlyphButton{.glyph = "Change",
                .help = kHelp,
                .dim = false,
                .action =
                    [weak, copy] {
                        if (AppModel* m = weak.lock()) changeMedia(*m, copy);
                    }}
        .show("change");
    if (face.font) ImGui::PopFont();
    ImGui::PopID();
}

}  // namespace tessaron
