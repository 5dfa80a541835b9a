// The glyph goes in the menu's icon column, which every item of the menu shares, so the titles of the
// menu stay aligned. The column is reserved with spaces as wide as the glyph and the picture is laid over
// them.
#include "window/effect_menu_label.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/dot_glyph_views.h"
#include "kit/shaped_text.h"

namespace tessaron {

namespace {

constexpr float kGlyphPoints = 16;

}  // namespace

bool EffectMenuLabel::item(const char* title, bool enabled) const {
    const MenuImage* image = EffectGlyph::menuImage(kind);
    const std::string label = widgetLabel(title);
    if (!image) return ImGui::MenuItem(label.c_str(), nullptr, false, enabled);
    const float space = std::max(1.0f, ImGui::CalcTextSize(" ").x);
    const std::string reserve(static_cast<std::size_t>(std::ceil(kGlyphPoints / space)), ' ');
    // The icon column starts at the cursor; the item's own rectangle reaches a little further left.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float iconAt = static_cast<float>(ImGui::GetCurrentWindow()->DC.MenuColumns.OffsetIcon);
    const bool chosen = ImGui::MenuItemEx(label.c_str(), reserve.c_str(), nullptr, false, enabled);
    const float middle = (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2;
    const ImVec2 topLeft(std::floor(at.x + iconAt), std::floor(middle - kGlyphPoints / 2));
    image->draw(*ImGui::GetWindowDrawList(), topLeft, kGlyphPoints,
                ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
    return chosen;
}

}  // namespace tessaron
