#include "chrome/theme_select.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>

#include "app/app_model.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr KeyStyle kStyle{.sunk = false, .padding = {.top = 4, .leading = 10, .bottom = 4, .trailing = 8}};
constexpr float kLabelHeight = 20;
constexpr float kDot = 7;
constexpr float kSpacing = 7;
constexpr float kMenuGap = 4;  // points between the key's bottom edge and the menu
constexpr double kTooltipDelay = 0.5;
constexpr const char* kChevron = "\u203a";

// Where the key was drawn and in which frame, and where its menu opens: kit state under the key's id.
struct Anchor {
    std::uint64_t frame = 0;
    ImVec2 bottomLeft;
    ImVec2 menuAt;
};
ImGuiID anchorId(const char* id) { return ImHashStr(id, 0, ImHashStr("ThemeSelect.anchor")); }
struct MenuRecord {
    std::uint64_t frame = 0;
    ThemeSelect::MenuShown shown;
};
const ImGuiID kMenuRecord = ImHashStr("ThemeSelect.menu");

// Turns the vertices added to `list` since `from` a quarter turn clockwise about their centre.
void quarterTurn(ImDrawList* list, int from) {
    ImVec2 lo{FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX};
    for (int i = from; i < list->VtxBuffer.Size; ++i) {
        const ImVec2 p = list->VtxBuffer[i].pos;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const ImVec2 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    for (int i = from; i < list->VtxBuffer.Size; ++i) {
        ImVec2& p = list->VtxBuffer[i].pos;
        const ImVec2 d{p.x - c.x, p.y - c.y};
        p = {c.x - d.y, c.y + d.x};
    }
}

}  // namespace

void drawSwatch(ImDrawList* list, ImVec2 topLeft, const std::vector<RGB>& colours) {
    if (colours.empty()) return;
    const float r = ThemeSelect::kSwatch / 2 - 1;
    const ImVec2 centre{topLeft.x + ThemeSelect::kSwatch / 2, topLeft.y + ThemeSelect::kSwatch / 2};
    list->AddCircleFilled(centre, r, toImColour(colours[0], 1), 24);
    if (colours.size() > 1) {
        list->PushClipRect({centre.x, topLeft.y},
                           {topLeft.x + ThemeSelect::kSwatch, topLeft.y + ThemeSelect::kSwatch}, true);
        list->AddCircleFilled(centre, r, toImColour(colours[1], 1), 24);
        list->PopClipRect();
    }
}

std::vector<ThemeSelect::Entry> ThemeSelect::entries(AppModel& model) {
    const bool follows = model.followsSystem.get();
    std::vector<Entry> list;
    list.push_back({"Auto",
                    "Paper, or Graphite in Dark Mode",
                    follows,
                    {Theme::paper().live, Theme::graphite().live},
                    [&model] { model.setFollowsSystem(true); }});
    const std::string inUse = model.themeInUse();
    for (const Theme* theme : Theme::all()) {
        const std::string id = theme->id;
        list.push_back({theme->name, std::nullopt, !follows && inUse == id, {theme->live}, [&model, id] {
                            model.choosePalette(id);
                        }});
    }
    return list;
}

std::string ThemeSelect::keyTitle(const AppModel& model) {
    return model.followsSystem.get() ? "Auto" : Theme::named(model.themeInUse()).name;
}

std::string ThemeSelect::help(const AppModel& model) {
    if (model.followsSystem.get())
        return "Palette: Auto, Paper when the system is light and Graphite when it's dark";
    return "Palette: " + Theme::named(model.themeInUse()).name;
}

float ThemeSelect::height() { return kLabelHeight + kStyle.padding.top + kStyle.padding.bottom; }

bool ThemeSelect::openMenu(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = anchorId(id);
    if (!kit.onScreen(key)) return false;
    Anchor& anchor = kit.state<Anchor>(key);
    if (anchor.frame != kit.frame()) return false;
    anchor.menuAt = {anchor.bottomLeft.x, anchor.bottomLeft.y + kMenuGap};
    ImGui::PushID(id);
    ImGui::OpenPopup("##menu");
    ImGui::PopID();
    return true;
}

std::optional<ThemeSelect::MenuShown> ThemeSelect::menuShown() {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(kMenuRecord)) return std::nullopt;
    const MenuRecord& r = kit.state<MenuRecord>(kMenuRecord);
    if (r.frame != kit.frame()) return std::nullopt;
    return r.shown;
}

