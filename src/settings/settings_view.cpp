// [SECTION] The window: backdrop, card, close key
// [SECTION] The sidebar: search field, headings and rows
// [SECTION] The pane area
//
// ImGui draws child windows over their parent, and gives the pointer to the last child begun: so the
// sidebar is drawn in the overlay's own window, the pane column is a child, and the close key a child of
// its own begun after the pane, which keeps it above whatever a pane draws.
#include "settings/settings_view.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "app/version.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "settings/display_settings.h"
#include "settings/general_settings.h"
#include "settings/listening_settings.h"
#include "settings/picture_settings.h"
#include "settings/shortcut_settings.h"
#include "settings/stage_settings.h"
#include "settings/update_settings.h"
#include "settings/video_settings.h"

namespace tessaron {

namespace {

constexpr double kSettingsViewTooltipDelay = 0.5;  // seconds of hovering before the close key's help shows
constexpr float kSearchHeight = 30;                // points: the search field's well
constexpr float kSearchInset = 10;                 // points left and right inside the well
constexpr float kSearchSpacing = 8;                // points between the magnifier and the text
constexpr float kSearchBelow = 14;                 // points under the well
constexpr float kSettingsViewStackSpacing = 2;     // points between the sidebar's children
constexpr float kHeadingAbove = 12;                // points over a heading, but the first group's
constexpr float kHeadingBelow = 4;
constexpr float kRowInsetX = 10;  // points left and right inside a row, and of headings and the empty text
constexpr float kRowInsetY = 6;   // points above and below a row's label
constexpr float kSettingsViewRowSpacing = 10;  // points between a row's icon and its title
constexpr float kRowCorner = 6;
constexpr const char* kNothing = "Nothing called that.";

ImVec2 operator+(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }

bool settingsViewInside(ImVec2 p, const SettingsView::Box& box) {
    return p.x >= box.min.x && p.y >= box.min.y && p.x < box.max.x && p.y < box.max.y;
}

// Fills a rectangle with only some corners rounded, as the painter would (its opacity times the style's
// alpha), and records it for tests.
void fillCorners(ImDrawList* list, ImVec2 min, ImVec2 max, const RGB& colour, float rounding,
                 ImDrawFlags corners) {
    list->AddRectFilled(min, max, toImColour(colour, ImGui::GetStyle().Alpha), rounding, corners);
    Painter record(nullptr);
    record.record(KitContext::current().recording());
    record.rect(min, max, colour);
}

// A pane still to come: a faint frame with its name.
void placeholder(const SettingsView::Box& box, std::string_view title) {
    if (box.width() <= 0 || box.height() <= 0) return;
    const Theme& theme = KitContext::current().theme();
    Painter painter = Painter::window();
    painter.outline(box.min, box.max, theme.ink.movedTowards(theme.bg, 0.84), 1, 1, 10);
    const FontFace face = Font::ui13();
    const ImVec2 size = face.measure(title);
    painter.text(face, {(box.min.x + box.max.x - size.x) / 2, (box.min.y + box.max.y - size.y) / 2}, title,
                 theme.ink.movedTowards(theme.bg, 0.66));
}

}  // namespace

SettingsView::SettingsView(AppModel& model, Updater& updater) : m_model(model), m_updater(updater) {}

ImVec2 SettingsView::cardSize(ImVec2 window) {
    return {std::clamp(window.x - kMarginX, 0.0f, kMaxCard.x),
            std::clamp(window.y - kMarginY, 0.0f, kMaxCard.y)};
}

void SettingsView::closeLabel(Painter& painter, ImVec2 topLeft, const RGB& colour) {
    // The sign of a 13-point "✕": 7 points across, in light strokes.
    constexpr float kHalf = 3.5f, kStroke = 1.1f;
    const ImVec2 c{topLeft.x + kClose / 2, topLeft.y + kClose / 2};
    painter.line({c.x - kHalf, c.y - kHalf}, {c.x + kHalf, c.y + kHalf}, colour, kStroke);
    painter.line({c.x - kHalf, c.y + kHalf}, {c.x + kHalf, c.y - kHalf}, colour, kStroke);
}

void SettingsView::close() {
    Animation::withSpring(Animation::uiSpring, [this] { m_model.closeSettings(); });
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The window: backdrop, card, close key

void SettingsView::show(ImVec2 min, ImVec2 max) {
    // Every piece places its parts itself, edge to edge.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    drawWindow(min, max);
    ImGui::PopStyleVar();
}

void SettingsView::drawWindow(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    // Each opening starts with an empty search: the view was not drawn in the frame before, or the model
    // opened the settings again while they were still going.
    const bool open = m_model.settingsOpen.get();
    const bool opening = (open && !m_wasOpen) || kit.frame() > m_lastFrame + 1;
    m_wasOpen = open;
    m_lastFrame = kit.frame();
    if (opening) {
        m_query.clear();
        if (ImGuiID active = ImGui::GetActiveID(); active != 0 && active == ImGui::GetID("##search"))
            ImGui::ClearActiveID();
    }

    m_drawn = {};
    const ImVec2 size = cardSize({max.x - min.x, max.y - min.y});
    const ImVec2 cmin{std::round((min.x + max.x - size.x) / 2), std::round((min.y + max.y - size.y) / 2)};
    const ImVec2 cmax = cmin + size;
    const Box card{cmin, cmax};
    m_drawn.card = card;

    ImDrawList* list = ImGui::GetWindowDrawList();
    Painter painter = Painter::window();
    // The backdrop; a click on it, outside the card, closes the settings. A press that closed an open
    // dropdown (its filter sees the press first) closes only the dropdown.
    painter.rect(min, max, RGB{0, 0, 0}, theme.isLight ? 0.22 : 0.45);
    bool& dropdownWasOpen = kit.state<bool>(ImGui::GetID("dropdown was open"));
    const bool dropdownOpen = Dropdown::shared().isOpen();
    const bool backdropClicked =
        ImGui::IsMouseClicked(0) && !settingsViewInside(ImGui::GetIO().MousePos, card) &&
        ImGui::IsWindowHovered() && !ImGui::IsAnyItemHovered() && !dropdownOpen && !dropdownWasOpen;
    dropdownWasOpen = dropdownOpen;
    if (backdropClicked) close();
    if (size.x <= 0 || size.y <= 0) return;

    // The card's shadow (black 0.3, radius 40, 18 down) in stacked translucent layers, then the card: the
    // pane's bg, the sidebar's chip at its left, and the rule between.
    for (int i = 8; i >= 1; --i) {
        const float grow = 40.0f * static_cast<float>(i) / 8;
        painter.rect({cmin.x - grow / 2, cmin.y + 18 - grow / 2}, {cmax.x + grow / 2, cmax.y + 18 + grow / 2},
                     RGB{0, 0, 0}, 0.3 / 8, kCorner + grow / 2);
    }
    painter.rect(cmin, cmax, theme.bg, 1, kCorner);
    const float sidebarWidth = std::min(kSidebarWidth, size.x);
    const Box sidebar{cmin, {cmin.x + sidebarWidth, cmax.y}};
    fillCorners(list, sidebar.min, sidebar.max, theme.chip, kCorner, ImDrawFlags_RoundCornersLeft);
    ImGui::PushClipRect(cmin, cmax, true);
    drawSidebar(sidebar);
    if (sidebar.max.x < cmax.x) {
        ImGui::SetCursorScreenPos({sidebar.max.x, cmin.y});
        Rule{.vertical = true}.show(size.y);
        const Box pane{{std::min(sidebar.max.x + 1, cmax.x), cmin.y}, cmax};
        m_drawn.pane = pane;
        if (pane.width() > 0) drawPane(pane);
    }
    ImGui::PopClipRect();

    // The close key over the card's top right corner, in a child window of its own above the pane.
    const ImVec2 closeMin{cmax.x - kClosePadding - kClose, cmin.y + kClosePadding};
    m_drawn.close = {closeMin, closeMin + ImVec2(kClose, kClose)};
    bool closing = false;
    if (size.x >= kClose + 2 * kClosePadding && size.y >= kClose + 2 * kClosePadding) {
        ImGui::SetCursorScreenPos(closeMin);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::BeginChild("##close", {kClose, kClose}, false,
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar |
                              ImGuiWindowFlags_NoScrollWithMouse);
        ImGui::PopStyleVar();
        ImGui::SetCursorScreenPos(closeMin);
        const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
        closing = QuietButtonStyle{}.button("close", {kClose, kClose}, [&](ImVec2 topLeft) {
            Painter label = Painter::window();
            closeLabel(label, topLeft, quiet);
        });
        if (ImGui::IsItemHovered() && ImGui::GetCurrentContext()->HoveredIdTimer >= kSettingsViewTooltipDelay)
            ImGui::SetTooltip("%s", kCloseHelp);
        ImGui::EndChild();
    }

    // The card's edge, inside it.
    const RGBA edge = theme.keyShadow();
    painter.outline(cmin, cmax, edge.rgb, 0.5f, edge.opacity * 0.5, kCorner);
    if (closing) close();
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The sidebar: search field, headings and rows

void SettingsView::drawSidebar(const Box& sidebar) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const RGB faint = theme.ink.movedTowards(theme.bg, 0.66);
    const FontFace body = Font::ui13(), small = Font::ui10_5();
    Painter painter = Painter::window();
    const float x = sidebar.min.x + kSidebarPadding;
    const float width = std::max(sidebar.width() - 2 * kSidebarPadding, 1.0f);
    float y = sidebar.min.y + kSidebarPadding;

    // The search field in its recessed well: the magnifier, then the text.
    const Box well{{x, y}, {x + width, y + kSearchHeight}};
    m_drawn.search = well;
    Face{.shape = {well.min, well.max, 7}, .down = true, .lifted = false, .size = kSearchHeight}.draw(
        ImGui::GetWindowDrawList(), theme);
    const float iconY = y + (kSearchHeight - DotIconView::kSize) / 2;
    DotIconView{.icon = &settingsSearchIcon(), .colour = faint, .playing = false}.draw(
        painter, {x + kSearchInset, iconY}, ImGui::GetID("search icon"));
    const float fieldX = x + kSearchInset + DotIconView::kSize + kSearchSpacing;
    const float fieldWidth = std::max(well.max.x - kSearchInset - fieldX, 1.0f);
    ImGui::SetCursorScreenPos({fieldX, y + (kSearchHeight - body.size) / 2});
    ImGui::SetNextItemWidth(fieldWidth);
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
    atlasMeets(m_query);
    const bool returned =
        ImGui::InputTextWithHint("##search", "Search", &m_query, ImGuiInputTextFlags_EnterReturnsTrue);
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(2);
    if (body.font) ImGui::PopFont();
    y += kSearchHeight + kSearchBelow + kSettingsViewStackSpacing;

    const std::vector<SettingsSection> found = matching(m_query);
    if (returned && !found.empty()) m_model.settingsSection.set(found.front());
    const SettingsSection shown = m_model.settingsSection.get();

    for (const SettingsGroup group : allSettingsGroups()) {
        std::vector<SettingsSection> rows;
        std::copy_if(found.begin(), found.end(), std::back_inserter(rows),
                     [group](SettingsSection s) { return tessaron::group(s) == group; });
        if (rows.empty()) continue;
        if (group != SettingsGroup::tessaron) y += kHeadingAbove;
        const std::string_view heading = JsonEnum<SettingsGroup>::names[static_cast<std::size_t>(group)];
        painter.text(small, {x + kRowInsetX, y}, heading, faint);
        m_drawn.headings.push_back(
            {group, {{x + kRowInsetX, y}, {x + kRowInsetX + small.measure(heading).x, y + small.size}}});
        y += small.size + kHeadingBelow + kSettingsViewStackSpacing;

        for (const SettingsSection section : rows) {
            const ImVec2 rowSize{width, DotIconView::kSize + 2 * kRowInsetY};
            const Box row{{x, y}, {x + width, y + rowSize.y}};
            const bool chosen = section == shown;
            const bool hovering = ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(row.min, row.max);
            const std::string_view name = title(section);
            ImGui::SetCursorScreenPos(row.min);
            const std::string id(enumName(section));
            const bool clicked = QuietButtonStyle{}.button(id.c_str(), rowSize, [&](ImVec2 topLeft) {
                Painter label = Painter::window();
                if (chosen) label.rect(topLeft, topLeft + rowSize, theme.bg, 1, kRowCorner);
                const ImVec2 icon{topLeft.x + kRowInsetX, topLeft.y + kRowInsetY};
                DotIconView{
                    .icon = &tessaron::icon(section), .colour = chosen ? theme.ink : quiet, .playing = false}
                    .draw(label, icon, ImGui::GetID((id + " icon").c_str()));
                label.text(body,
                           {icon.x + DotIconView::kSize + kSettingsViewRowSpacing,
                            topLeft.y + (rowSize.y - body.size) / 2},
                           name, chosen || hovering ? theme.ink : quiet);
            });
            m_drawn.rows.push_back({section, row});
            if (chosen) m_drawn.chosenRow = section;
            // The pane changes at once, without a spring.
            if (clicked) m_model.settingsSection.set(section);
            y += rowSize.y + kSettingsViewStackSpacing;
        }
    }
    if (found.empty()) {
        painter.text(small, {x + kRowInsetX, y}, kNothing, faint);
        m_drawn.nothingFound = true;
    }
}

// ---------------------------------------------------------------------------------------------------
// [SECTION] The pane area

void SettingsView::drawPane(const Box& pane) {
    const SettingsSection section = m_model.settingsSection.get();
    // The mini player's and the controllers' panes lay themselves out over the whole area.
    if (section == SettingsSection::mini || section == SettingsSection::controllers) {
        const std::function<void(Box)>& bare =
            section == SettingsSection::mini ? hooks.miniPane : hooks.controllersPane;
        ImGui::PushID(std::string(enumName(section)).c_str());
        if (bare) {
            bare(pane);
        } else {
            placeholder({pane.min + kPanePadding, {pane.max.x - kPanePadding.x, pane.max.y - kPanePadding.y}},
                        title(section));
        }
        ImGui::PopID();
        return;
    }

    // Every other pane in a scrolled column.
    ImGui::SetCursorScreenPos(pane.min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("##pane column", {pane.width(), pane.height()}, false, ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    const float width =
        std::clamp(ImGui::GetContentRegionAvail().x - 2 * kPanePadding.x, 1.0f, kPaneMaxWidth);
    ImGui::SetCursorPos(kPanePadding);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    ImGui::PushID(std::string(enumName(section)).c_str());
    ImGui::BeginGroup();
    switch (section) {
        case SettingsSection::general:
            GeneralSettings{
                .model = m_model, .currentNotes = hooks.currentNotes, .builtInNotes = hooks.builtInNotes}
                .show(width);
            break;
        case SettingsSection::stage:
            StageSettings{.model = m_model}.show(width);
            break;
        case SettingsSection::pictures:
            PictureSettings{.model = m_model}.show(width);
            break;
        case SettingsSection::listening: {
            ListeningSettings listeningPane{.model = m_model};
            if (hooks.defaultInput) listeningPane.defaultInput = hooks.defaultInput;
            listeningPane.show(width);
            break;
        }
        case SettingsSection::video:
            VideoSettings{.model = m_model}.show(width);
            break;
        case SettingsSection::displays:
            DisplaySettings{.model = m_model}.show(width);
            break;
        case SettingsSection::shortcuts:
            ShortcutSettings{}.show(width);
            break;
        case SettingsSection::updates:
            UpdateSettings{.model = m_model,
                           .updater = m_updater,
                           .currentNotes = hooks.currentNotes,
                           .builtInNotes = hooks.builtInNotes,
                           .version = kTessaronVersion,
                           .build = kTessaronBuild}
                .show(width);
            break;
        default: {
            // The panes still to come: a frame a point short of the visible column's height, so that
            // no scroll bar comes.
            const float visible = std::max(pane.height() - 2 * kPanePadding.y - 1, 1.0f);
            placeholder({top, {top.x + width, top.y + visible}}, title(section));
            ImGui::Dummy({width, visible});
            break;
        }
    }
    ImGui::EndGroup();
    ImGui::PopID();
    m_drawn.column = Box{top, {top.x + width, ImGui::GetItemRectMax().y}};
    ImGui::Dummy({1, kPanePadding.y});
    ImGui::EndChild();
}

}  // namespace tessaron
