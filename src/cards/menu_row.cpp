// Rows are measured before they are drawn, so that the highlight can lie behind their content. The row's
// own button is submitted after its chips, so that a chip under the pointer takes the click rather than
// the row.
#include "cards/menu_row.h"

#include <imgui_stdlib.h>

#include <algorithm>

#include "cards/flow_layouts.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/shaped_text.h"
#include "kit/spring.h"
#include "kit/tab_path.h"

namespace tessaron {

namespace {

constexpr float kMenuRowPadX = 12;     // points on both sides of rows
constexpr float kMenuRowPadY = 6;      // points above and below a row
constexpr float kMenuRowIcon = 16;     // points: the icon box
constexpr float kMenuRowIconGap = 10;  // points between the icon box and the text
constexpr float kLineGap = 2;          // points between a row's lines
constexpr float kChipsGap = 3;         // points between the detail and the chips
constexpr WrapRow kChipFlow{.spacing = 6, .lineSpacing = 4};

}  // namespace

ImVec2 ChoiceChip::size() const {
    const FontFace small = Font::ui10_5();
    // The 14 and 4 are twice the 7 and 2 points at which show() offsets the text; change them
    // together or the title sits off centre.
    return {small.measure(title).x + 14, small.size + 4};
}

bool ChoiceChip::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace small = Font::ui10_5();
    const ImVec2 chip = size();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The corner is read before this call because submitting the button moves the cursor; the
    // drawing below then uses the saved corner.
    const bool clicked = ImGui::InvisibleButton(id, chip);
    Painter painter = Painter::window();
    const RGBA shadow = theme.keyShadow();
    // A corner radius of half the height rounds the ends into a capsule.
    painter.outline(at, {at.x + chip.x, at.y + chip.y}, shadow.rgb, 0.5f, shadow.opacity * 0.7, chip.y / 2);
    painter.text(small, {at.x + 7, at.y + 2}, title,
                 mine ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
    return clicked;
}

// Uses the same chip sizes and flow as show(), so a menu row can reserve the height before
// anything is drawn.
ImVec2 ChipRow::size(float width) const {
    std::vector<ImVec2> sizes;
    for (const ChoiceChip& chip : chips) sizes.push_back(chip.size());
    return kChipFlow.sizeThatFits(width, sizes);
}

void ChipRow::show(const char* id, float width) const {
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    std::vector<ImVec2> sizes;
    for (const ChoiceChip& chip : chips) sizes.push_back(chip.size());
    const ImVec2 size = kChipFlow.sizeThatFits(width, sizes);
    const auto places = kChipFlow.place(origin, {origin.x + width, origin.y + size.y}, sizes);
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // The index in the ID stack lets every chip use the name "chip", even when two titles are
        // equal.
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetCursorScreenPos(places[i].at);
        const bool hit = chips[i].show("chip");
        // Runs before `clicked`, so that nothing a click handler submits can replace the chip as
        // ImGui's last item.
        if (after) after(i);
        if (hit && clicked) clicked(i);
        ImGui::PopID();
    }
    // Claims the full width offered, even where the chips fill less of it.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy({width, size.y});
    ImGui::PopID();
}

MenuRow::Result MenuRow::show(const char* id, float width) const {
    if (plain) return showPlain(id, width);
    const Theme& theme = KitContext::current().theme();
    const FontFace small = Font::ui10_5(), body = Font::ui13();
    // In a row 300 wide the text column gets 300 − 24 − 16 − 10 = 250 points. The detail is
    // wrapped, and the chips are measured and drawn, at this one width; differing widths would
    // break the height worked out below.
    const float textWidth = std::max(width - 2 * kMenuRowPadX - kMenuRowIcon - kMenuRowIconGap, 1.0f);
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const auto details =
        detail.empty() ? std::vector<std::string_view>{} : wrappedLines(small, detail, textWidth);
    const bool hasChips = chips && !chips->chips.empty();
    float textHeight = body.size;
    if (!details.empty()) textHeight += kLineGap + static_cast<float>(details.size()) * small.size;
    if (hasChips) textHeight += kChipsGap + chips->size(textWidth).y;
    // The icon box starts 1 point down, hence the + 1. With a 13-point title alone the icon
    // decides: 12 + 17 = 29. Two detail lines of 10.5 points make the text 13 + 2 + 21 = 36 high,
    // and the row 48.
    const float height = kMenuRowPadY * 2 + std::max(textHeight, kMenuRowIcon + 1);
    const ImVec2 rowMax{origin.x + width, origin.y + height};
    Result result{.height = height,
                  .pointerIn = ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(origin, rowMax)};
    Painter painter = Painter::window();
    if (lit) painter.rect({origin.x + 4, origin.y}, {rowMax.x - 4, rowMax.y}, theme.ink, 0.07, 6);
    const ImVec2 box{origin.x + kMenuRowPadX, origin.y + kMenuRowPadY + 1};
    if (icon) icon(painter, box);
    const float left = box.x + kMenuRowIcon + kMenuRowIconGap;
    float line = origin.y + kMenuRowPadY;
    painter.text(body, {left, line}, title, titleColour);
    // `right` moves leftwards as marks are placed: first the shortcut, then a gap of 6, then the
    // tick, which takes the shortcut's place at the edge when there is none.
    float right = rowMax.x - kMenuRowPadX;
    if (keys) {
        right -= small.measure(*keys).x;
        painter.text(small, {right, line + (body.size - small.size) / 2}, *keys,
                     theme.ink.movedTowards(theme.bg, 0.66));
        right -= 6;
    }
    if (checked) painter.text(body, {right - body.measure("\u2713").x, line}, "\u2713", theme.ink);
    line += body.size;
    if (!details.empty()) line += kLineGap;
    for (std::string_view text : details) {
        painter.text(small, {left, line}, text, theme.ink.movedTowards(theme.bg, 0.38));
        line += small.size;
    }
    if (hasChips) {
        ImGui::SetCursorScreenPos({left, line + kChipsGap});
        chips->show("chips", textWidth);
    }
    ImGui::SetCursorScreenPos(origin);
    result.clicked = ImGui::InvisibleButton("row", {width, height});
    ImGui::PopID();
    // Set by hand because the button leaves ImGui's item spacing below it; this way the next row
    // touches this one.
    ImGui::SetCursorScreenPos({origin.x, rowMax.y});
    return result;
}

