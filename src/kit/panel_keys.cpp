// Every control keeps its animations in kit state under an id of its own, made from the id it is shown
// with, so that the key style's state under that id stays untouched.
#include "kit/panel_keys.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/presence.h"
#include "kit/spring.h"
#include "platform/core/clock.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

constexpr double kPanelKeysTooltipDelay = 0.5;  // seconds of hovering before the help shows
// Clock readings that differ by less than this count as equal: a hold of 0.3 s measured on a clock
// stepped in sixtieths is still a hold.
constexpr double kPanelKeysClockSlack = 1e-9;

// The id of a control's own part `part`, under the id it is shown with: what ImGui::GetID(part) gives
// inside PushID(id).
ImGuiID partId(const char* id, const char* part) { return ImHashStr(part, 0, ImGui::GetID(id)); }

// Shows `help` as the last item's tooltip once the pointer has rested on it.
void panelKeysHelpTip(const std::string& help) {
    // The timer belongs to whichever item is hovered, so it counts for this one only together with
    // the hover test. The text goes through "%s" so that a percent sign in it is not read as a
    // format.
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kPanelKeysTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

void panelKeysTap(Haptics::Pattern pattern) { KitContext::current().haptics().perform(pattern); }

// Moves `value` towards `target` on `spring` (jumping there on the view's first frame) and steps it.
void panelKeysFollow(Animated& value, double target, bool appeared, Spring spring) {
    // A control that appears already on shows so at once instead of animating up from its initial
    // value.
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        // Started only when the target changes; starting it on every frame would keep restarting a
        // spring that is already under way.
        value.animate(target, spring);
    }
    // Advances by the whole frame's time, so each value must be followed once a frame; a second
    // call would run it at double speed.
    value.step(KitContext::current().deltaTime());
}

// A legend's text drawn with its light at `lit` (0 unlit … 1 lit), in the current font.
void drawLegend(Painter& painter, const KeyLabel& label, ImVec2 at, double lit, ImGuiID glyphId) {
    // A glyph draws itself from the label's own `lit` flag and keeps its state under `glyphId`;
    // the `lit` argument fades only text.
    if (label.glyph) {
        label.draw(painter, at, glyphId);
        return;
    }
    const Theme& theme = KitContext::current().theme();
    // Two copies of the label, one unlit and one lit, give the two end colours to blend between.
    // The share is clamped because a spring can overshoot its target.
    KeyLabel off = label, on = label;
    off.lit = false;
    on.lit = true;
    painter.text(FontFace{ImGui::GetFont(), ImGui::GetFontSize()}, at, label.title,
                 off.colour(theme).movedTowards(on.colour(theme), std::clamp(lit, 0.0, 1.0)));
}

}  // namespace

// [SECTION] ToggleChip

namespace {
struct ChipState {
    Animated lit;
};
}  // namespace

KeyStyle ToggleChip::style() const {
    // An explicit `down` wins even when it is false, so a chip can be on and still look raised.
    KeyStyle style{.sunk = down.value_or(isOn)};
    style.padding = glyph ? KeyStyle::Padding{0, 0, 0, 0} : KeyStyle::Padding{5, 10, 5, 10};
    return style;
}

void ToggleChip::show(const char* id) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    ChipState& state = kit.state<ChipState>(partId(id, "legend"), &appeared);
    panelKeysFollow(state.lit, isOn ? 1 : 0, appeared, Animation::uiSpring);
    const KeyLabel label{
        .title = title, .glyph = glyph, .lit = isOn, .litColour = litColour, .litDim = litDim};
    const ImGuiID glyphId = partId(id, "glyph");
    const bool clicked = style().button(id, label.size(), [&](ImVec2 at) {
        Painter painter = Painter::window();
        drawLegend(painter, label, at, state.lit.value(), glyphId);
    });
    // Asks about the last ImGui item, so it has to follow the button with no other item in
    // between.
    panelKeysHelpTip(help);
    if (clicked) {
        // The owner's closure comes last: nothing here reads the chip or its state after it has
        // run.
        panelKeysTap(Haptics::Pattern::generic);
        if (action) action();
    }
}

