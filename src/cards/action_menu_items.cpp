#include "cards/action_menu_items.h"

#include <imgui.h>

#include "kit/colour.h"
#include "kit/kit_context.h"

namespace tessaron {

namespace {

using Entry = ActionMenuItems::Entry;

void showEntries(const std::vector<Entry>& entries, const Theme& theme) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        ImGui::PushID(static_cast<int>(i));
        switch (entry.kind) {
            case Entry::Kind::separator:
                ImGui::Separator();
                break;
            case Entry::Kind::submenu:
                if (ImGui::BeginMenu(entry.title.c_str())) {
                    showEntries(entry.entries, theme);
                    ImGui::EndMenu();
                }
                break;
            case Entry::Kind::item: {
                const bool live = entry.destructive && (theme.id == "graphite" || theme.id == "paper");
                if (live) ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.live));
                const bool chosen = ImGui::MenuItem(entry.title.c_str());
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
                submenu.entries.push_back({.kind = Entry::Kind::separator});
                submenu.entries.push_back({.title = "All", .run = action.run});
            }
            out.push_back(std::move(submenu));
        }
    }
    return out;
}

void ActionMenuItems::show() const { showEntries(entries(), KitContext::current().theme()); }

}  // namespace tessaron
