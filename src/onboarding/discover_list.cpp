/*
 * Draws the list from top to bottom with a running y: title, rows, the shown entry's picture, a
 * rule and the footer. Rows and footer labels are painted over invisible buttons, and what the
 * pointer touches is kept in ListState, which picks the lit row in the next frame. Clicks are only
 * noted while drawing; they are carried out at the end, once the layout has been stored for
 * drawn().
 */
#include "onboarding/discover_list.h"

#include <imgui_internal.h>

#include <algorithm>

#include "app/app_model.h"
#include "app/discovery.h"
#include "app/menu_commands.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "onboarding/discover_note.h"

namespace tessaron {

namespace {

constexpr float kTitleAbove = 10, kTitleBelow = 4;
constexpr float kRowPadY = 6, kDiscoverListRowSpacing = 10, kLineSpacing = 2, kRowRadius = 6;
constexpr float kPictureAbove = 10, kRuleAbove = 6;
constexpr double kSecondary = 0.38, kFaint = 0.66;

struct ListState {
    // An entry's id, not its position, so the lit row stays right when entries before it leave the
    // list.
    std::optional<std::string> lit;
    std::optional<int> footHover;
    // Last frame's hover for each footer button, compared with this frame's to spot the pointer
    // entering or leaving.
    bool footWasHovered[2] = {false, false};
    std::uint64_t frame = 0;
    DiscoverList::Drawn drawn;
};

ImGuiID placeId(const char* id) { return ImHashStr(id, 0, ImHashStr("DiscoverList")); }

}  // namespace

std::optional<DiscoverList::Drawn> DiscoverList::drawn(const char* id) {
    KitContext& kit = KitContext::current();
    const ImGuiID key = placeId(id);
    if (!kit.onScreen(key)) return std::nullopt;
    const ListState& state = kit.state<ListState>(key);
    if (state.frame != kit.frame()) return std::nullopt;
    return state.drawn;
}

void DiscoverList::show(AppModel& model, const char* id) const {
    if (!discovery) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ListState& state = kit.state<ListState>(placeId(id));
    const RGB secondary = theme.ink.movedTowards(theme.bg, kSecondary);
    const RGB faint = theme.ink.movedTowards(theme.bg, kFaint);
    Painter painter = Painter::window();
    const FontFace body = Font::ui13();
    const FontFace small = Font::ui10_5();

    // The unseen list is copied: a click below may mark entries seen.
    const std::vector<Discover::Entry> entries = discovery->unseen();
    // Points into the copy above, so it holds for this whole call. When nothing is lit, or the lit
    // entry has gone, the first entry is shown; an empty list leaves it null, and the rows and
    // picture are skipped.
    const Discover::Entry* shownEntry = entries.empty() ? nullptr : &entries.front();
    for (const Discover::Entry& entry : entries)
        if (state.lit && entry.id() == *state.lit) shownEntry = &entry;

    Drawn drawn;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float left = origin.x, right = origin.x + kWidth;
    float y = origin.y + kTitleAbove;
    const char* title = "New since you last looked";
    painter.text(small, {left + kPadding, y}, title, faint);
    y += small.measure(title).y + kTitleBelow;

    ImGui::PushID(id);
    std::optional<Discover::Entry> chosen;
    const float textLeft = left + kPadding + DotIconView::kSize + kDiscoverListRowSpacing;
    const float textWidth = right - kPadding - textLeft;
    for (const Discover::Entry& entry : entries) {
        const bool isShown = shownEntry && entry == *shownEntry;
        const std::string side = isShown ? "Show me" : entry.place.label;
        const float titleHeight = std::max(body.measure(entry.item.title).y, small.measure(side).y);
        const std::vector<std::string_view> lines = wrappedLines(small, entry.item.detail, textWidth);
        const float lineHeight = small.measure("Ag").y;
        // The icon sits 1 point down, hence its + 1. With a title of 16, two lines of 13 and a
        // smaller icon, the row is 6 + (16 + 2 + 26) + 6 = 56 points high.
        const float height =
            kRowPadY +
            std::max(DotIconView::kSize + 1,
                     titleHeight + kLineSpacing + lineHeight * static_cast<float>(lines.size())) +
            kRowPadY;
        const ImVec2 rowMin{left, y}, rowMax{right, y + height};
        ImGui::SetCursorScreenPos(rowMin);
        // Every row's button has the same label; the entry's id keeps them apart.
        ImGui::PushID(entry.id().c_str());
        if (ImGui::InvisibleButton("##row", {kWidth, height})) chosen = entry;
        // Takes effect in the next frame, since the shown row was settled before the loop. Leaving
        // a row does not clear it.
        if (ImGui::IsItemHovered()) state.lit = entry.id();
        ImGui::PopID();
        painter.rect({left + kRowInset, rowMin.y}, {right - kRowInset, rowMax.y}, theme.ink,
                     isShown ? kHighlight : 0, kRowRadius);
        const float top = y + kRowPadY;
        DotIconView{.icon = &entry.item.icon, .colour = theme.ink, .playing = false, .once = isShown ? 1 : 0}
            .draw(painter, {left + kPadding, top + 1}, ImGui::GetID((entry.id() + "##icon").c_str()));
        painter.text(body, {textLeft, top}, entry.item.title, theme.ink);
        painter.text(
            small,
            {right - kPadding - small.measure(side).x, top + (titleHeight - small.measure(side).y) / 2}, side,
            isShown ? secondary : faint);
        float lineTop = top + titleHeight + kLineSpacing;
        for (std::string_view line : lines) {
            painter.text(small, {textLeft, lineTop}, line, secondary);
            lineTop += lineHeight;
        }
        drawn.rows.push_back(entry.id());
        drawn.rowMin.push_back(rowMin);
        drawn.rowMax.push_back(rowMax);
        y += height;
    }

    if (shownEntry && shownEntry->place.preview) {
        y += kPictureAbove;
        ImGui::SetCursorScreenPos({left + kPadding, y});
        // The entry's id in the key gives each feature's picture a key of its own.
        DiscoverPicture{shownEntry}.show(("##picture" + shownEntry->id()).c_str());
        y += DiscoverPicture::size(*shownEntry).y;
        drawn.picture = true;
    }
    if (shownEntry) drawn.shownEntry = shownEntry->id();

    y += kRuleAbove;
    ImGui::SetCursorScreenPos({left, y});
    Rule{}.show(kWidth);
    y += 1;

    // The footer: each button's exit clears the lit button only when it is still that one.
    const char* labels[2] = {"All of What's New", "Mark as seen"};
    bool pressed[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const ImVec2 size = small.measure(labels[i]);
        const float x = i == 0 ? left + kPadding : right - kPadding - size.x;
        const ImVec2 min{x, y}, max{x + size.x, y + kFooter};
        ImGui::SetCursorScreenPos(min);
        pressed[i] = ImGui::InvisibleButton(i == 0 ? "##all" : "##seen", {size.x, kFooter});
        const bool hovered = ImGui::IsItemHovered();
        // Going straight from the first button to the second, the exit clears 0 and then the entry
        // sets 1. The other way the entry sets 0 first, and the second button's exit leaves it
        // alone.
        if (hovered && !state.footWasHovered[i]) state.footHover = i;
        if (!hovered && state.footWasHovered[i] && state.footHover == i) state.footHover.reset();
        state.footWasHovered[i] = hovered;
        painter.text(small, {x, y + (kFooter - size.y) / 2}, labels[i],
                     state.footHover == i ? theme.ink : secondary);
        (i == 0 ? drawn.allMin : drawn.seenMin) = min;
        (i == 0 ? drawn.allMax : drawn.seenMax) = max;
    }
    y += kFooter;
    ImGui::PopID();
    // The buttons moved the cursor about, so the whole list is claimed again as one item of its
    // full size.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({kWidth, y - origin.y});
    drawn.footHover = state.footHover;
    drawn.size = {kWidth, y - origin.y};
    state.drawn = drawn;
    state.frame = kit.frame();

    // At most one action runs, a chosen row first, and each closes the list beforehand when there
    // is a close action. `chosen` is a copy, so it outlasts any change to the unseen entries.
    if (chosen) {
        if (close) close();
        discovery->show(*chosen, model);
    } else if (pressed[0]) {
        if (close) close();
        whatsNewOnRequest(model, currentNotes, builtInNotes);
    } else if (pressed[1]) {
        if (close) close();
        discovery->markAllSeen();
    }
}

}  // namespace tessaron