// [SECTION] HoldKey

namespace {
// `pressedAt` is set from press to release and so also marks a press in progress. `down` and
// `lifted` are stored only so that look() can report them between frames.
struct HoldState {
    std::optional<double> pressedAt;  // host seconds
    bool wasOn = false;
    bool down = false;
    bool lifted = false;
    Animated offset;
    Animated raised{1};
    Animated liftedFill;
    Animated pressed;
};
}  // namespace

// Compares ImGui's active flag with the stored press to find the frame of a press and of a
// release, tells the owner, then moves the springs and draws the face over an invisible button.
void HoldKey::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    const KeyLabel label{.title = title, .glyph = glyph, .lit = isOn};
    const KeyStyle::Padding pad = glyph ? KeyStyle::Padding{0, 0, 0, 0} : KeyStyle::Padding{5, 10, 5, 10};
    const ImVec2 inner = label.size();
    const ImVec2 size{inner.x + pad.leading + pad.trailing, inner.y + pad.top + pad.bottom};
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton(idText, size);
    // The state sits directly under the item's id, the one look() is given, and not under a part
    // id as the other controls' does.
    const ImGuiID id = ImGui::GetItemID();
    const bool active = ImGui::IsItemActive();
    const bool hovering = ImGui::IsItemHovered();
    panelKeysHelpTip(help);

    bool appeared = false;
    HoldState& state = kit.state<HoldState>(id, &appeared);
    // The closures may end this frame's drawing of the owner, so the state is settled before each call.
    if (active && !state.pressedAt) {
        state.pressedAt = hostSeconds();
        // Remembered at the press because set(true) makes `isOn` true by the time of the release,
        // which could then no longer tell a fresh press from a click on a latched key.
        state.wasOn = isOn;
        if (!isOn) {
            panelKeysTap(Haptics::Pattern::generic);
            if (set) set(true);
        }
    } else if (!active && state.pressedAt) {
        // An off key released after 0.1 s fails both tests below and stays on. The next press
        // finds `wasOn` true, so its release turns the key off however short it was. An off key
        // held for 0.4 s goes off through the time test.
        const double held = hostSeconds() - *state.pressedAt;
        state.pressedAt.reset();
        if (held >= kHold - kPanelKeysClockSlack || state.wasOn) {
            panelKeysTap(Haptics::Pattern::generic);
            if (set) set(false);
        }
    }

    // On the press frame `isOn` is still false, and the stored press alone makes the key show
    // down. A key that is down never counts as lifted.
    state.down = isOn || state.pressedAt.has_value();
    state.lifted = hovering && !state.down;
    const Face::Fills target = Face::fills(state.down, state.lifted);
    // In points, with y growing downwards: a pressed key sinks by 1, a hovered one rises by 0.5,
    // and one at rest sits at 0.
    panelKeysFollow(state.offset, state.down ? 1 : state.lifted ? -0.5 : 0, appeared, Animation::tapSpring);
    panelKeysFollow(state.raised, target.raised, appeared, Animation::tapSpring);
    panelKeysFollow(state.liftedFill, target.lifted, appeared, Animation::tapSpring);
    panelKeysFollow(state.pressed, target.pressed, appeared, Animation::tapSpring);

    // Only the drawing moves. The button keeps its place at `corner`, so the key's own movement
    // cannot slide it out from under the pointer and make the hover flicker.
    const float dy = static_cast<float>(state.offset.value());
    const ImVec2 min{corner.x, corner.y + dy}, max{corner.x + size.x, corner.y + size.y + dy};
    Face::draw(ImGui::GetWindowDrawList(), {min, max, KeyFace::kRadius},
               {state.raised.value(), state.liftedFill.value(), state.pressed.value()}, KeyFace::kSize,
               kit.theme());
    Painter painter = Painter::window();
    label.draw(painter, {min.x + pad.leading, min.y + pad.top}, partId(idText, "glyph"));
}

