/*
 * Draws one icon on a key face and runs its action on a press. Hovering is known only after the
 * key has been drawn, so it is kept in the kit's state for this ID and sets the icon playing one
 * frame later.
 */
#include "chrome/icon_key.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/dot_glyph_views.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {
constexpr KeyStyle kStyle{.sunk = false, .padding = {.top = 4, .leading = 6, .bottom = 4, .trailing = 6}};
constexpr double kIconKeyTooltipDelay = 0.5;  // seconds of hovering before the help shows
}  // namespace

ImVec2 IconKey::size() {
    // The height comes to 20 + 4 + 4 = 28 points.
    return {DotIconView::kSize + kStyle.padding.leading + kStyle.padding.trailing,
            kIconHeight + kStyle.padding.top + kStyle.padding.bottom};
}

void IconKey::show(const char* id) const {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    bool& hovering = kit.state<bool>(ImGui::GetID("##hovering"));
    Painter painter = Painter::window();
    const RGB ink = kit.theme().ink;
    const bool playing = hovering;
    const bool pressed = kStyle.button("##key", {DotIconView::kSize, kIconHeight}, [&](ImVec2 at) {
        const float top = at.y + (kIconHeight - DotIconView::kSize) / 2;
        DotIconView{.icon = icon, .colour = ink, .playing = playing, .once = 0}.draw(painter, {at.x, top},
                                                                                     ImGui::GetID("##icon"));
    });
    hovering = ImGui::IsItemHovered();
    // The flag lets a disabled key still show its help, while the plain hover test above is false
    // there and its icon stays still.
    if (!help.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kIconKeyTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
    ImGui::PopID();
    if (pressed) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        if (action) action();
    }
}

}  // namespace tessaron
