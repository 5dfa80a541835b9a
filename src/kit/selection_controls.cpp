// The indicators keep their motion in kit state under the id they are drawn with; the buttons built on
// them give each indicator an id of its own under theirs. The check mark runs on its own timed curves,
// everything else on the tap spring.
#include "kit/selection_controls.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

#include "kit/easing.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/spring.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kSelectionControlsTooltipDelay = 0.5;  // seconds of hovering before the help shows
constexpr double kRimRest = 0.66;  // how far the rim's ink is moved towards bg, at rest and lifted
constexpr double kRimLifted = 0.38;
constexpr double kMarkIn = 0.16;  // seconds
constexpr double kMarkOut = 0.06;
const RGB kSelectionControlsWhite{1, 1, 1};
const RGB kSelectionControlsBlack{0, 0, 0};
// The indicators' shadow over a picture.
const FaceShadow kPictureShadow{FaceShadow::Kind::drop, {kSelectionControlsBlack, 0.35}, 2, {0, 1}};

// The id of part `part` of control `id`: what ImGui::GetID(part) gives inside PushID of the control.
ImGuiID selectionControlsPartId(ImGuiID id, const char* part) { return ImHashStr(part, 0, id); }

// Call it straight after the button, since the hover test asks about the last item. The text goes
// through "%s" so that a percent sign in it is shown as it is.
void selectionControlsHelpTip(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kSelectionControlsTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// Moves a value towards its target: at once on the control's first frame, on the tap spring after
// that. The spring is started only when the target changes, so asking for the same target on each
// frame does not restart it. Each call also advances the value by the frame's time, so call it
// once per value and frame.
void selectionControlsFollow(Animated& value, double target, bool appeared) {
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        value.animate(target, Animation::tapSpring);
    }
    value.step(KitContext::current().deltaTime());
}

// The rim's colour: the theme's, moved `rim` towards bg, unless over a picture.
RGBA rimColour(const Theme& theme, double rim, bool overPicture) {
    // Over a picture the rim has one fixed colour, so the `rim` spring has no effect there.
    if (overPicture) return IndicatorColours::of(theme, false, true).rim;
    return {theme.ink.movedTowards(theme.bg, rim), 1};
}

// One box's motion between frames. The first frame jumps the animated values to the current state,
// so the starting values here are not what gets drawn. `last` is kept because the mark's curves
// are started by a change of state, not by a change of target.
struct BoxState {
    Animated fill;
    Eased mark;
    Animated barScale{0.01};
    Animated barOpacity;
    Animated rim{kRimRest};
    CheckState last = CheckState::off;
};

// The dot rests at 0.4 of its size when off, so it grows from there while it fades in and shrinks
// back to it while it fades out.
struct DialState {
    Animated fill;
    Animated dotScale{0.4};
    Animated dotOpacity;
    Animated rim{kRimRest};
};

// One tile's motion between frames. `offset` is the face's vertical shift in points, and the last
// three follow what Face::fills() asks for. `lifted` is stored so that look() can report it.
struct SelectionControlsTileState {
    bool lifted = false;
    Animated offset;
    Animated border;
    Animated raised{1};
    Animated liftedFill;
    Animated pressed;
};

}  // namespace

// Over a picture the colours are black and white whatever the theme, and `lifted` changes nothing.
// Otherwise fill and mark are the theme's ink and background swapped, and a lifted rim stays
// closer to the ink (moved 0.38 of the way to the background instead of 0.66).
IndicatorColours IndicatorColours::of(const Theme& theme, bool lifted, bool overPicture) {
    if (overPicture)
        return {{kSelectionControlsBlack, 0.3},
                {kSelectionControlsWhite, 0.9},
                {kSelectionControlsWhite, 1},
                {kSelectionControlsBlack, 1}};
    return {{theme.bg, 1},
            {theme.ink.movedTowards(theme.bg, lifted ? kRimLifted : kRimRest), 1},
            {theme.ink, 1},
            {theme.bg, 1}};
}

// [SECTION] CheckboxBox

float CheckboxBox::markWidth(float size) { return std::max(0.11f * size, 1.5f); }

// Points are relative to the box's top left corner and run from the left end through the low
// corner to the upper right tip. For a 20-point box they are (5.4, 10.6), (8.8, 13.8) and (14.8,
// 6.8).
std::vector<ImVec2> CheckboxBox::checkMark(float s) {
    return {{0.27f * s, 0.53f * s}, {0.44f * s, 0.69f * s}, {0.74f * s, 0.34f * s}};
}