HoldKey::Look HoldKey::look(ImGuiID id) {
    KitContext& kit = KitContext::current();
    // A key that is not on screen reports the default look, and its state is not asked for.
    if (!kit.onScreen(id)) return {};
    const HoldState& s = kit.state<HoldState>(id);
    return {s.down, s.lifted, s.offset.value(), {s.raised.value(), s.liftedFill.value(), s.pressed.value()}};
}

// [SECTION] GlyphButton

namespace {
struct GlyphState {
    Animated hover;
    TextFade glyph;
};
}  // namespace

RGB GlyphButton::colour(const Theme& theme, bool hovering, bool dim) {
    if (hovering) return theme.ink;
    return theme.ink.movedTowards(theme.bg, dim ? 0.66 : 0.1);
}

void GlyphButton::show(const char* id) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    GlyphState& state = kit.state<GlyphState>(partId(id, "glyph"), &appeared);
    // Followed before the button, so that the drawing closure sees this frame's fade. The button
    // is measured with the new glyph, so its size changes at once while the old symbol is still
    // fading out.
    state.glyph.follow(glyph, appeared, kit.deltaTime());
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const bool clicked = QuietButtonStyle{}.button(id, face.measure(glyph), [&](ImVec2 at) {
        const Theme& theme = kit.theme();
        // Hover is read inside the drawing closure and relies on this button being the last item
        // at that point. The blend starts from the unhovered colour, and the spring supplies the
        // way to ink.
        panelKeysFollow(state.hover, ImGui::IsItemHovered() ? 1 : 0, appeared, Animation::tapSpring);
        const RGB shown =
            colour(theme, false, dim).movedTowards(theme.ink, std::clamp(state.hover.value(), 0.0, 1.0));
        Painter painter = Painter::window();
        const double fade = state.glyph.opacity();
        // While one symbol replaces another both are drawn in the same place, their opacities
        // adding up to 1: at a fade of 0.25 the old one has 0.75.
        if (state.glyph.crossing()) painter.text(face, at, state.glyph.previous, shown, 1 - fade);
        painter.text(face, at, state.glyph.shown, shown, fade);
    });
    panelKeysHelpTip(help);
    if (clicked && action) action();
}

// [SECTION] PanelLamp

namespace {
struct LampState {
    Animated lit;
};
const RGB kPanelKeysWhite{1, 1, 1};
}  // namespace

PanelLamp::Layers PanelLamp::layers(double lit) {
    const double l = std::clamp(lit, 0.0, 1.0);
    // A dark lamp keeps a highlight of 0.35, so its lens still reads as glass. At half light the
    // glow is 0.225, the lens shadow 0.45 and the highlight 0.45.
    return {.glow = 0.45 * l, .litLens = l, .lensShadow = 0.9 * l, .highlight = 0.35 + 0.2 * l};
}

