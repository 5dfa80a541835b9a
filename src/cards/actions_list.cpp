// What a click or Return runs is kept until the list has been drawn: `done` may start taking the list's
// host away.
#include "cards/actions_list.h"

#include <glib.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>

#include "cards/dot_picture.h"
#include "cards/menu_row.h"
#include "kit/colour.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/tab_path.h"
#include "kit/values/dot_icon.h"

namespace tessaron {

namespace {

constexpr float kPadX = 12;   // points on both sides of headers
constexpr float kIcon = 16;   // points: the icon box
constexpr float kBottom = 8;  // points under the last row

// Themes other than graphite and paper show a destructive action in plain ink. The result colours
// the row's title and also its dot picture, dot icon or fallback cross.
RGB titleColour(const CardAction& action, const Theme& theme) {
    if (action.destructive && (theme.id == "graphite" || theme.id == "paper")) return theme.live;
    return theme.ink;
}

// Folds only the haystack, so the needle must already have gone through searchFolded;
// filteredSections does that once per call instead of once per comparison.
bool contains(std::string_view haystack, std::string_view needle) {
    return searchFolded(haystack).find(needle) != std::string::npos;
}

}  // namespace

std::string searchFolded(std::string_view text) {
    // An empty view may carry a null data pointer, which must not reach GLib.
    if (text.empty()) return {};
    // g_utf8_strdown needs valid UTF-8, so other text has only its ASCII capitals lowered and its
    // remaining bytes kept. With an explicit length, a zero byte inside the text also fails
    // validation and takes this path.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(lowered);
    g_free(lowered);
    return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmedBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    // For " ab " first is 1 and last is 2, which gives a length of 2.
    return text.substr(first, last - first + 1);
}

std::vector<ActionSection> ActionsList::filteredSections() const {
    const std::string q = searchFolded(trimmedBlanks(query));
    // A blank query returns the sections as they are, ids and empty sections included; a real
    // query drops sections left without actions.
    if (q.empty()) return sections;
    std::vector<ActionSection> shown;
    for (const ActionSection& section : sections) {
        ActionSection kept{.title = section.title};
        for (const CardAction& action : section.items) {
            const bool found =
                contains(action.title, q) || contains(action.detail, q) ||
                std::any_of(action.choices.begin(), action.choices.end(),
                            [&](const ActionChoice& choice) { return contains(choice.title, q); });
            // The copy keeps the action's id, which is how a highlight set in one call is found
            // again in the next. A match in a single choice keeps all the action's choices.
            if (found) kept.items.push_back(action);
        }
        if (!kept.items.empty()) shown.push_back(std::move(kept));
    }
    return shown;
}

void ActionsList::moveHighlight(int step) {
    std::vector<Uuid> flat;
    for (const ActionSection& section : filteredSections())
        for (const CardAction& action : section.items) flat.push_back(action.id);
    if (flat.empty()) return;
    const auto at = highlighted ? std::find(flat.begin(), flat.end(), *highlighted) : flat.end();
    // -1 stands for no highlight, or for one the query now hides. Step 1 then gives 0, and step -1
    // gives -2, which the clamp raises to 0; in a list of three, 2 plus 1 is held at 2.
    const int i = at == flat.end() ? -1 : static_cast<int>(at - flat.begin());
    const int j = std::clamp(i + step, 0, static_cast<int>(flat.size()) - 1);
    highlighted = flat[static_cast<std::size_t>(j)];
}

void ActionsList::submit() const {
    const CardAction* target = nullptr;
    const CardAction* firstRunnable = nullptr;
    const auto shown = filteredSections();
    for (const ActionSection& section : shown)
        for (const CardAction& action : section.items) {
            // A highlighted action becomes the target even without a run, which keeps the fallback
            // out of play: choose then does nothing. A highlight hidden by the query is not met
            // here, so the first runnable action is taken.
            if (highlighted && action.id == *highlighted) target = &action;
            if (!firstRunnable && action.run) firstRunnable = &action;
        }
    if (!target) target = firstRunnable;
    if (target) choose(*target);
}

float ActionsList::listHeight() const {
    // 37 is the search row's 36 points and the rule under it. A searchable list with one section
    // of two plain actions comes to 10 + 37 + 28 + 2 × 50 = 175 points; what exceeds the cap is
    // reached by scrolling.
    float h = 10 + (searchable ? 37 : 0);
    for (const ActionSection& section : sections) {
        h += 28;
        for (const CardAction& action : section.items) {
            h += 50;
            if (!action.choices.empty()) h += 28;
            // Counts characters, not bytes, so accented text is not taken for a longer line; bytes
            // serve only when the text is not valid UTF-8. A detail of 52 characters adds nothing,
            // one of 53 adds 16 points.
            const auto characters = g_utf8_validate(action.detail.data(), -1, nullptr)
                                        ? g_utf8_strlen(action.detail.c_str(), -1)
                                        : static_cast<glong>(action.detail.size());
            if (characters > 52) h += 16;
        }
    }
    return std::min(h, kMaxHeight);
}

// Only the local copy of the run is used once `done` has been called.
void ActionsList::choose(const CardAction& action) const {
    if (!action.run) return;
    const std::function<void()> run = action.run;  // `done` may take the list away
    if (done) done();
    run();
}

// Unlike an action without a run, a choice without one still closes the host. Both functions are
// copied first, so nothing is read from the list or the choice after closing.
void ActionsList::choose(const ActionChoice& choice) const {
    const std::function<void()> run = choice.run;
    const std::function<void()> close = done;
    if (close) close();
    if (run) run();
}

// Works in a fixed order: search row, arrow keys, filtering, rows, then the pending operation. The
// highlight moves before the rows are drawn, so a key press shows in the same frame.
void ActionsList::show(const char* id) {
    const Theme& theme = KitContext::current().theme();
    const FontFace small = Font::ui10_5(), body = Font::ui13();
    const float height = listHeight();
    Painter painter = Painter::window();
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    painter.rect(origin, {origin.x + width, origin.y + height}, theme.bg);
    // Holds a single operation: a later assignment in the frame replaces an earlier one, so a
    // click on a row wins over Return.
    std::function<void()> pending;  // what a click or Return runs, after drawing
    float top = origin.y;
    // Without a search field the arrows work while this window or a related child has the focus;
    // with one, the field's own activity decides.
    bool keysReachUs = !searchable && ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
    if (searchable) {
        const SearchRow search =
            showSearchRow(painter, origin, width, kSearchRow, "Find an action", query, focused);
        keysReachUs = search.active;
        if (search.entered) pending = [this] { submit(); };
        top += kSearchRow + 1;
    }
    if (keysReachUs) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow))) moveHighlight(1);
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow))) moveHighlight(-1);
    }

    // Filtered once, after the search row and the keys. The rows below refer into this copy, so it
    // has to last until they are drawn.
    const std::vector<ActionSection> shown = filteredSections();
    ImGui::SetCursorScreenPos({origin.x, top});
    // ImGui reads a child size of 0 as all the remaining space and a negative one as a distance
    // from the edge, hence the minimum of 1.
    ImGui::BeginChild("rows", {width, std::max(origin.y + height - top, 1.0f)}, false,
                      ImGuiWindowFlags_NoBackground);
    // A child window has its own draw list, so the rows need a painter obtained after BeginChild.
    Painter rows = Painter::window();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The rows keep clear of the scroll bar when the list shows one.
    const float rowWidth = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    float y = at.y;
    std::optional<Uuid> under;
    if (shown.empty()) {
        rows.text(body, {at.x + kPadX, y + kPadX}, "Nothing matches.",
                  theme.ink.movedTowards(theme.bg, 0.38));
        y += body.size + 2 * kPadX;
    }
    // Rows are known by their place for ImGui: builders may make new sections, with new ids, every frame.
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const ActionSection& section = shown[s];
        ImGui::PushID(static_cast<int>(s));
        if (!section.title.empty()) {
            y += 10;
            rows.text(small, {at.x + kPadX, y}, section.title, theme.ink.movedTowards(theme.bg, 0.66));
            y += small.size + 4;
        } else {
            y += 6;
            ImGui::SetCursorScreenPos({at.x, y});
            Rule{}.show(rowWidth);
            y += 1 + 6;
        }
        for (std::size_t a = 0; a < section.items.size(); ++a) {
            const CardAction& action = section.items[a];
            ImGui::PushID(static_cast<int>(a));
            const RGB colour = titleColour(action, theme);
            const bool lit = highlighted && *highlighted == action.id;
            // The handler refers to this pass's `action`, so it may be called only while the row
            // is being shown. `choice` is local to the handler, so the pending function holds its
            // own copy.
            ChipRow chips{.clicked = [&](std::size_t i) {
                const ActionChoice choice = action.choices[i];
                pending = [this, choice] { choose(choice); };
            }};
            // Chips are added in the order of the choices, because a clicked chip's index is used
            // to look up its choice.
            for (const ActionChoice& choice : action.choices)
                chips.chips.push_back({choice.title, choice.mine});
            ImGui::SetCursorScreenPos({at.x, y});
            const auto row =
                MenuRow{
                    .title = action.title,
                    .titleColour = colour,
                    .detail = action.detail,
                    .keys = action.keys ? std::optional<std::string_view>(*action.keys) : std::nullopt,
                    .checked = action.checked,
                    .lit = lit,
                    .icon =
                        [&](Painter& into, ImVec2 box) {
                            // The first usable picture wins: image, dots, icon label, then a
                            // cross. An image without a positive size is passed over, which also
                            // keeps the scale below from dividing by zero.
                            if (action.image && action.image->size.x > 0 && action.image->size.y > 0) {
                                const ImVec2 full = action.image->size;
                                // Fits the image whole and keeps its proportions: 64 × 32 pixels
                                // give a scale of 0.25, so 16 × 8 points, moved down by 4 to sit
                                // centred. Smaller images are enlarged.
                                const float scale = std::min(kIcon / full.x, kIcon / full.y);
                                const ImVec2 size{full.x * scale, full.y * scale};
                                const ImVec2 min{box.x + (kIcon - size.x) / 2, box.y + (kIcon - size.y) / 2};
                                if (into.list()) {
                                    into.list()->AddImage(
                                        reinterpret_cast<ImTextureID>(
                                            static_cast<std::uintptr_t>(action.image->texture)),
                                        min, {min.x + size.x, min.y + size.y});
                                }
                            } else if (action.dots) {
                                DotPicture{.rows = *action.dots, .colour = colour}.draw(into, box,
                                                                                        {kIcon, kIcon});
                            } else if (action.icon) {
                                DotIconView{.icon = &DotIcon::forLabel(*action.icon),
                                            .colour = colour,
                                            .playing = lit}
                                    .draw(into, box, ImGui::GetID("icon"));
                            } else {
                                into.text(Font::ui13(), box, "\u00d7", colour);
                            }
                        },
                    .chips = &chips}
                    .show("row", rowWidth);
            if (row.pointerIn) {
                under = action.id;
                // Only entering a row moves the highlight. A pointer resting on a row therefore
                // does not pull the highlight back after an arrow key has moved it elsewhere.
                if (underPointer != action.id) highlighted = action.id;  // the pointer has just entered
            }
            if (row.clicked && action.run) pending = [this, action] { choose(action); };
            y += row.height;
            ImGui::PopID();
        }
        ImGui::PopID();
    }
    // Stored after the loop because the rows compare against the previous frame's value. It
    // becomes empty when the pointer is over no row, so coming back to the same row counts as
    // entering.
    underPointer = under;
    y += kBottom;
    ImGui::SetCursorScreenPos(at);
    // The rows were placed by hand, so one item spanning them all tells the child how far it can
    // scroll.
    ImGui::Dummy({width, y - at.y});
    ImGui::EndChild();
    ImGui::SetCursorScreenPos(origin);
    // Makes the whole list one item of known size in the surrounding layout.
    ImGui::Dummy({width, height});
    ImGui::PopID();
    // Runs last, with the child and the id stack closed, and nothing of the list is touched
    // afterwards.
    if (pending) pending();
}

}  // namespace tessaron
