/*
 * Turns an action menu's sections into a list of entries and draws that list as rows of an open
 * ImGui popup. show() rebuilds the list through entries() on each call and hands it to
 * showEntries(), which calls itself for submenus and runs a chosen row's callback on the spot.
 * MenuPopupStyle sets the look through ImGui's style stacks; the separator's geometry reads the
 * item spacing pushed there, so the rows come out as intended only while such an object is alive.
 */
#include "cards/action_menu_items.h"

#include <imgui.h>

#include <algorithm>

#include "kit/colour.h"
#include "kit/kit_context.h"
#include "kit/shaped_text.h"

namespace tessaron {

namespace {

using Entry = ActionMenuItems::Entry;

void showEntries(const std::vector<Entry>& entries, const Theme& theme) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        // The index keeps rows with equal titles apart, since ImGui derives a widget's identity
        // from its label and the ID stack.
        ImGui::PushID(static_cast<int>(i));
        switch (entry.kind) {
            case Entry::Kind::separator: {
                // The rows' highlights meet halfway through the item spacing: the rule lies 4 points
                // below where the last row's ends, and the next row's starts 4 points below the rule.
                const float half = ImGui::GetStyle().ItemSpacing.y / 2;
                const ImVec2 at = ImGui::GetCursorScreenPos();
                const float y = at.y - half + ActionMenuItems::kRuleMargin + 0.5f;
                const float left = ImGui::GetWindowPos().x + ActionMenuItems::kPadX + 6;
                const float right =
                    ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - ActionMenuItems::kPadX - 6;
                ImGui::GetWindowDrawList()->AddLine({left, y}, {right, y},
                                                    toImColour(theme.ink.movedTowards(theme.bg, 0.84)));
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 0});
                // With a text line of 14 points the row spacing is 8 and half is 4: this is 2 × 4
                // + 1 − 8 = 1 point high, and the 8 points that follow bring the gap between
                // highlights to 9, the rule's own point with 4 on either side.
                ImGui::Dummy({1, std::max(0.0f, 2 * ActionMenuItems::kRuleMargin + 1 - 2 * half)});
                ImGui::PopStyleVar();
                ImGui::Dummy({1, 0});  // the row spacing again after it
                break;
            }
            case Entry::Kind::submenu:
                // EndMenu may be called only when BeginMenu returned true, that is, while the
                // submenu is open.
                if (ImGui::BeginMenu(widgetLabel(entry.title).c_str())) {
                    showEntries(entry.entries, theme);
                    ImGui::EndMenu();
                }
                break;
            case Entry::Kind::item: {
                const bool live = entry.destructive && (theme.id == "graphite" || theme.id == "paper");
                if (live) ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.live));
                const bool chosen = ImGui::MenuItem(widgetLabel(entry.title).c_str());
                // Popped before the callback runs, so nothing it does inherits the colour.
                if (live) ImGui::PopStyleColor();
                if (chosen && entry.run) entry.run();
                break;
            }
        }
        ImGui::PopID();
    }
}

}  // namespace

std::vector<Entry> ActionMenuItems::entries() const {
    std::vector<Entry> out;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) out.push_back({.kind = Entry::Kind::separator});
        for (const CardAction& action : sections[s].items) {
            if (action.choices.empty()) {
                if (action.run)
                    out.push_back(
                        {.title = action.title, .destructive = action.destructive, .run = action.run});
                continue;
            }
            Entry submenu{.kind = Entry::Kind::submenu, .title = action.title};
            for (const ActionChoice& choice : action.choices)
                submenu.entries.push_back({.title = choice.title, .run = choice.run});
            if (action.run) {
                // Choices A and B on an action with its own run give A, B, a separator and All.
                submenu.entries.push_back({.kind = Entry::Kind::separator});
                submenu.entries.push_back({.title = "All", .run = action.run});
            }
            out.push_back(std::move(submenu));
        }
    }
    return out;
}

// The entries hold copies of the titles and callbacks, so a callback that changes sections does
// not disturb the loop drawing them.
void ActionMenuItems::show() const { showEntries(entries(), KitContext::current().theme()); }

MenuPopupStyle::MenuPopupStyle() {
    const Theme& theme = KitContext::current().theme();
    const RGBA edge = theme.keyShadow();
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {ActionMenuItems::kPadX, ActionMenuItems::kPadY});
    // A row advances by text height plus spacing: 14 + 8 = 22. Text taller than kRow gets no
    // spacing.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing,
                        {8, std::max(0.0f, ActionMenuItems::kRow - ImGui::GetTextLineHeight())});
    ImGui::PushStyleColor(ImGuiCol_PopupBg, toImColour(theme.bg, 1));
    ImGui::PushStyleColor(ImGuiCol_Border, toImColour(edge.rgb, edge.opacity * 0.6));
    ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.ink, 1));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, toImColour(theme.ink, 0.08));
    ImGui::PushStyleColor(ImGuiCol_HeaderActive, toImColour(theme.ink, 0.12));
    ImGui::PushStyleColor(ImGuiCol_Header, toImColour(theme.ink, 0.08));
}

MenuPopupStyle::~MenuPopupStyle() {
    // Both counts must match the constructor's pushes, or ImGui's style stacks are left
    // unbalanced.
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(5);
}

}  // namespace tessaron