// Paints from back to front: glow, housing, lens shadow, dark lens, lit lens, highlight. It keeps
// no state, so a caller can show any brightness directly; draw() adds the fade.
void PanelLamp::drawLit(Painter& painter, ImVec2 topLeft, float size, double lit, const Theme& theme) {
    const float s = std::max(size, 0.0f);
    const float lens = 0.62f * s;
    const ImVec2 c{topLeft.x + s / 2, topLeft.y + s / 2};
    const Layers shown = layers(lit);
    const RGB& live = theme.live;

    // For a size of 12 the glow is solid out to 14.4 − 8.4 = 6 points, the housing's edge, and
    // clear at 22.8.
    painter.softCircle(c, 1.2f * s, 0.7f * s, live, shown.glow);
    // The face draws straight into an ImGui list, so a painter without one skips the housing.
    if (painter.list())
        Face{.shape = FaceShape::circle(c, s), .down = true, .lifted = false, .size = s}.draw(painter.list(),
                                                                                              theme);
    // The lens's gradients are centred a little above and left of its middle.
    const ImVec2 focus{c.x + (0.45f - 0.5f) * lens, c.y + (0.42f - 0.5f) * lens};
    // The focus lies about 0.09 of the lens from its middle, so the far edge is about 0.59 away
    // from it. Ending at 0.62 puts the last stop just past the rim, and the gradient never runs
    // flat inside the lens.
    const float end = 0.62f * lens;
    painter.softCircle(c, lens / 2, lens / 2, live, shown.lensShadow);
    painter.radial(c, lens / 2, focus,
                   {{0, {live.darkened(0.55), 1}},
                    {end / 2, {live.darkened(0.72), 1}},
                    {end, {live.darkened(0.82), 1}}});
    // The lit lens lies over the dark one, which is always opaque, so its opacity alone carries
    // the lamp from dark to lit.
    painter.radial(c, lens / 2, focus,
                   {{0, {kPanelKeysWhite, 1}},
                    {end / 3, {live.movedTowards(kPanelKeysWhite, 0.35), 1}},
                    {end * 2 / 3, {live, 1}},
                    {end, {live.darkened(0.15), 1}}},
                   shown.litLens);
    painter.softCircle({c.x - 0.16f * lens, c.y - 0.18f * lens}, 0.14f * lens, 0.3f, kPanelKeysWhite,
                       shown.highlight);
}

void PanelLamp::draw(Painter& painter, ImVec2 topLeft, ImGuiID id) const {
    KitContext& kit = KitContext::current();
    bool appeared = false;
    LampState& state = kit.state<LampState>(id, &appeared);
    panelKeysFollow(state.lit, on ? 1 : 0, appeared, Animation::tapSpring);
    drawLit(painter, topLeft, size, state.lit.value(), kit.theme());
}

void PanelLamp::show(const char* id) const {
    // Read before Dummy, which moves the cursor on past the lamp.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({size, size});
    Painter painter = Painter::window();
    draw(painter, at, ImGui::GetID(id));
}

// [SECTION] PulseDot

RGB PulseDot::colour(const Theme& theme, Pulse pulse, double brightness) {
    const std::size_t n = theme.sources.size();
    // The test for no sources also keeps the remainder from dividing by zero. With three sources,
    // the pulse at place 4 takes the one at index 1.
    const RGB base = n == 0 ? theme.ink : theme.sources[static_cast<std::size_t>(pulse) % n];
    return base.mixed(theme.bg, (1 - brightness) * 0.65);
}

void PulseDot::draw(Painter& painter, ImVec2 topLeft) const {
    const Theme& theme = KitContext::current().theme();
    painter.circle({topLeft.x + kSize / 2, topLeft.y + kSize / 2}, kSize / 2,
                   colour(theme, pulse, brightness));
}

void PulseDot::show() const {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy({kSize, kSize});
    Painter painter = Painter::window();
    draw(painter, at);
}

// [SECTION] KeyTray

namespace {
constexpr float kTrayInset = 3;   // points around the row, and between its parts
constexpr float kLampMargin = 6;  // points either side of the lamp
constexpr float kKeyLabelHeight = 20;
constexpr float kPanelKeysIconGap = 7;  // points between a key's icon and its title
constexpr KeyStyle::Padding kPanelKeysKeyPadding{4, 10, 4, 10};
}  // namespace

