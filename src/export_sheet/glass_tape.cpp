/*
 * Draws the dot tape inside a glass frame, over given corners or as an item at the cursor.
 */
#include "export_sheet/glass_tape.h"

#include "export_sheet/dot_tape.h"
#include "kit/glass.h"
#include "kit/kit_context.h"
#include "kit/painter.h"

namespace tessaron {

void GlassTape::draw(ImVec2 min, ImVec2 max) const {
    GlassScreen{.corner = kCorner, .sheen = kSheen, .inset = kInset}.draw(
        min, max, [this](ImVec2 a, ImVec2 b) {
            Painter painter = Painter::window();
            // The tape fills the corners the glass passes in, not the outer `min` and `max`.
            DotTape{.progress = progress, .step = step, .running = running}.draw(
                painter, a, b, KitContext::current().theme());
        });
}

void GlassTape::show(ImVec2 size) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    draw(at, {at.x + size.x, at.y + size.y});
    ImGui::Dummy(size);
}

}  // namespace tessaron
