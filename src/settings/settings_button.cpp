/*
 * Draws a text button by handing the title's size and the padding to the kit's key style, which
 * reports the click.
 */
#include "settings/settings_button.h"

#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

ImVec2 SettingsButton::size() const {
    const ImVec2 label = Font::ui13().measure(title);
    return {label.x + 2 * kPaddingH, label.y + 2 * kPaddingV};
}

bool SettingsButton::show(const char* id) const {
    const FontFace face = Font::ui13();
    const KeyStyle style{.sunk = false, .padding = {kPaddingV, kPaddingH, kPaddingV, kPaddingH}};
    // Takes the bare title size because the style holds the padding; size() adds the same
    // constants itself, so the two must change together.
    return style.button(id, face.measure(title), [&](ImVec2 topLeft) {
        Painter::window().text(face, topLeft, title, KitContext::current().theme().ink);
    });
}

}  // namespace tessaron