// Measures every key first, because the recess is painted beneath them and needs the full width,
// then places the keys and the lamp from left to right. The choice is only returned, so the owner
// hears of it after the whole tray is drawn.
std::optional<std::size_t> showKeyTray(const char* id, const std::vector<KeyTrayKey>& keys,
                                       std::optional<bool> lamp) {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace font = Font::ui15();
    const ImVec2 topLeft = ImGui::GetCursorScreenPos();

    std::vector<ImVec2> labels;
    // Starts with the left inset; each part then adds its own width and the inset after it.
    float width = kTrayInset;
    for (const KeyTrayKey& key : keys) {
        const ImVec2 text = font.measure(key.title);
        labels.push_back({DotIconView::kSize + kPanelKeysIconGap + text.x, kKeyLabelHeight});
        width += labels.back().x + kPanelKeysKeyPadding.leading + kPanelKeysKeyPadding.trailing + kTrayInset;
    }
    // With a lamp of 9 points this adds 6 + 9 + 6 + 3 = 24.
    if (lamp) width += kLampMargin + KeyTray<int>::kLampSize + kLampMargin + kTrayInset;
    // An empty tray still gets its right inset, which makes it 6 points wide.
    if (keys.empty() && !lamp) width += kTrayInset;
    // 20 + 4 + 4 = 28 points, and 34 with the two insets, the same figure the recess is given as
    // its face size.
    const float keyHeight = kKeyLabelHeight + kPanelKeysKeyPadding.top + kPanelKeysKeyPadding.bottom;
    const ImVec2 size{width, keyHeight + 2 * kTrayInset};
    Face{.shape = {topLeft, {topLeft.x + size.x, topLeft.y + size.y}, 9},
         .down = true,
         .lifted = false,
         .size = 34}
        .draw(ImGui::GetWindowDrawList(), theme);

    std::optional<std::size_t> chosen;
    ImGui::PushID(id);
    float x = topLeft.x + kTrayInset;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const KeyTrayKey& key = keys[i];
        // The index keeps the keys' identical "key" and "icon" names apart. State therefore
        // belongs to a place in the row, not to a title.
        ImGui::PushID(static_cast<int>(i));
        ImGui::SetCursorScreenPos({x, topLeft.y + kTrayInset});
        const ImGuiID iconId = ImGui::GetID("icon");
        const bool clicked = KeyStyle{.sunk = key.selected, .padding = kPanelKeysKeyPadding}.button(
            "key", labels[i], [&](ImVec2 at) {
                Painter painter = Painter::window();
                DotIconView{.icon = key.icon, .colour = theme.ink, .playing = false, .once = 0}.draw(
                    painter, {at.x, at.y + (kKeyLabelHeight - DotIconView::kSize) / 2}, iconId);
                const ImVec2 text = font.measure(key.title);
                painter.text(
                    font,
                    {at.x + DotIconView::kSize + kPanelKeysIconGap, at.y + (kKeyLabelHeight - text.y) / 2},
                    key.title, key.selected ? theme.ink : theme.ink.movedTowards(theme.bg, 0.38));
            });
        panelKeysHelpTip(key.help);
        // A click on the selected key gives no tap and is not reported.
        if (clicked && !key.selected) {
            panelKeysTap(Haptics::Pattern::alignment);
            chosen = i;
        }
        ImGui::PopID();
        // Must add the same amounts as the width loop above, or the keys would drift out of line
        // with the recess.
        x += labels[i].x + kPanelKeysKeyPadding.leading + kPanelKeysKeyPadding.trailing + kTrayInset;
    }
    if (lamp) {
        Painter painter = Painter::window();
        const float s = KeyTray<int>::kLampSize;
        PanelLamp{.on = *lamp, .size = s}.draw(painter, {x + kLampMargin, topLeft.y + (size.y - s) / 2},
                                               ImGui::GetID("lamp"));
    }
    ImGui::PopID();
    // The keys have moved the cursor about, so it goes back to the corner and one Dummy covers the
    // whole tray. The surrounding layout then sees a single item of the tray's size.
    ImGui::SetCursorScreenPos(topLeft);
    ImGui::Dummy(size);
    return chosen;
}

}  // namespace tessaron