void CheckboxBox::draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    bool appeared = false;
    // The motion lives under `id`, so a caller must pass the same one on every frame; a new id
    // counts as a first appearance and shows its end state at once.
    BoxState& s = kit.state<BoxState>(id, &appeared);
    const bool on = state == CheckState::on, mixed = state == CheckState::mixed;
    // On and mixed both fill the box, so going from one to the other leaves the fill alone and
    // only swaps the mark for the bar.
    selectionControlsFollow(s.fill, on || mixed ? 1 : 0, appeared);
    selectionControlsFollow(s.barScale, mixed ? 1 : 0.01, appeared);
    selectionControlsFollow(s.barOpacity, mixed ? 1 : 0, appeared);
    selectionControlsFollow(s.rim, lifted ? kRimLifted : kRimRest, appeared);
    if (appeared) {
        s.mark.jump(on ? 1 : 0);
    } else if (state != s.last) {
        // The mark takes 0.16 s to come and 0.06 s to go, so it is soon out of the way of the bar
        // when the state turns mixed.
        if (on) {
            s.mark.animate(1, Ease::easeOut, kMarkIn);
        } else {
            s.mark.animate(0, Ease::easeIn, kMarkOut);
        }
    }
    // Updated after the comparison above; without it the curve would be started anew on each later
    // frame.
    s.last = state;
    s.mark.step(kit.deltaTime());

    const IndicatorColours c = IndicatorColours::of(theme, lifted, overPicture);
    const float w = markWidth(size), round = 0.26f * size;
    const ImVec2 max{topLeft.x + size, topLeft.y + size};
    if (overPicture) kPictureShadow.cast(painter.list(), {topLeft, max, round});
    painter.rect(topLeft, max, c.ground.rgb, c.ground.opacity, round);
    const RGBA rim = rimColour(theme, s.rim.value(), overPicture);
    painter.outline(topLeft, max, rim.rgb, kRim, rim.opacity, round);
    // A spring may run past its target, so values used as opacities are limited to 0…1 before
    // drawing.
    const double fill = std::clamp(s.fill.value(), 0.0, 1.0);
    if (fill > 0) painter.rect(topLeft, max, c.fill.rgb, c.fill.opacity * fill, round);
    std::vector<ImVec2> mark = checkMark(size);
    for (ImVec2& p : mark) p = {topLeft.x + p.x, topLeft.y + p.y};
    painter.polyline(mark, c.mark.rgb, w, c.mark.opacity, s.mark.value());
    const double barOpacity = std::clamp(s.barOpacity.value(), 0.0, 1.0);
    if (barOpacity > 0) {
        // Only the lower end of the scale is limited, so an overshoot may widen the bar for a
        // moment. At rest in a 20-point box the bar is 9.2 points wide and 2.2 thick.
        const float half = 0.46f * size * static_cast<float>(std::max(s.barScale.value(), 0.0)) / 2;
        const ImVec2 centre{topLeft.x + size / 2, topLeft.y + size / 2};
        // While the bar is still narrower than it is thick, the corner radius follows half its
        // width instead of half its thickness.
        painter.rect({centre.x - half, centre.y - w / 2}, {centre.x + half, centre.y + w / 2}, c.mark.rgb,
                     c.mark.opacity * barOpacity, std::min(w / 2, half));
    }
}

void CheckboxBox::show(const char* id) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    Painter painter = Painter::window();
    draw(painter, at, ImGui::GetID(id));
}

// Takes the id that draw() was given: for a Checkbox that is boxId(), for a tile in a mode other
// than single it is indicatorId(). A box not on screen gives a default Look, without asking for
// its state.
CheckboxBox::Look CheckboxBox::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(id)) return {};
    const BoxState& s = kit.state<BoxState>(id);
    return {s.fill.value(), s.mark.value(), s.barScale.value(), s.barOpacity.value(), s.rim.value()};
}

// [SECTION] RadioDial

void RadioDial::draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    bool appeared = false;
    DialState& s = kit.state<DialState>(id, &appeared);
    selectionControlsFollow(s.fill, on ? 1 : 0, appeared);
    // In a 20-point dial the dot's radius goes from 1.44 points at scale 0.4 to 3.6 at full scale.
    selectionControlsFollow(s.dotScale, on ? 1 : 0.4, appeared);
    selectionControlsFollow(s.dotOpacity, on ? 1 : 0, appeared);
    selectionControlsFollow(s.rim, lifted ? kRimLifted : kRimRest, appeared);

    const IndicatorColours c = IndicatorColours::of(theme, lifted, overPicture);
    const float r = size / 2;
    const ImVec2 centre{topLeft.x + r, topLeft.y + r}, max{topLeft.x + size, topLeft.y + size};
    if (overPicture) kPictureShadow.cast(painter.list(), FaceShape::circle(centre, size));
    painter.circle(centre, r, c.ground.rgb, c.ground.opacity);
    const RGBA rim = rimColour(theme, s.rim.value(), overPicture);
    // A square outline whose corner radius is half its side comes out as a circle, matching the
    // ground drawn above.
    painter.outline(topLeft, max, rim.rgb, kRim, rim.opacity, r);
    const double fill = std::clamp(s.fill.value(), 0.0, 1.0);
    if (fill > 0) painter.circle(centre, r, c.fill.rgb, c.fill.opacity * fill);
    const double dot = std::clamp(s.dotOpacity.value(), 0.0, 1.0);
    if (dot > 0)
        painter.circle(centre, 0.18f * size * static_cast<float>(std::max(s.dotScale.value(), 0.0)),
                       c.mark.rgb, c.mark.opacity * dot);
}

