// The texture is looked up again on every frame, so a preview handed another card's id shows that card's
// picture on the very next frame, and a texture the renderer makes later shows as soon as it exists.
#include "cards/card_preview.h"

#include "app/app_model.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/window/window_host.h"

namespace tessaron {

unsigned CardPreview::texture() const {
    if (!model) return 0;
    const auto found = model->cardPreviews.find(id);
    return found == model->cardPreviews.end() ? 0 : found->second;
}

void CardPreview::show(ImVec2 size) const {
    const unsigned shown = texture();
    if (shown != 0) {
        showTexture(shown, size.x, size.y);
        return;
    }
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    Painter painter = Painter::window();
    painter.rect(at, {at.x + size.x, at.y + size.y}, RGB{0, 0, 0});
}

}  // namespace tessaron
