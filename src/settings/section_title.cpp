/*
 * Measures and draws a pane heading: the text goes straight to the window's painter, then an empty
 * item of the same size moves the cursor past it.
 */
#include "settings/section_title.h"

#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

ImVec2 SectionTitle::size() const {
    const FontFace face = Font::ui17();
    return {face.measure(text).x, face.size + kPaddingBelow};
}

void SectionTitle::show() const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter::window().text(Font::ui17(), at, text, KitContext::current().theme().ink);
    ImGui::Dummy(size());
}

}  // namespace tessaron
