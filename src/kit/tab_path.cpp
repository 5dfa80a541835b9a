// Elements of a row are placed by hand, left to right, and the row is then reserved as one item so that
// callers can go on with ImGui::SameLine. The underline keeps its x and width (from the row's left edge)
// in kit state and moves them on the UI spring, which is how it glides between tabs.
#include "kit/tab_path.h"

#include <algorithm>
#include <memory>

#include "cards/actions_list.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr const char* kSeparator = "/";
constexpr const char* kMore = "More \u203a";

void tabPathTap() { KitContext::current().haptics().perform(Haptics::Pattern::alignment); }

// Moves the ink 66 % of the way to the background, so what is drawn with it (separators,
// unselected labels) follows any theme.
RGB dim(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.66); }

// Looked up each frame under the row's ImGui id. The positions are relative to the row, so a row
// that scrolls or is moved carries its underline along without setting off the springs.
struct TabPathRowState {
    Animated x;
    Animated width;
    bool shown = false;  // an underline was drawn last frame
};

// The underline of a label whose bottom-left corner is `bottomLeft`: 1 point high, 3 points down.
void drawUnderline(Painter& painter, ImVec2 bottomLeft, float width, const RGB& ink) {
    // `kUnderline` places the bottom edge, so the top is one point less: for a label ending at y =
    // 20 the line fills 22 to 23.
    const float top = bottomLeft.y + TabRow::kUnderline - 1;
    painter.rect({bottomLeft.x, top}, {bottomLeft.x + width, top + 1}, ink);
}

}  // namespace

// [SECTION] TabRow

std::optional<std::size_t> TabRow::show(const char* id, const std::vector<std::string>& titles,
                                        const std::vector<bool>& selected) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face = Font::ui13();
    ImGui::PushID(id);
    // underline() builds the same key from the same pushed id and the same string; a change to one
    // must be made to the other, or it looks up another row's state.
    const ImGuiID key = ImGui::GetID("##row");
    bool appeared = false;
    TabPathRowState& state = kit.state<TabPathRowState>(key, &appeared);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The height comes from the separator rather than the titles, so it stays the same whatever
    // the titles hold, empty ones included.
    const float height = face.measure(kSeparator).y;
    const float separator = face.measure(kSeparator).x;

    // Where each label goes.
    std::vector<float> lefts, widths;
    // `x` runs along the row. With a separator 4 wide and titles 30 and 40 wide, the first label
    // starts at 0 and `x` becomes 37, where the slash goes; the second starts at 37 + 4 + 7 = 48
    // and `x` ends at 95.
    float x = 0;
    std::optional<std::size_t> marked;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) x += separator + kSpacing;
        lefts.push_back(x);
        widths.push_back(face.measure(titles[i]).x);
        x += widths.back() + kSpacing;
        // The first flag set wins, since there is one underline. `selected` may be shorter than
        // `titles`; a tab without a flag counts as unselected.
        if (!marked && i < selected.size() && selected[i]) marked = i;
    }
    // Takes off the gap added after the last label: 95 - 7 = 88 in the example above.
    const float total = titles.empty() ? 0 : x - kSpacing;

    if (marked) {
        const double left = lefts[*marked], width = widths[*marked];
        // With no underline last frame there is nowhere to glide from, so it starts in place
        // instead of sweeping in from an old position.
        if (appeared || !state.shown) {
            state.x.jump(left);
            state.width.jump(width);
        } else if (left != state.x.target() || width != state.width.target()) {
            // Reached when the target differs, which also happens when a title before or under the
            // mark changes its width. The springs keep their velocity, so a second choice in
            // mid-glide bends the motion without a jolt.
            state.x.animate(left, Animation::uiSpring);
            state.width.animate(width, Animation::uiSpring);
        }
        // Stepped after the target is set, so a glide begins in the frame that sees the new
        // selection.
        state.x.step(kit.deltaTime());
        state.width.step(kit.deltaTime());
    }
    state.shown = marked.has_value();

    Painter painter = Painter::window();
    std::optional<std::size_t> clicked;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) {
            painter.text(face, {origin.x + lefts[i] - kSpacing - separator, origin.y}, kSeparator,
                         dim(theme));
        }
        const bool on = i < selected.size() && selected[i];
        ImGui::SetCursorScreenPos({origin.x + lefts[i], origin.y});
        // The index keeps the "##tab" buttons apart even when two titles are equal.
        ImGui::PushID(static_cast<int>(i));
        const std::string& title = titles[i];
        const RGB colour = on ? theme.ink : dim(theme);
        // The width is at least one point, so an empty title still gives the button a size.
        const bool pressed =
            QuietButtonStyle{}.button("##tab", {std::max(widths[i], 1.0f), height},
                                      [&](ImVec2 at) { painter.text(face, at, title, colour); });
        ImGui::PopID();
        // Pressing a selected tab gives neither a tap nor a result, so callers hear only of
        // changes.
        if (pressed && !on) {
            tabPathTap();
            clicked = i;
        }
    }
    if (marked) {
        // Uses the springs' current values, not the layout's, so in mid-glide the line lies
        // between labels.
        drawUnderline(painter, {origin.x + static_cast<float>(state.x.value()), origin.y + height},
                      static_cast<float>(state.width.value()), theme.ink);
    }
    // The buttons left the cursor at the last label; going back to the origin lets one item span
    // the whole row. ChoicesWithMore::show() counts on this when it continues on the same line.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({total, titles.empty() ? 0 : height});
    ImGui::PopID();
    return clicked;
}

