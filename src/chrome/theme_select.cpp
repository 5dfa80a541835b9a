/*
 * Draws a key with a dot in the theme's live colour, the palette's title and a chevron, and opens
 * a menu of palettes when it is pressed. The key's title and tooltip are read from the model on
 * each draw, so they follow a choice without being told. A press pops up the list built by
 * `entries` at an anchor the kit keeps between frames. The chosen entry then acts on the model
 * alone, either following the system or fixing one palette.
 */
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

constexpr KeyStyle kThemeSelectStyle{.sunk = false,
                                     .padding = {.top = 4, .leading = 10, .bottom = 4, .trailing = 8}};
constexpr float kLabelHeight = 20;
constexpr float kThemeSelectDot = 7;
constexpr float kThemeSelectSpacing = 7;
constexpr double kThemeSelectTooltipDelay = 0.5;
// Points right as it stands; `quarterTurn` makes it point down.
constexpr const char* kThemeSelectChevron = "\u203a";

// Turns the vertices added to `list` since `from` a quarter turn clockwise about their centre.
void quarterTurn(ImDrawList* list, int from) {
    // Starting from inverted limits, the first vertex sets all four. With no new vertices both
    // loops are skipped and nothing moves.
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
        // With y growing downwards this is clockwise: a vertex 3 points right of the centre lands
        // 3 points below it.
        p = {c.x - d.y, c.y + d.x};
    }
}

}  // namespace

// One colour fills the whole disc, a second is painted over its right half, and further ones are
// ignored.
void drawSwatch(ImDrawList* list, ImVec2 topLeft, const std::vector<RGB>& colours) {
    if (colours.empty()) return;
    const float r = ThemeSelect::kSwatch / 2 - 1;
    const ImVec2 centre{topLeft.x + ThemeSelect::kSwatch / 2, topLeft.y + ThemeSelect::kSwatch / 2};
    list->AddCircleFilled(centre, r, toImColour(colours[0], 1), 24);
    if (colours.size() > 1) {
        // `true` intersects this with the clip already in force, so the half disc can't spill out
        // of the area being drawn.
        list->PushClipRect({centre.x, topLeft.y},
                           {topLeft.x + ThemeSelect::kSwatch, topLeft.y + ThemeSelect::kSwatch}, true);
        list->AddCircleFilled(centre, r, toImColour(colours[1], 1), 24);
        list->PopClipRect();
    }
}

std::vector<ActionItem> ThemeSelect::entries(AppModel& model) {
    const bool follows = model.followsSystem.get();
    const auto swatch = [](std::vector<RGB> colours) {
        // The colours are copied into the closure, because the menu draws the image after
        // `entries` has returned.
        return [colours](ImDrawList* list, ImVec2 at) { drawSwatch(list, at, colours); };
    };
    std::vector<ActionItem> list;
    list.push_back({.title = "Auto",
                    .detail = "Paper, or Graphite in Dark Mode",
                    .run = [&model] { model.setFollowsSystem(true); },
                    .checked = follows,
                    .image = swatch({Theme::paper().live, Theme::graphite().live})});
    const std::string inUse = model.themeInUse();
    for (const Theme* theme : Theme::all()) {
        const std::string id = theme->id;
        // While Auto is on no palette is ticked, even though one is in use, so the menu shows Auto
        // as the choice.
        list.push_back({.title = theme->name,
                        .run = [&model, id] { model.choosePalette(id); },
                        .checked = !follows && inUse == id,
                        .image = swatch({theme->live})});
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

float ThemeSelect::height() {
    // 20 + 4 + 4 = 28 points.
    return kLabelHeight + kThemeSelectStyle.padding.top + kThemeSelectStyle.padding.bottom;
}

bool ThemeSelect::openMenu(AppModel& model, const MenuAnchor& anchor) {
    std::vector<ActionItem> items = entries(model);
    // Sets Auto apart from the palettes. Position 1 relies on `entries` putting Auto first, which
    // also means the list is never empty here.
    items.insert(items.begin() + 1, ActionItem::divider());
    return popUpMenu(anchor, std::move(items));
}

void ThemeSelect::show(AppModel& model, const char* id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui15();
    const std::string title = keyTitle(model);
    const ImVec2 text = face.measure(title);
    const ImVec2 chevron = face.measure(kThemeSelectChevron);
    // The chevron is turned on its side, so its height is what it takes up in width.
    const ImVec2 label{kThemeSelectDot + kThemeSelectSpacing + text.x + kThemeSelectSpacing + chevron.y,
                       kLabelHeight};
    ImGui::PushID(id);
    Painter painter = Painter::window();
    const bool pressed = kThemeSelectStyle.button("##key", label, [&](ImVec2 at) {
        painter.circle({at.x + kThemeSelectDot / 2, at.y + kLabelHeight / 2}, kThemeSelectDot / 2,
                       theme.live);
        painter.text(face, {at.x + kThemeSelectDot + kThemeSelectSpacing, at.y + (kLabelHeight - text.y) / 2},
                     title, theme.ink);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // Marks where the chevron's vertices begin, so that the turn leaves the dot and the title
        // alone.
        const int from = list->VtxBuffer.Size;
        // The glyph is centred in a box as wide as it is tall, so it sits in the same box after
        // turning: 18 high and 6 wide, it starts 6 points in.
        painter.text(face,
                     {at.x + kThemeSelectDot + kThemeSelectSpacing + text.x + kThemeSelectSpacing +
                          (chevron.y - chevron.x) / 2,
                      at.y + (kLabelHeight - chevron.y) / 2},
                     kThemeSelectChevron, theme.ink.movedTowards(theme.bg, 0.38));
        quarterTurn(list, from);
    });
    // `IsItemHovered` speaks of the last item, so this has to follow the button before another
    // item is added.
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kThemeSelectTooltipDelay)
        ImGui::SetTooltip("%s", help(model).c_str());
    MenuAnchor& anchor = kit.state<MenuAnchor>(ImGui::GetID("##anchor"));
    MenuAnchorView{anchor}.show();
    ImGui::PopID();
    if (pressed) {
        kit.haptics().perform(Haptics::Pattern::alignment);
        openMenu(model, anchor);
    }
}

}  // namespace tessaron
