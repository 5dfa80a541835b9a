/*
 * Supplies the measuring, text placement, colour mixing and delayed help that the chips share, and
 * builds the menu button from them. The button keeps two animations between frames, the hover
 * spring and the text's cross-fade, and advances both once per `show`. Its help tip reads ImGui's
 * last item, so `helpTip` has to directly follow the item it explains.
 */
#include "window/stage/chip_parts.h"

#include <imgui_internal.h>

#include <algorithm>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "kit/spring.h"
#include "kit/tip_beside.h"

namespace tessaron::chip {

namespace {

constexpr double kChipPartsTooltipDelay = 0.5;  // seconds the pointer rests before a help tip shows

struct ButtonState {
    Animated hover;
    TextFade text;  // a new text fades in over the old one
};

}  // namespace

RGB inkTowardsBg(const Theme& theme, double amount) { return theme.ink.movedTowards(theme.bg, amount); }

void helpTip(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kChipPartsTooltipDelay)
        showTipBesideItem(help);
}

void rowText(const FontFace& face, float left, float top, const std::string& text, const RGB& colour,
             double opacity) {
    // The extra point lifts the text above the exact centre: in a 28-point row a 13-point font
    // starts 6.5 points down.
    Painter::window().text(face, {left, top + (kHeight - face.size) / 2 - 1}, text, colour, opacity);
}

// In the 8-point box the stroke runs from (0.5, 2.56) down to (4, 5.44) and up to (7.5, 2.56).
void drawChevron(ImVec2 topLeft, const RGB& colour) {
    const float w = kChevron, h = kChevron;
    const float top = topLeft.y + h * 0.32f, bottom = topLeft.y + h * 0.68f;
    Painter::window().polyline(
        {{topLeft.x + 0.5f, top}, {topLeft.x + w / 2, bottom}, {topLeft.x + w - 0.5f, top}}, colour, 1.6f);
}

float MenuButton::width() const { return Font::ui13().measure(text).x + kButtonSpacing + kChevron; }

bool MenuButton::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui13();
    bool appeared = false;
    // Hashing "look" with the button's id as seed gives the state a key distinct from the button's
    // own.
    ButtonState& state = kit.state<ButtonState>(ImHashStr("look", 0, ImGui::GetID(id)), &appeared);
    Animated& hover = state.hover;
    state.text.follow(text, appeared, kit.deltaTime());
    const double fade = state.text.opacity();
    const bool clicked = QuietButtonStyle{}.button(id, {width(), kHeight}, [&](ImVec2 at) {
        // Asks about the last item, so it must be evaluated inside the callback, not before the
        // button exists.
        const double target = ImGui::IsItemHovered() ? 1 : 0;
        if (appeared) {
            // A button that appears under the pointer starts fully lit instead of easing in.
            hover.jump(target);
        } else if (hover.target() != target) {
            // Started when the target changes, not every frame, so a running spring is left alone.
            hover.animate(target, Animation::tapSpring);
        }
        hover.step(kit.deltaTime());
        const double h = std::clamp(hover.value(), 0.0, 1.0);
        // The old text fades out by exactly what the new one gains.
        if (state.text.crossing())
            rowText(face, at.x, at.y, state.text.previous, rest.movedTowards(hovered, h), 1 - fade);
        rowText(face, at.x, at.y, text, rest.movedTowards(hovered, h), fade);
        // Measured on the new text, so the chevron moves to its new place at once while the old
        // text is still fading.
        const float textWidth = face.measure(text).x;
        drawChevron({at.x + textWidth + kButtonSpacing, at.y + (kHeight - kChevron) / 2},
                    inkTowardsBg(theme, kFaint).movedTowards(theme.ink, h));
    });
    helpTip(help);
    return clicked;
}

}  // namespace tessaron::chip
