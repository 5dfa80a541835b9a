// What a click, a chip or Return chooses is kept until the picker has been drawn, as in the actions menu.
// A new highlight scrolls the list only as far as it takes to show the row whole. The list moving under a
// pointer at rest is not the pointer entering a row: only a pointer that moves (or turns the wheel)
// takes the highlight, so Return picks what the keys chose.
#include "cards/effect_picker.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "app/app_model.h"
#include "cards/actions_list.h"
#include "cards/menu_row.h"
#include "cards/preset_chips.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"

namespace tessaron {

namespace {

// These sizes are in points, like kWidth. The pad is used both as the left inset of headings and
// as the space above and below the "No ... matches." line.
constexpr float kEffectPickerPadX = 12;
constexpr float kEffectPickerIcon = 16;
constexpr float kSearchRow = 36;
constexpr float kEffectPickerBottom = 8;

// Only the haystack is folded here, so the needle must already have been through searchFolded.
// kinds() folds the query once and reuses it for each test.
bool effectPickerContains(std::string_view haystack, std::string_view needle) {
    return searchFolded(haystack).find(needle) != std::string::npos;
}

}  // namespace

// The order here is the order of the sections on screen, since sections() walks this list.
std::vector<EffectFamily> EffectPicker::families() const {
    if (objects) return {EffectFamily::depth};
    return {EffectFamily::grown, EffectFamily::grid,   EffectFamily::print,
            EffectFamily::lens,  EffectFamily::liquid, EffectFamily::time};
}

std::vector<EffectKind> EffectPicker::kinds() const {
    const std::vector<EffectFamily> shown = families();
    const std::string q = searchFolded(trimmedBlanks(query));
    std::vector<EffectKind> out;
    for (EffectKind kind : allEffectKinds()) {
        // The family test comes before the text tests, so a query can't bring in a kind from
        // outside the families on show.
        if (std::find(shown.begin(), shown.end(), family(kind)) == shown.end()) continue;
        // A query of blanks alone is trimmed to nothing and keeps the whole pool. A match on the
        // family title keeps every kind of that family.
        bool found = q.empty() || effectPickerContains(title(kind), q) ||
                     effectPickerContains(title(family(kind)), q) || effectPickerContains(blurb(kind), q);
        // Preset names are looked up only when the kind's own texts have failed, and only with a
        // model to ask.
        if (!found && model) {
            for (const EffectPreset& preset : model->presets(kind))
                if (effectPickerContains(preset.name, q)) found = true;
        }
        if (found) out.push_back(kind);
    }
    return out;
}

std::vector<std::pair<EffectFamily, std::vector<EffectKind>>> EffectPicker::sections() const {
    const std::vector<EffectKind> listed = kinds();
    std::vector<std::pair<EffectFamily, std::vector<EffectKind>>> out;
    for (EffectFamily f : families()) {
        std::vector<EffectKind> of;
        for (EffectKind kind : listed)
            if (family(kind) == f) of.push_back(kind);
        // A family without matches is left out, so no heading is drawn over an empty section.
        if (!of.empty()) out.emplace_back(f, std::move(of));
    }
    return out;
}

void EffectPicker::setQuery(std::string text) {
    query = std::move(text);
    // The list is taken after the query is stored, because kinds() filters by the stored query.
    const std::vector<EffectKind> listed = kinds();
    highlighted = listed.empty() ? std::nullopt : std::optional(listed.front());
}

void EffectPicker::moveHighlight(int step) {
    const std::vector<EffectKind> listed = kinds();
    if (listed.empty()) return;
    const auto at = highlighted ? std::find(listed.begin(), listed.end(), *highlighted) : listed.end();
    // Standing at -1 when nothing listed is highlighted makes either direction land on the first
    // kind: -1 + 1 is 0, and -1 - 1 is clamped to 0. With six kinds, a step down from index 5
    // gives 6, clamped back to 5.
    const int i = at == listed.end() ? -1 : static_cast<int>(at - listed.begin());
    highlighted =
        listed[static_cast<std::size_t>(std::clamp(i + step, 0, static_cast<int>(listed.size()) - 1))];
}

void EffectPicker::submit() const {
    std::optional<EffectKind> kind = highlighted;
    if (!kind) {
        const std::vector<EffectKind> listed = kinds();
        if (!listed.empty()) kind = listed.front();
    }
    if (kind && pick) pick(*kind);
}

void EffectPicker::show(const char* id) {
    const Theme& theme = KitContext::current().theme();
    const FontFace small = Font::ui10_5(), body = Font::ui13();
    const float width = kWidth, total = height();
    Painter painter = Painter::window();
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    painter.rect(origin, {origin.x + width, origin.y + total}, theme.bg);
    // Holds at most one choice per frame, a later assignment replacing an earlier one. The stored
    // functions capture `this`, so the picker must stay in place until the end of show().
    std::function<void()> pending;

    // The field edits a copy, so a real change can be told apart. Calling setQuery on each frame
    // would put the highlight back on the first kind and undo the arrow keys.
    std::string typed = query;
    const SearchRow search = showSearchRow(painter, origin, width, kSearchRow,
                                           objects ? "Find an object" : "Find an effect", typed, focused);
    if (typed != query) setQuery(typed);
    if (search.active) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) moveHighlight(1);
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) moveHighlight(-1);
    }
    if (search.entered) pending = [this] { submit(); };
    const float top = origin.y + kSearchRow + 1;

    ImGui::SetCursorScreenPos({origin.x, top});
    // The rows get what is left under the search row and its extra point: 420 - 37 = 383 points,
    // or 283 with `objects`. The minimum of 1 matters because ImGui reads a height of 0 or less as
    // a request to fill the remaining space.
    ImGui::BeginChild("rows", {width, std::max(origin.y + total - top, 1.0f)}, false,
                      ImGuiWindowFlags_NoBackground);
    Painter rows = Painter::window();
    // This position already includes the scroll offset, so each row's y can be compared directly
    // with viewTop and viewBottom.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float viewTop = ImGui::GetWindowPos().y, viewBottom = viewTop + ImGui::GetWindowHeight();
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointerMoved = io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.MouseWheel != 0;
    float y = at.y;
    std::optional<EffectKind> under;
    const auto shown = sections();
    if (shown.empty()) {
        rows.text(body, {at.x + kEffectPickerPadX, y + kEffectPickerPadX},
                  objects ? "No object matches." : "No effect matches.",
                  theme.ink.movedTowards(theme.bg, 0.38));
        y += body.size + 2 * kEffectPickerPadX;
    }
    for (const auto& [fam, kindsOf] : shown) {
        ImGui::PushID(static_cast<int>(fam));
        y += 10;
        rows.text(small, {at.x + kEffectPickerPadX, y}, title(fam), theme.ink.movedTowards(theme.bg, 0.66));
        y += small.size + 4;
        for (EffectKind kind : kindsOf) {
            // Each row is shown under the same name, "row", so the family and kind IDs are what
            // keep their ImGui states apart.
            ImGui::PushID(static_cast<int>(kind));
            // The kind's presets, the user's own with their menu; a chip's choice waits until the
            // picker has been drawn.
            const PresetChips presetChips{
                .model = model,
                .presets = model ? model->presets(kind) : std::vector<EffectPreset>{},
                .pick = [&](const EffectPreset& preset) {
                    // The preset is captured by value: the list it comes from lasts only for this
                    // row's turn of the loop, while `pending` runs after the loop.
                    pending = [this, preset] {
                        if (pickPreset) pickPreset(preset);
                    };
                }};
            const ChipRow chips = presetChips.row();
            const bool lit = highlighted == kind;
            ImGui::SetCursorScreenPos({at.x, y});
            const auto row =
                MenuRow{.title = title(kind),
                        .titleColour = theme.ink,
                        .detail = blurb(kind),
                        .lit = lit,
                        .icon =
                            [&](Painter& into, ImVec2 box) {
                                EffectGlyph{.frames = EffectGlyph::loop(kind), .colour = theme.ink}.draw(
                                    into, box, kEffectPickerIcon);
                            },
                        .chips = &chips}
                    .show("row", width);
            // Scrolling follows the drawing of the row because its height is known only then. A
            // highlight taken by the pointer below is recorded in scrolledTo in the same frame, so
            // it doesn't scroll the list.
            if (lit && scrolledTo != kind) {
                if (y < viewTop) {
                    ImGui::SetScrollY(ImGui::GetScrollY() - (viewTop - y));
                } else if (y + row.height > viewBottom) {
                    // With a view from 100 to 400, a row at 380 that is 44 high scrolls by 24. The
                    // second bound keeps a row taller than the view from having its top pushed out
                    // above it.
                    ImGui::SetScrollY(ImGui::GetScrollY() +
                                      std::min(y + row.height - viewBottom, y - viewTop));
                }
            }
            if (row.pointerIn) {
                under = kind;
                // Only entering a row takes the highlight. Movement within the row already under
                // the pointer leaves the highlight where the keys put it.
                if (underPointer != kind && pointerMoved) highlighted = kind;
            }
            if (row.clicked)
                pending = [this, kind] {
                    if (pick) pick(kind);
                };
            y += row.height;
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    scrolledTo = highlighted;
    // While the pointer rests, the old row is remembered even if the list has scrolled. The next
    // movement then counts as entering whichever row now lies beneath it.
    if (pointerMoved) underPointer = under;
    y += kEffectPickerBottom;
    ImGui::SetCursorScreenPos(at);
    // Rows are placed by absolute position, so this one item spans the full content height and
    // gives the child window its scroll range.
    ImGui::Dummy({width, y - at.y});
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, total});
    ImGui::PopID();
    // Called once the child window is ended and the ID stack is back as it was on entry, so the
    // callback doesn't run inside the picker's ImGui scopes.
    if (pending) pending();
}

}  // namespace tessaron
