/*
 * Measures and draws a row of keys from titles and a chosen index handed in by the caller, and
 * keeps nothing between frames. An owner can reserve room with size() before show() draws, so both
 * work from the same font, paddings and spacing and must change together. show() walks the keys
 * from left to right and returns a click for the caller to act on.
 */
#include "settings/key_choices.h"

#include <algorithm>

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"

namespace tessaron {

ImVec2 KeyChoiceRow::size() const {
    const FontFace face = Font::ui13();
    ImVec2 out{0, 0};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Spacing goes before every key but the first: titles 30 and 40 points wide give 50 + 66 =
        // 116. No titles give a size of zero.
        out.x += face.measure(titles[i]).x + 2 * kPaddingH + (i > 0 ? kSpacing : 0);
        out.y = std::max(out.y, face.size + 2 * kPaddingV);
    }
    return out;
}

std::optional<std::size_t> KeyChoiceRow::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui13();
    const float height = face.size + 2 * kPaddingV;
    std::optional<std::size_t> clicked;
    ImGui::PushID(id);
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    float x = start.x;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string& text = titles[i];
        const bool isChosen = chosen == i;
        const ImVec2 label = face.measure(text);
        ImGui::SetCursorScreenPos({x, start.y + (height - (label.y + 2 * kPaddingV)) / 2});
        ImGui::PushID(static_cast<int>(i));
        const KeyStyle style{.sunk = isChosen, .padding = {kPaddingV, kPaddingH, kPaddingV, kPaddingH}};
        const bool pressed = style.button("key", label, [&](ImVec2 topLeft) {
            Painter::window().text(face, topLeft, text,
                                   isChosen ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
        });
        ImGui::PopID();
        // A press on the chosen key is dropped without a tick, and `!clicked` keeps the result to
        // the first key pressed, with one tick, in a frame.
        if (pressed && !isChosen && !clicked) {
            kit.haptics().perform(Haptics::Pattern::alignment);
            clicked = i;
        }
        x += label.x + 2 * kPaddingH + kSpacing;
    }
    ImGui::EndGroup();
    ImGui::PopID();
    return clicked;
}

}  // namespace tessaron
