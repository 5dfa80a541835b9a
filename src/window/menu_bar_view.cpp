// The in-window menu bar and the About window.
#include "window/menu_bar_view.h"

#include <imgui_internal.h>

#include <cfloat>
#include <utility>

#include "app/version.h"
#include "kit/shaped_text.h"
#include "window/effect_menu_label.h"

namespace tessaron {

namespace {

// How near the top edge the pointer brings the floating bar out, in points.
constexpr float kTopEdge = 2;

// The level of ImGui's popup stack just above its topmost sheet (a modal popup), 0 with no sheet: the
// popups from there up are menus, pickers and the like.
int firstPopupAboveSheets() {
    const ImVector<ImGuiPopupData>& open = ImGui::GetCurrentContext()->OpenPopupStack;
    for (int level = open.Size; level > 0; --level) {
        const ImGuiWindow* window = open[level - 1].Window;
        if (window && (window->Flags & ImGuiWindowFlags_Modal)) return level;
    }
    return 0;
}

}  // namespace

bool MenuBarView::popupOpen() {
    if (!ImGui::GetCurrentContext()) return false;
    return firstPopupAboveSheets() < ImGui::GetCurrentContext()->OpenPopupStack.Size;
}

float MenuBarView::height() { return ImGui::GetFrameHeight(); }

float MenuBarView::draw(const std::vector<Menu>& menus, Placement placement) {
    drawnAt.clear();
    // Esc closes the menus, as it does a menu anywhere; the key itself went on to ImGui while one was
    // open (KeyMonitor), a tap between two frames too (the window host hands it over a frame down).
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (escape && popupOpen()) ImGui::ClosePopupToLevel(firstPopupAboveSheets(), true);
    if (m_about) drawAbout();
    if (placement == Placement::none) {
        m_floating = false;
        return 0;
    }
    if (placement == Placement::floating) {
        // Out at the top edge; it stays while the pointer is on it or one of its menus is open.
        const float y = ImGui::GetIO().MousePos.y;
        const bool menuOpen =
            ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
        const bool onEdge = ImGui::IsMousePosValid() && y >= 0 && y <= kTopEdge;
        const bool onBar = ImGui::IsMousePosValid() && y >= 0 && y < height();
        m_floating = onEdge || (m_floating && (onBar || menuOpen));
        if (!m_floating) return 0;
    } else {
        m_floating = false;
    }
    if (ImGui::BeginMainMenuBar()) {
        for (const Menu& menu : menus) {
            // An open menu's item data is its popup's, so the title's place comes from the cursor, which
            // steps along the bar past each title.
            const ImVec2 before = ImGui::GetCursorScreenPos();
            if (ImGui::BeginMenu(widgetLabel(menu.title).c_str())) {
                drawEntries(menu.entries);
                ImGui::EndMenu();
            }
            drawnAt[menu.title] = {before, ImVec2(ImGui::GetCursorScreenPos().x, before.y + height())};
        }
        ImGui::EndMainMenuBar();
    }
    return placement == Placement::atop ? height() : 0;
}

void drawMenuEntries(const std::vector<MenuEntry>& entries, std::function<void()>& chosen,
                     const std::function<void(const std::string& title, ImVec2 min, ImVec2 max)>& drawn) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::item: {
                const std::string keys = entry.shortcut ? entry.shortcut->text() : std::string();
                const bool picked =
                    entry.effect ? EffectMenuLabel{*entry.effect}.item(entry.title.c_str(), entry.enabled)
                                 : ImGui::MenuItem(widgetLabel(entry.title).c_str(),
                                                   keys.empty() ? nullptr : keys.c_str(),
                                                   entry.checked.value_or(false), entry.enabled);
                if (picked) chosen = entry.action;
                drawn(entry.title, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
                break;
            }
            case MenuEntry::Kind::divider:
                ImGui::Separator();
                break;
            case MenuEntry::Kind::section:
                ImGui::TextDisabled("%s", widgetLabel(entry.title).c_str());
                break;
            case MenuEntry::Kind::submenu: {
                // As in the bar: the submenu's row runs from the cursor down to where it leaves it.
                const ImVec2 before = ImGui::GetCursorScreenPos();
                const float width = ImGui::GetContentRegionAvail().x;
                if (ImGui::BeginMenu(widgetLabel(entry.title).c_str(), entry.enabled)) {
                    drawMenuEntries(entry.entries, chosen, drawn);
                    ImGui::EndMenu();
                }
                drawn(entry.title, before, ImVec2(before.x + width, before.y + ImGui::GetTextLineHeight()));
                break;
            }
        }
    }
}

void MenuBarView::drawEntries(const std::vector<MenuEntry>& entries) {
    drawMenuEntries(entries, m_chosen, [this](const std::string& title, ImVec2 min, ImVec2 max) {
        drawnAt[title] = {min, max};
    });
}

void MenuBarView::runChosen() {
    if (std::function<void()> action = std::exchange(m_chosen, {})) action();
}

void MenuBarView::drawAbout() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    // Wide enough for its title with the close button: the content alone is narrower.
    const float titleWidth = ImGui::CalcTextSize("About Tessaron").x + ImGui::GetFrameHeight() * 2;
    ImGui::SetNextWindowSizeConstraints(ImVec2(titleWidth + ImGui::GetStyle().WindowPadding.x * 2, 0),
                                        ImVec2(FLT_MAX, FLT_MAX));
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (ImGui::Begin("About Tessaron", &m_about, flags)) {
        ImGui::TextUnformatted("Tessaron");
        ImGui::Text("Version %s", kTessaronVersion);
        ImGui::Spacing();
        if (ImGui::Button("OK")) m_about = false;
    }
    ImGui::End();
}

}  // namespace tessaron