void RadioDial::show(const char* id) const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    Painter painter = Painter::window();
    draw(painter, at, ImGui::GetID(id));
}

RadioDial::Look RadioDial::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(id)) return {};
    const DialState& s = kit.state<DialState>(id);
    return {s.fill.value(), s.dotScale.value(), s.dotOpacity.value(), s.rim.value()};
}

// [SECTION] Checkbox

void Checkbox::press() const {
    // The feedback is given even with no action set. The checkbox does not change its own state:
    // the action receives pressValue(), and the owner has to hand in the new state on a later
    // frame.
    KitContext::current().haptics().perform(Haptics::Pattern::generic);
    if (action) action(pressValue());
}

std::string_view Checkbox::accessibilityValue() const {
    switch (state) {
        case CheckState::on:
            return "Checked";
        case CheckState::mixed:
            return "Some checked";
        case CheckState::off:
            break;
    }
    // Off leaves the switch and ends here, as would any value outside the three cases.
    return "Not checked";
}

void Checkbox::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const FontFace font = Font::ui13();
    const ImVec2 text = title ? font.measure(*title) : ImVec2{0, 0};
    // The title is part of the button's area, so a click on it presses the checkbox too. Without a
    // title the area is the box alone.
    const ImVec2 size{kBox + (title ? kSpacing + text.x : 0), std::max(kBox, text.y)};
    const ImGuiID box = boxId(ImGui::GetID(id));
    const bool clicked = QuietButtonStyle{}.button(id, size, [&](ImVec2 at) {
        const Theme& theme = kit.theme();
        const bool hovering = ImGui::IsItemHovered();
        Painter painter = Painter::window();
        // Only an unchecked box lifts under the pointer. Box and title are each centred in the
        // taller of the two heights.
        CheckboxBox{.state = state, .size = kBox, .lifted = hovering && state == CheckState::off}.draw(
            painter, {at.x, at.y + (size.y - kBox) / 2}, box);
        if (title)
            painter.text(font, {at.x + kBox + kSpacing, at.y + (size.y - text.y) / 2}, *title,
                         state == CheckState::off ? theme.ink.movedTowards(theme.bg, 0.38) : theme.ink);
    });
    selectionControlsHelpTip(help);
    // The action runs after the drawing, so what it changes does not affect the control just
    // drawn.
    if (clicked) press();
}

// [SECTION] SelectAllHeader

CheckState SelectAllHeader::state() const {
    // Tested first so that an empty list, 0 of 0, reads as off; the comparison below would call it
    // on. With 10 in total, 3 gives mixed and 10 gives on.
    if (count == 0) return CheckState::off;
    return count < total ? CheckState::mixed : CheckState::on;
}

std::string SelectAllHeader::countText() const {
    // Two 64-bit numbers of up to 20 characters each, " of " and the end mark take 45 characters,
    // so the text is not cut.
    char text[64];
    std::snprintf(text, sizeof text, "%lld of %lld", count, total);
    return text;
}

Checkbox SelectAllHeader::checkbox() const {
    return {.title = title, .state = state(), .help = std::string(tooltip()), .action = action};
}

void SelectAllHeader::show(const char* id, float width) const {
    const Theme& theme = KitContext::current().theme();
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();
    const Checkbox box = checkbox();
    const FontFace font = Font::ui13();
    const float boxHeight = std::max(Checkbox::kBox, font.measure(title).y);
    // Repeats the width that Checkbox::show() works out for itself, with the same font and
    // spacing. Change both together, or the count will no longer sit right after the title.
    const float boxWidth = Checkbox::kBox + Checkbox::kSpacing + font.measure(title).x;
    // The header's own id scope keeps the "checkbox" of one header apart from that of another.
    ImGui::PushID(id);
    ImGui::SetCursorScreenPos({topLeft.x, topLeft.y + (kHeight - boxHeight) / 2});
    box.show("checkbox");
    ImGui::PopID();
    const FontFace mono = Font::mono12();
    const std::string text = countText();
    const ImVec2 countSize = mono.measure(text);
    Painter painter = Painter::window();
    painter.text(mono, {topLeft.x + boxWidth + kSpacing, topLeft.y + (kHeight - countSize.y) / 2}, text,
                 theme.ink.movedTowards(theme.bg, 0.66));
    // Going back to the corner and placing one item over the whole row makes the layout advance by
    // the full height, wherever the checkbox left the cursor. The row is at least as wide as its
    // contents, even if `width` is smaller.
    ImGui::SetCursorScreenPos(topLeft);
    ImGui::Dummy({std::max(width, boxWidth + kSpacing + countSize.x), kHeight});
}