// ImGui ids depend on the id stack, so this must be called with the same ids pushed as when the
// row was shown.
std::optional<TabRow::Underline> TabRow::underline(const char* id) {
    KitContext& kit = KitContext::current();
    ImGui::PushID(id);
    const ImGuiID key = ImGui::GetID("##row");
    ImGui::PopID();
    if (!kit.onScreen(key)) return std::nullopt;
    const TabPathRowState& state = kit.state<TabPathRowState>(key);
    if (!state.shown) return std::nullopt;
    return Underline{state.x.value(), state.width.value()};
}

// [SECTION] ChoicesWithMore

bool ChoicesWithMore::moreChosen() const {
    const int n = static_cast<int>(options.size());
    // With 5 options and 3 inline, 3 and 4 give true, while 2 and 5 give false. The test against 0
    // keeps out -1 even when `inlineCount` is negative, and moreLabel() indexes `options` on the
    // strength of these bounds.
    return selection >= 0 && selection >= inlineCount && selection < n;
}

std::string ChoicesWithMore::moreLabel() const {
    return moreChosen() ? options[static_cast<std::size_t>(selection)] + " \u203a" : kMore;
}

ActionSection ChoicesWithMore::moreSection() const {
    ActionSection section{.title = "More"};
    for (std::size_t i = static_cast<std::size_t>(std::max(inlineCount, 0)); i < options.size(); ++i) {
        // An index into all the options, not into this section: with 3 inline, the first item here
        // reports 3.
        const int index = static_cast<int>(i);
        section.items.push_back(CardAction{.title = options[i],
                                           .detail = i < details.size() ? details[i] : std::string(),
                                           .icon = "Blend",
                                           .checked = index == selection,
                                           .run = [select = onSelect, index] {
                                               // The action holds its own copy of `onSelect` and
                                               // the index, so it does not depend on this object
                                               // still existing when it runs.
                                               tabPathTap();
                                               if (select) select(index);
                                           }});
    }
    return section;
}

void ChoicesWithMore::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui13();
    const std::size_t n = options.size();
    // Clamped at both ends: of 5 options, an `inlineCount` of 9 gives 5 tabs and -2 gives none.
    const std::size_t tabs = std::min(n, static_cast<std::size_t>(std::max(inlineCount, 0)));
    const bool more = moreChosen();
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();

    std::vector<std::string> titles(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(tabs));
    std::vector<bool> selected(tabs, false);
    // No tab is marked while a choice from the list is in force, so the row's underline goes, and
    // it reappears in place when a tab is chosen again.
    if (!more && selection >= 0 && static_cast<std::size_t>(selection) < tabs) selected[selection] = true;
    if (const std::optional<std::size_t> clicked = TabRow::show("tabs", titles, selected)) {
        // The tabs are the first options in order, so the tab's index is the option's index.
        if (onSelect) onSelect(static_cast<int>(*clicked));
    }

    if (static_cast<std::size_t>(std::max(inlineCount, 0)) < n) {
        Painter painter = Painter::window();
        if (tabs > 0) ImGui::SameLine(0, TabRow::kSpacing);
        const ImVec2 slash = ImGui::GetCursorScreenPos();
        const ImVec2 slashSize = face.measure("/");
        // The x comes from the cursor but the y from the row's origin, which keeps the slash level
        // with the tabs even when there are none and SameLine was skipped.
        painter.text(face, {slash.x, origin.y}, "/", dim(theme));
        ImGui::SetCursorScreenPos({slash.x + slashSize.x + TabRow::kSpacing, origin.y});
        const std::string text = moreLabel();
        const ImVec2 size = face.measure(text);
        const RGB colour = more ? theme.ink : dim(theme);
        DropdownButton{.help = kHelp,
                       .labelSize = size,
                       .label =
                           [&](ImVec2 at, bool) {
                               painter.text(face, at, text, colour);
                               // This underline has no spring; it is drawn at the label's full
                               // width at once.
                               if (more) drawUnderline(painter, {at.x, at.y + size.y}, size.x, theme.ink);
                           },
                       // The list is made once, when the dropdown first draws it, and kept in a block
                       // the copies of the content share (the dropdown copies it every frame), so its
                       // keyboard highlight lasts while it is open.
                       .content =
                           [choices = *this, list = std::make_shared<std::optional<ActionsList>>()](
                               const Dropdown::CloseAction& close) {
                               if (!*list) {
                                   *list = ActionsList{.sections = {choices.moreSection()},
                                                       .searchable = false,
                                                       .width = kListWidth,
                                                       .done = close};
                               }
                               (*list)->show("more");
                           }}
            .show("##more");
    }
    ImGui::PopID();
}

// [SECTION] Rule

void Rule::show(float length) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 offered = ImGui::GetContentRegionAvail();
    // The room offered can be negative in ImGui, hence the floor of 0.
    const float extent = length > 0 ? length : std::max(vertical ? offered.y : offered.x, 0.0f);
    const ImVec2 size = vertical ? ImVec2{1, extent} : ImVec2{extent, 1};
    // Reserving the item moves the cursor, so the position and the room offered are read before
    // it.
    ImGui::Dummy(size);
    const Theme& theme = KitContext::current().theme();
    Painter::window().rect(at, {at.x + size.x, at.y + size.y}, theme.ink.movedTowards(theme.bg, 0.84));
}

}  // namespace tessaron
