// [SECTION] The browser's state: filters, pick, counts and texts
// [SECTION] The sheet: backdrop, panel and the opening
// [SECTION] The header: title, tabs, search field, kind menu, close key
// [SECTION] The grid
//
// The tiles and the apply pane are templates_view_pane.cpp. Nothing is cached between frames: the list,
// the pick and the counts follow the model's templates as they change (a deleted template, a reload).
#include "onboarding/templates_view.h"

#include <glib.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/app_model.h"
#include "cards/actions_list.h"
#include "kit/colour.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/view_keys.h"
#include "kit/with_spring.h"
#include "model/effect_kind.h"
#include "onboarding/template_tabs.h"
#include "platform/dbus/show_in_folder.h"
#include "settings/settings_view.h"

namespace tessaron {

namespace {

constexpr double kTemplatesViewTooltipDelay = 0.5;  // seconds of hovering before a help text shows
constexpr float kHeaderLead = 28;                   // points inside the header's left edge
constexpr float kHeaderTrail = 16;                  // and its right edge
constexpr float kHeaderSpacing = 18;                // points between the header's parts
constexpr float kSearchWidth = 220;
constexpr float kFieldHeight = 30;         // the search field's and the kind menu's
constexpr float kFieldInset = 10;          // points left and right inside them
constexpr float kTemplatesViewGlyph = 10;  // points: the drawn magnifier's and chevron's squares
constexpr float kKindListWidth = 240;
constexpr const char* kTitle = "Templates";
constexpr const char* kSubtitle = "A whole look to start from, moving to your song.";
constexpr const char* kKindHelp = "Show one kind of look";

// `text` in composed form (NFC); as it is when it is not UTF-8.
std::string composed(std::string_view text) {
    if (text.empty()) return {};
    gchar* out = g_utf8_normalize(text.data(), static_cast<gssize>(text.size()), G_NORMALIZE_NFC);
    if (!out) return std::string(text);
    std::string result(out);
    g_free(out);
    return result;
}

// Both sides of a search compared alike: composed, lower-cased, composed again (lower-casing may
// leave a combining mark behind its letter).
std::string folded(std::string_view text) { return composed(searchFolded(composed(text))); }

bool inside(ImVec2 p, const TemplatesView::Box& box) {
    return p.x >= box.min.x && p.y >= box.min.y && p.x < box.max.x && p.y < box.max.y;
}

}  // namespace

TemplatesView::TemplatesView(AppModel& model) : m_model(model) {
    reveal = [](const std::vector<std::string>& paths) { tessaron::showInFolder(paths); };
}

std::optional<TemplatesView::Source> TemplatesView::sourceOf(int raw) {
    switch (raw) {
        case 0:
            return Source::all;
        case 1:
            return Source::tessaron;
        case 2:
            return Source::yours;
        default:
            return std::nullopt;
    }
}

ImVec2 TemplatesView::panelSize(ImVec2 window) {
    return {std::clamp(window.x - kMargin, 0.0f, kMaxPanel.x),
            std::clamp(window.y - kMargin, 0.0f, kMaxPanel.y)};
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The browser's state: filters, pick, counts and texts

std::string TemplatesView::searchText(std::string_view query) { return folded(trimmedBlanks(query)); }

bool TemplatesView::matches(const Template& t, std::string_view search) const {
    switch (m_state.source) {
        case Source::all:
            break;
        case Source::tessaron:
            if (t.mine) return false;
            break;
        case Source::yours:
            if (!t.mine) return false;
            break;
    }
    if (m_state.kind && t.kind != *m_state.kind) return false;
    if (search.empty()) return true;
    const auto has = [search](std::string_view text) {
        return folded(text).find(search) != std::string::npos;
    };
    if (has(t.name) || has(t.kind)) return true;
    for (const EffectLayer& card : t.stack.allCards())
        if (has(title(card.kind))) return true;
    return false;
}

std::vector<Template> TemplatesView::filtered() const {
    const std::string search = searchText(m_state.query);
    std::vector<Template> out;
    for (const Template& t : m_model.templates.get())
        if (matches(t, search)) out.push_back(t);
    return out;
}

std::optional<Template> TemplatesView::picked() const {
    if (m_state.chosen) {
        for (const Template& t : m_model.templates.get())
            if (t.id == *m_state.chosen) return t;
    }
    std::vector<Template> shown = filtered();
    if (shown.empty()) return std::nullopt;
    return std::move(shown.front());
}

std::vector<std::string> TemplatesView::tabItems() const {
    const std::vector<Template>& all = m_model.templates.get();
    const auto mine = std::count_if(all.begin(), all.end(), [](const Template& t) { return t.mine; });
    const auto count = static_cast<std::ptrdiff_t>(all.size());
    return {"All  " + std::to_string(count), "Tessaron  " + std::to_string(count - mine),
            "Yours  " + std::to_string(mine)};
}

ActionSection TemplatesView::kindSection() {
    const std::vector<Template>& all = m_model.templates.get();
    ActionSection section{.title = "Show"};
    section.items.push_back(CardAction{.title = "All kinds",
                                       .detail = "Every template, " + std::to_string(all.size()) + " in all.",
                                       .icon = "Kind",
                                       .checked = !m_state.kind,
                                       .run = [this] { m_state.kind.reset(); }});
    for (const std::string_view kind : kinds) {
        const auto n =
            std::count_if(all.begin(), all.end(), [kind](const Template& t) { return t.kind == kind; });
        section.items.push_back(
            CardAction{.title = std::string(kind),
                       .detail = std::to_string(n) + " template" + (n == 1 ? "" : "s") + ".",
                       .icon = "Kind",
                       .checked = m_state.kind == kind,
                       .run = [this, kind] { m_state.kind = std::string(kind); }});
    }
    return section;
}

std::string TemplatesView::emptyText() const {
    return m_state.source == Source::yours && m_state.query.empty() ? kNoneOfYours : kNoMatch;
}

void TemplatesView::close() {
    Animation::withSpring(Animation::uiSpring, [this] {
        if (m_model.templatesOpen.get()) m_model.templatesOpen.set(false);
    });
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The sheet: backdrop, panel and the opening

void TemplatesView::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Each opening starts afresh: the view was not drawn in the frame before, or the model opened the
    // browser again while it was still fading out. The template the model asks to show is taken then.
    const bool open = m_model.templatesOpen.get();
    const bool opening = (open && !m_wasOpen) || kit.frame() > m_lastFrame + 1;
    m_wasOpen = open;
    m_lastFrame = kit.frame();
    if (opening) {
        m_state = {};
        if (ImGuiID active = ImGui::GetActiveID(); active != 0 && active == ImGui::GetID("##template search"))
            ImGui::ClearActiveID();
        if (const std::optional<std::string> focus = m_model.templateFocus.get()) {
            m_state.source = Source::yours;
            m_state.chosen = *focus;
            m_model.templateFocus.set(std::nullopt);
        }
    }

    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    m_drawn = {};
    const ImVec2 size = panelSize({max.x - min.x, max.y - min.y});
    const ImVec2 pmin{std::round((min.x + max.x - size.x) / 2), std::round((min.y + max.y - size.y) / 2)};
    const Box panel{pmin, {pmin.x + size.x, pmin.y + size.y}};
    m_drawn.panel = panel;

    // The backdrop; a click on it, outside the panel, closes the browser. A press that closed an open
    // dropdown (its filter sees the press first) closes only the dropdown.
    Painter painter = Painter::window();
    painter.rect(min, max, RGB{0, 0, 0}, theme.isLight ? 0.22 : 0.45);
    bool& dropdownWasOpen = kit.state<bool>(ImGui::GetID("dropdown was open"));
    const bool dropdownOpen = Dropdown::shared().isOpen();
    const bool backdropClicked = open && ImGui::IsMouseClicked(0) &&
                                 !inside(ImGui::GetIO().MousePos, panel) && ImGui::IsWindowHovered() &&
                                 !ImGui::IsAnyItemHovered() && !dropdownOpen && !dropdownWasOpen;
    dropdownWasOpen = dropdownOpen;
    if (size.x > 0 && size.y > 0) {
        drawPanel(panel);
        // Return presses "Use Template" while the pane shows, unless a dropdown or an alert over the pane
        // has the keyboard; a tap between two frames reaches ImGui too (the window host hands its release
        // over a frame down).
        const bool returned = viewReturnPressed();
        if (open && returned && !dropdownOpen && m_model.templatesOpen.get()) {
            if (const std::optional<Template> pick = picked()) use(*pick);
        }
    }
    ImGui::PopStyleVar();
    if (backdropClicked) close();
}

void TemplatesView::drawPanel(const Box& panel) {
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    // The shadow (black 0.3, radius 40, 18 down) in stacked translucent layers, then the ground.
    for (int i = 8; i >= 1; --i) {
        const float grow = 40.0f * static_cast<float>(i) / 8;
        painter.rect({panel.min.x - grow / 2, panel.min.y + 18 - grow / 2},
                     {panel.max.x + grow / 2, panel.max.y + 18 + grow / 2}, RGB{0, 0, 0}, 0.3 / 8,
                     kCorner + grow / 2);
    }
    painter.rect(panel.min, panel.max, theme.bg, 1, kCorner);
    ImGui::PushClipRect(panel.min, panel.max, true);

    const std::vector<Template> shown = filtered();
    const std::optional<Template> pick = picked();
    const float paneHeightNow = pick ? paneHeight(*pick, panel.width()) : 0;

    const Box header{panel.min, {panel.max.x, panel.min.y + kHeader}};
    drawHeader(header);
    ImGui::SetCursorScreenPos({panel.min.x, header.max.y});
    Rule{}.show(panel.width());
    const float gridBottom = pick ? std::max(panel.max.y - paneHeightNow - 1, header.max.y + 1) : panel.max.y;
    drawGrid({{panel.min.x, header.max.y + 1}, {panel.max.x, gridBottom}}, shown, pick);
    if (pick) {
        ImGui::SetCursorScreenPos({panel.min.x, gridBottom});
        Rule{}.show(panel.width());
        drawPane(*pick, {{panel.min.x, gridBottom + 1}, panel.max});
    }
    ImGui::PopClipRect();
    const RGBA edge = theme.keyShadow();
    painter.outline(panel.min, panel.max, edge.rgb, 0.5f, edge.opacity * 0.5, kCorner);
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The header: title, tabs, search field, kind menu, close key

void TemplatesView::drawHeader(const Box& header) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const FontFace body = Font::ui13(), small = Font::ui10_5(), display = Font::glyphic17();
    Painter painter = Painter::window();
    const float midY = (header.min.y + header.max.y) / 2;
    float right = header.max.x - kHeaderTrail;

    // The close key, at the right end.
    const ImVec2 closeMin{right - kClose, midY - kClose / 2};
    m_drawn.close = {closeMin, {closeMin.x + kClose, closeMin.y + kClose}};
    ImGui::SetCursorScreenPos(closeMin);
    const bool closing = QuietButtonStyle{}.button("close", {kClose, kClose}, [&](ImVec2 topLeft) {
        Painter label = Painter::window();
        SettingsView::closeLabel(label, topLeft, quiet);
    });
    if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kTemplatesViewTooltipDelay)
        ImGui::SetTooltip("%s", kCloseHelp);
    right = closeMin.x - kHeaderSpacing;

    // The kind menu: its kind and a chevron on a raised face.
    const std::string kindText = m_state.kind.value_or("All kinds");
    const ImVec2 kindSize = body.measure(kindText);
    const ImVec2 kindLabel{kFieldInset + kindSize.x + 8 + kTemplatesViewGlyph + kFieldInset, kFieldHeight};
    const ImVec2 kindMin{right - kindLabel.x, midY - kFieldHeight / 2};
    m_drawn.kindMenu = {kindMin, {kindMin.x + kindLabel.x, kindMin.y + kindLabel.y}};
    ImGui::SetCursorScreenPos(kindMin);
    DropdownButton{
        .trailing = true,
        .help = kKindHelp,
        .labelSize = kindLabel,
        .label =
            [&](ImVec2 at, bool) {
                Face::raisedStyle(false, theme.keyColour(), 20, theme)
                    .fill(ImGui::GetWindowDrawList(), {at, {at.x + kindLabel.x, at.y + kindLabel.y}, 7});
                Painter label = Painter::window();
                const float textX = at.x + kFieldInset;
                label.text(body, {textX, at.y + (kFieldHeight - kindSize.y) / 2}, kindText, theme.ink);
                // The chevron, 3 points above the middle.
                const float cx = textX + kindSize.x + 8 + kTemplatesViewGlyph / 2,
                            cy = at.y + kFieldHeight / 2 - 3 + 2;
                label.line({cx - 4, cy - 2}, {cx, cy + 2}, quiet, 1.2f);
                label.line({cx, cy + 2}, {cx + 4, cy - 2}, quiet, 1.2f);
            },
        .content =
            [this, list = std::make_shared<std::optional<ActionsList>>()](const Dropdown::CloseAction& done) {
                if (!*list)
                    *list = ActionsList{.sections = {kindSection()},
                                        .searchable = false,
                                        .width = kKindListWidth,
                                        .done = done};
                (*list)->show("kinds");
            }}
        .show("##kind");
    right = kindMin.x - kHeaderSpacing;

    // The search field: a magnifier and the text on a tinted well.
    const ImVec2 searchMin{right - kSearchWidth, midY - kFieldHeight / 2};
    const Box well{searchMin, {searchMin.x + kSearchWidth, searchMin.y + kFieldHeight}};
    m_drawn.search = well;
    painter.rect(well.min, well.max, theme.keyEdge(), theme.isLight ? 0.55 : 0.8, 7);
    const RGBA edge = theme.keyShadow();
    painter.outline(well.min, well.max, edge.rgb, 0.5f, edge.opacity * 0.5, 7);
    const ImVec2 lens{well.min.x + kFieldInset + 4, midY - 1};
    painter.outline({lens.x - 4, lens.y - 4}, {lens.x + 4, lens.y + 4}, faint, 1.2f, 1, 4);
    painter.line({lens.x + 3, lens.y + 3}, {lens.x + 6, lens.y + 6}, faint, 1.2f);
    const float fieldX = well.min.x + kFieldInset + kTemplatesViewGlyph + 7;
    ImGui::SetCursorScreenPos({fieldX, midY - body.size / 2});
    ImGui::SetNextItemWidth(std::max(well.max.x - kFieldInset - fieldX, 1.0f));
    if (body.font) ImGui::PushFont(body.font);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.ink));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, toImColour(faint));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, toImColour(theme.ink, 0.25));
    // The text is only ever compared, never used as a format.
    atlasMeets(m_state.query);
    ImGui::InputTextWithHint("##template search", "Search templates", &m_state.query);
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(2);
    if (body.font) ImGui::PopFont();
    right = well.min.x - kHeaderSpacing;

    // The source tabs.
    TemplateTabs tabs{
        .items = tabItems(), .chosen = static_cast<int>(m_state.source), .onSelect = [this](int index) {
            Animation::withSpring(Animation::uiSpring,
                                  [&] { m_state.source = sourceOf(index).value_or(Source::all); });
        }};
    const ImVec2 tabsSize = tabs.size();
    const ImVec2 tabsMin{right - tabsSize.x, midY - tabsSize.y / 2};
    m_drawn.tabs = {tabsMin, {tabsMin.x + tabsSize.x, tabsMin.y + tabsSize.y}};
    ImGui::SetCursorScreenPos(tabsMin);
    tabs.show("sources");

    // The title block at the left, as far as the tabs leave room.
    const float left = header.min.x + kHeaderLead;
    const ImVec2 titleSize = display.measure(kTitle);
    const ImVec2 subSize = small.measure(kSubtitle);
    const float blockTop = midY - (titleSize.y + 2 + subSize.y) / 2;
    ImGui::PushClipRect({left, header.min.y}, {std::max(left, tabsMin.x - kHeaderSpacing - 12), header.max.y},
                        true);
    painter.text(display, {left, blockTop}, kTitle, theme.ink);
    painter.text(small, {left, blockTop + titleSize.y + 2}, kSubtitle, quiet);
    ImGui::PopClipRect();

    if (closing) close();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The grid