// [SECTION] SelectionTile

void SelectionTile::press() const {
    KitContext::current().haptics().perform(mode == SelectionMode::single ? Haptics::Pattern::alignment
                                                                          : Haptics::Pattern::generic);
    if (action) action();
}

void SelectionTile::show(const char* id, ImVec2 contentSize,
                         const std::function<void(ImVec2 topLeft)>& content) const {
    KitContext& kit = KitContext::current();
    const ImVec2 size{contentSize.x + padding.leading + padding.trailing,
                      contentSize.y + padding.top + padding.bottom};
    // The tile's motion and its indicator's are different types of state, so each gets its own id
    // derived from the tile's.
    const ImGuiID tileId = selectionControlsPartId(ImGui::GetID(id), "tile");
    const ImGuiID indicator = indicatorId(ImGui::GetID(id));
    const bool clicked = QuietButtonStyle{}.button(id, size, [&](ImVec2 at) {
        const Theme& theme = kit.theme();
        bool appeared = false;
        SelectionControlsTileState& s = kit.state<SelectionControlsTileState>(tileId, &appeared);
        // A selected tile does not lift under the pointer.
        s.lifted = ImGui::IsItemHovered() && !selected;
        const Face::Fills fills = Face::fills(selected, s.lifted);
        // Selected, the face sits one point down; hovered, half a point up; otherwise at its
        // place.
        selectionControlsFollow(s.offset, selected ? 1 : s.lifted ? -0.5 : 0, appeared);
        selectionControlsFollow(s.border, selected ? 1 : 0, appeared);
        selectionControlsFollow(s.raised, fills.raised, appeared);
        selectionControlsFollow(s.liftedFill, fills.lifted, appeared);
        selectionControlsFollow(s.pressed, fills.pressed, appeared);

        const float dy = static_cast<float>(s.offset.value());
        // Only the drawing moves by `dy`. The button's area stays where it is, so the pointer does
        // not lose the tile as the face shifts. Content, border and indicator are placed from
        // `min` and move along with the face.
        const ImVec2 min{at.x, at.y + dy}, max{at.x + size.x, at.y + size.y + dy};
        Face::draw(ImGui::GetWindowDrawList(), {min, max, cornerRadius},
                   {s.raised.value(), s.liftedFill.value(), s.pressed.value()}, kFaceSize, theme);
        if (content) content({min.x + padding.leading, min.y + padding.top});
        Painter painter = Painter::window();
        const double border = std::clamp(s.border.value(), 0.0, 1.0);
        // Drawn after the content, so the border lies over content that reaches the edge; the
        // indicator then comes on top of both.
        if (border > 0) painter.outline(min, max, theme.ink, 1.5f, border, cornerRadius);
        const ImVec2 corner{min.x + kIndicatorInset, min.y + kIndicatorInset};
        if (mode == SelectionMode::single) {
            RadioDial{
                .on = selected, .size = kIndicator, .lifted = s.lifted, .overPicture = indicatorOverPicture}
                .draw(painter, corner, indicator);
        } else {
            CheckboxBox{.state = checkState(selected),
                        .size = kIndicator,
                        .lifted = s.lifted,
                        .overPicture = indicatorOverPicture}
                .draw(painter, corner, indicator);
        }
    });
    selectionControlsHelpTip(help);
    if (clicked) press();
}

// Takes the tile's own id, as ImGui::GetID() gives it in show(), and derives the part id itself,
// unlike the indicators' look(), which needs the derived id.
SelectionTile::Look SelectionTile::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    const ImGuiID tile = selectionControlsPartId(id, "tile");
    if (!kit.onScreen(tile)) return {};
    const SelectionControlsTileState& s = kit.state<SelectionControlsTileState>(tile);
    return {s.lifted, s.offset.value(), s.border.value()};
}

// Depends only on the tile's id, so it can be worked out outside show() to look up the indicator's
// motion.
ImGuiID SelectionTile::indicatorId(ImGuiID id) { return selectionControlsPartId(id, "indicator"); }

ImGuiID Checkbox::boxId(ImGuiID id) { return selectionControlsPartId(id, "box"); }

}  // namespace tessaron