MenuRow::Result MenuRow::showPlain(const char* id, float width) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace body = Font::ui13();
    ImGui::PushID(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 rowMax{origin.x + width, origin.y + kPlainHeight};
    Result result{.height = kPlainHeight};
    // The button comes before the drawing here, since the background depends on this frame's
    // hover.
    result.clicked = ImGui::InvisibleButton("row", {std::max(width, 1.0f), kPlainHeight});
    result.pointerIn = ImGui::IsItemHovered();
    bool appeared = false;
    Animated& highlight = kit.state<Animated>(ImGui::GetID("row"), &appeared);
    // A newly made highlight is set to 0 outright, so the row does not fade in from some other
    // value.
    if (appeared) highlight.jump(0);
    // A new animation starts just when the pointer enters or leaves, not on each frame it stays.
    if (highlight.target() != (result.pointerIn ? 1 : 0))
        highlight.animate(result.pointerIn ? 1 : 0, Animation::tapSpring);
    highlight.step(kit.deltaTime());
    Painter painter = Painter::window();
    // The clamp keeps a spring that overshoots from pushing the colour beyond bg or chip.
    painter.rect(origin, rowMax, theme.bg.movedTowards(theme.chip, std::clamp(highlight.value(), 0.0, 1.0)));
    const float textTop = origin.y + (kPlainHeight - body.size) / 2;
    if (dot)
        painter.circle({origin.x + kPlainPadding + 2, origin.y + kPlainHeight / 2}, 2, theme.ink,
                       *dot ? 1 : 0);
    painter.text(body, {origin.x + plainTitleInset(dot.has_value()), textTop}, title, theme.ink);
    if (keys) {
        painter.text(body, {rowMax.x - kPlainPadding - body.measure(*keys).x, textTop}, *keys,
                     theme.ink.movedTowards(theme.bg, 0.66));
    }
    ImGui::PopID();
    ImGui::SetCursorScreenPos({origin.x, rowMax.y});
    // Runs after the ID is popped and the cursor is set, so the action sees the menu's own ID
    // scope. The result still reports the click; a caller that also acts on it would act twice.
    if (result.clicked && action) action();
    return result;
}

SearchRow showSearchRow(Painter& painter, ImVec2 origin, float width, float height, const char* hint,
                        std::string& text, bool& focused) {
    const Theme& theme = KitContext::current().theme();
    const FontFace body = Font::ui13();
    const float glyph = body.measure("\u2315").x;
    const float textTop = origin.y + (height - body.size) / 2;
    painter.text(body, {origin.x + kMenuRowPadX, textTop}, "\u2315", theme.ink.movedTowards(theme.bg, 0.66));
    const float left = origin.x + kMenuRowPadX + glyph + 7;
    ImGui::SetCursorScreenPos({left, textTop});
    ImGui::SetNextItemWidth(std::max(origin.x + width - kMenuRowPadX - left, 1.0f));
    // `focused` belongs to the caller and must start false for each opening. The focus request
    // applies to the next widget submitted, so it has to come before the text field.
    if (!focused) {
        ImGui::SetKeyboardFocusHere();
        focused = true;
    }
    if (body.font) ImGui::PushFont(body.font);
    // Without frame padding the typed text starts at `textTop`, level with the mark, and the clear
    // frame colours leave the menu's background visible.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {0, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, IM_COL32(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, toImColour(theme.ink));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, toImColour(theme.ink.movedTowards(theme.bg, 0.66)));
    SearchRow row;
    atlasMeets(text);
    // With this flag the call returns true on Return rather than on each edit; `text` still
    // follows the typing.
    row.entered = ImGui::InputTextWithHint("##find", hint, &text, ImGuiInputTextFlags_EnterReturnsTrue);
    row.active = ImGui::IsItemActive();
    // Return ends the field's editing; the menu may stay open (nothing matched), and the field then
    // takes the keyboard again on the next frame.
    if (row.entered) focused = false;
    // These counts must match the five colours and two style variables pushed above, and the font
    // is popped on the same condition as it was pushed; otherwise ImGui's stacks end up
    // unbalanced.
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    if (body.font) ImGui::PopFont();
    ImGui::SetCursorScreenPos({origin.x, origin.y + height});
    Rule{}.show(width);
    return row;
}

}  // namespace tessaron