void TemplatesView::drawGrid(const Box& area, const std::vector<Template>& shown,
                             const std::optional<Template>& pick) {
    constexpr float kPadX = 26, kPadY = 22, kColumnGap = 22, kRowGap = 20, kEmptyAbove = 40;
    if (area.height() <= 0) return;
    ImGui::SetCursorScreenPos(area.min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##grid", {area.width(), area.height()}, false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float column = std::max((width - 2 * kPadX - 2 * kColumnGap) / 3, 10.0f);
    const FontFace body = Font::ui13(), small = Font::ui10_5();
    const float tileHeight = 116 + 9 + body.measure("Ag").y + 9 + small.measure("Ag").y;
    float bottom = origin.y + kPadY;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const float x = origin.x + kPadX + static_cast<float>(i % 3) * (column + kColumnGap);
        const float y = origin.y + kPadY + static_cast<float>(i / 3) * (tileHeight + kRowGap);
        const Box tile{{x, y}, {x + column, y + tileHeight}};
        const bool isChosen = pick && pick->id == shown[i].id;
        m_drawn.tiles.push_back({shown[i].id, tile});
        if (isChosen) m_drawn.ringed = shown[i].id;
        // Tiles out of sight are laid out but not drawn.
        if (ImGui::IsRectVisible(tile.min, tile.max)) {
            ImGui::PushID(shown[i].id.c_str());
            drawTile(shown[i], tile, isChosen);
            ImGui::PopID();
        }
        bottom = tile.max.y;
    }
    if (shown.empty()) {
        const Theme& theme = KitContext::current().theme();
        const std::string text = emptyText();
        const ImVec2 size = body.measure(text);
        const float y = origin.y + kPadY + kEmptyAbove;
        Painter::window().text(body, {origin.x + (width - size.x) / 2, y}, text,
                               theme.ink.movedTowards(theme.bg, 0.38));
        m_drawn.empty = text;
        bottom = y + size.y;
    }
    ImGui::SetCursorScreenPos({origin.x, bottom});
    ImGui::Dummy({1, kPadY});
    ImGui::EndChild();
}

}  // namespace tessaron