void ThemeSelect::show(AppModel& model, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui15();
    const std::string title = keyTitle(model);
    const ImVec2 text = face.measure(title);
    const ImVec2 chevron = face.measure(kChevron);
    const ImVec2 label{kDot + kSpacing + text.x + kSpacing + chevron.y, kLabelHeight};
    ImGui::PushID(id);
    Painter painter = Painter::window();
    const bool pressed = kStyle.button("##key", label, [&](ImVec2 at) {
        painter.circle({at.x + kDot / 2, at.y + kLabelHeight / 2}, kDot / 2, theme.live);
        painter.text(face, {at.x + kDot + kSpacing, at.y + (kLabelHeight - text.y) / 2}, title, theme.ink);
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int from = list->VtxBuffer.Size;
        painter.text(face,
                     {at.x + kDot + kSpacing + text.x + kSpacing + (chevron.y - chevron.x) / 2,
                      at.y + (kLabelHeight - chevron.y) / 2},
                     kChevron, theme.ink.movedTowards(theme.bg, 0.38));
        quarterTurn(list, from);
    });
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kTooltipDelay)
        ImGui::SetTooltip("%s", help(model).c_str());
    const ImVec2 keyMin = ImGui::GetItemRectMin(), keyMax = ImGui::GetItemRectMax();
    ImGui::PopID();
    Anchor& anchor = kit.state<Anchor>(anchorId(id));
    anchor.frame = kit.frame();
    anchor.bottomLeft = {keyMin.x, keyMax.y};
    if (pressed) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        openMenu(id);
    }

    // The menu.
    ImGui::PushID(id);
    ImGui::SetNextWindowPos(kit.state<Anchor>(anchorId(id)).menuAt);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, toImColour(theme.chip, 1));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, toImColour(theme.chip.movedTowards(theme.ink, 0.14), 1));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {6, 6});
    if (ImGui::BeginPopup("##menu")) {
        const FontFace titleFace = Font::ui13();
        const FontFace detailFace = Font::ui10_5();
        const RGB detailColour = theme.ink.movedTowards(theme.bg, 0.38);
        MenuShown shown;
        shown.topLeft = ImGui::GetWindowPos();
        std::function<void()> chosen;
        const std::vector<Entry> list = entries(model);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Entry& entry = list[i];
            if (i == 1) ImGui::Separator();
            const ImVec2 titleSize = titleFace.measure(entry.title);
            const float rowHeight =
                std::max(titleSize.y + (entry.detail ? detailFace.measure(*entry.detail).y : 0), 18.0f) + 4;
            float rowWidth = 14 + kSwatch + 6 + titleSize.x;
            if (entry.detail)
                rowWidth = std::max(rowWidth, 14 + kSwatch + 6 + detailFace.measure(*entry.detail).x);
            ImGui::PushID(static_cast<int>(i));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##entry", false, 0, {rowWidth + 8, rowHeight})) chosen = entry.run;
            ImGui::PopID();
            Painter row = Painter::window();
            const float middle = at.y + rowHeight / 2;
            if (entry.checked) {
                row.polyline({{at.x + 2, middle}, {at.x + 5, middle + 3}, {at.x + 10, middle - 4}}, theme.ink,
                             1.6f);
            }
            const ImVec2 swatch{at.x + 14, middle - kSwatch / 2};
            drawSwatch(ImGui::GetWindowDrawList(), swatch, entry.swatch);
            const float textLeft = swatch.x + kSwatch + 6;
            const float textTop = middle - (rowHeight - 4) / 2;
            row.text(titleFace, {textLeft, textTop}, entry.title, theme.ink);
            if (entry.detail)
                row.text(detailFace, {textLeft, textTop + titleSize.y}, *entry.detail, detailColour);
            shown.titles.push_back(entry.title);
            shown.checked.push_back(entry.checked);
            shown.rowCentres.push_back({at.x + rowWidth / 2, middle});
            shown.swatchMins.push_back(swatch);
        }
        ImGui::EndPopup();
        kit.state<MenuRecord>(kMenuRecord) = {kit.frame(), shown};
        if (chosen) chosen();
    }
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(2);
    ImGui::PopID();
}

}  // namespace tessaron
