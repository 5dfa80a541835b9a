/*
 * Lays one group's controls along a single row and turns each click into a call on the model. The
 * fold button, name and member keys are placed from the left by advancing `x`; the switch, ⋯,
 * percentage and slider are placed from the right by drawing back `right`; the name is cut so the
 * two runs don't meet. The header reads its own copies of the group and its cards and never writes
 * to them, so a change shows once a header is built from the changed model. The ⋯ button and the
 * right click both get their entries from `sections()`, and a null model leaves everything drawn
 * but without effect.
 */
#include "panel/group_header.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "cards/action_menu_items.h"
#include "cards/more_button.h"
#include "kit/dot_glyph_views.h"
#include "kit/dot_slider.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/setting_switch.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "model/effect_kind.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// Both are fractions of the way from the ink to the background, so the larger one gives the weaker
// colour: 0.38 for secondary marks, 0.66 for things that are switched off.
constexpr double kGroupHeaderDim = 0.38;
constexpr double kGroupHeaderFaint = 0.66;

}  // namespace

// The mix isn't clamped here: 1.0 reads "100%", and a value above 1 would read above 100%.
std::string GroupHeader::percentText(double mix) {
    return std::to_string(static_cast<long long>(std::round(mix * 100))) + "%";
}

std::string GroupHeader::foldHelp() const { return group.folded ? "Show its cards" : "Fold it to this row"; }

std::string GroupHeader::keyHelp(const EffectLayer& card) {
    return "Turn " + std::string(title(card.kind)) + (card.enabled ? " off" : " on");
}

// Each action captures the model pointer and the group's id by value, because it can run after
// this header is gone. The titles are fixed when the list is made, from the header's copy of the
// group, while the actions toggle whatever state the model has when they run.
std::vector<ActionSection> GroupHeader::sections() const {
    AppModel* app = model;
    const Uuid id = group.id;
    ActionSection main{.title = "This group"};
    main.items.push_back(
        {.title = "Rename", .detail = "Call it what it does.", .icon = "Kind", .run = [app, id] {
             if (app) app->renameGroup(id);
         }});
    main.items.push_back({.title = group.folded ? "Unfold" : "Fold",
                          .detail = group.folded ? "Show its cards." : "Just this row.",
                          .icon = "Kind",
                          .run = [app, id] {
                              // The inner lambda captures by reference, so it relies on
                              // `withSpring` calling it before returning. The model change has to
                              // happen inside that call for the spring to apply to it.
                              if (app)
                                  Animation::withSpring(Animation::softSpring,
                                                        [&] { app->toggleGroupFolded(id, "Fold Group"); });
                          }});
    main.items.push_back({.title = group.enabled ? "Turn Off" : "Turn On",
                          .detail = "Every card in it, together.",
                          .icon = "Glow",
                          .run = [app, id] {
                              if (app)
                                  Animation::withSpring(Animation::uiSpring,
                                                        [&] { app->toggleGroupEnabled(id, "Turn Group"); });
                          }});
    // This section has no title, which sets Ungroup apart from the entries under "This group".
    ActionSection rest;
    rest.items.push_back(
        {.title = "Ungroup", .detail = "Back to cards on their own. Nothing else changes.", .run = [app, id] {
             if (app) Animation::withSpring(Animation::softSpring, [&] { app->ungroup(id); });
         }});
    return {main, rest};
}

void GroupHeader::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const RGB dim = theme.ink.movedTowards(theme.bg, kGroupHeaderDim);
    const RGB faint = theme.ink.movedTowards(theme.bg, kGroupHeaderFaint);
    // The item names below ("fold", "more", "menu") are the same in every header, so this scope is
    // what keeps two groups' controls and popups apart.
    ImGui::PushID(id);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    Rule{}.show(width);
    // The rule takes the first point, so the 40-point row begins one point lower and its centre
    // lies 21 points below the top.
    const float rowTop = top.y + 1;
    const float middle = rowTop + kRow / 2;
    Painter painter = Painter::window();
    const FontFace face = Font::ui13();
    // Covers every control up to the matching `EndDisabled`, but not the right click, which tests
    // `takesClicks` for itself.
    if (!takesClicks) ImGui::BeginDisabled();

    // The fold button: "›", turned a quarter while the group is open.
    float x = top.x;
    ImGui::SetCursorScreenPos({x, rowTop});
    // The button takes the full height of the row, so the area that answers a click is much larger
    // than the small chevron drawn in it.
    if (ImGui::InvisibleButton("fold", {kFold, kRow}) && model) {
        const Uuid gid = group.id;
        AppModel* app = model;
        Animation::withSpring(Animation::softSpring, [&] { app->toggleGroupFolded(gid, "Fold Group"); });
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", foldHelp().c_str());
    {
        const ImVec2 c{x + kFold / 2, middle};
        const float s = 3.5f;
        // Two strokes meet at the tip. Folded, the tip is 1.75 points right of the centre and the
        // ends 3.5 above and below; open, the same offsets with x and y exchanged make it point
        // down.
        if (group.folded) {
            painter.line({c.x - s / 2, c.y - s}, {c.x + s / 2, c.y}, dim, 1.4f);
            painter.line({c.x + s / 2, c.y}, {c.x - s / 2, c.y + s}, dim, 1.4f);
        } else {
            painter.line({c.x - s, c.y - s / 2}, {c.x, c.y + s / 2}, dim, 1.4f);
            painter.line({c.x, c.y + s / 2}, {c.x + s, c.y - s / 2}, dim, 1.4f);
        }
    }
    x += kFold + kSpacing;

    // The name, cut to the room the members' keys and the trailing controls leave it.
    const float trailing = SettingSwitch::kSize.x + MoreButton::size().x + kPercent + kSlider + 4 * kSpacing +
                           face.measure("Mix").x + kSpacing;
    // Each card takes 24 points, a 20-point key and the 4 after it, so three cards take 72 from
    // the name.
    const float keys = static_cast<float>(members.size()) * (kKey + kKeySpacing);
    // The room is what lies between `x` and the keys, less one spacing after the name. In a narrow
    // panel that can fall below zero, so it is held at 0.
    const std::string name =
        middleTruncated(face, group.name, std::max(top.x + width - trailing - keys - kSpacing - x, 0.0f));
    const ImVec2 nameSize = face.measure(name);
    painter.text(face, {x, middle - nameSize.y / 2}, name, group.enabled ? theme.ink : faint);
    // Advances by the width of the text as cut, not by the room it was given, so the keys follow
    // straight after a short name.
    x += nameSize.x + kSpacing;

    // A key per card, pressed in while the card is on, showing the card's effect glyph.
    for (const EffectLayer& card : members) {
        // The card's own id scopes its key, so the key's state follows the card when the members
        // change order.
        ImGui::PushID(card.id.text().c_str());
        ImGui::SetCursorScreenPos({x, middle - kKey / 2});
        const RGB glyphColour = card.enabled ? theme.ink : faint;
        // The callback draws the glyph at the place the key hands it, `at`, rather than at one
        // worked out here, so the glyph goes wherever the key's face puts its content.
        const bool clicked =
            KeyStyle{.sunk = card.enabled, .padding = {kKeyInset, kKeyInset, kKeyInset, kKeyInset}}.button(
                "key", {kGlyph, kGlyph}, [&](ImVec2 at) {
                    Painter glyphPainter = Painter::window();
                    EffectGlyph{.frames = EffectGlyph::loop(card.kind), .colour = glyphColour}.draw(
                        glyphPainter, at, kGlyph);
                });
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", keyHelp(card).c_str());
        if (clicked && model) {
            KitContext::current().haptics().perform(Haptics::Pattern::generic);
            AppModel* app = model;
            const Uuid cid = card.id;
            Animation::withSpring(Animation::uiSpring, [&] { app->toggleCard(cid); });
        }
        ImGui::PopID();
        x += kKey + kKeySpacing;
    }

    // From the trailing edge: the switch, ⋯, the percentage, the slider and "Mix".
    float right = top.x + width;
    right -= SettingSwitch::kSize.x;
    ImGui::SetCursorScreenPos({right, middle - SettingSwitch::kSize.y / 2});
    {
        AppModel* app = model;
        const Uuid gid = group.id;
        // The action sets the state the switch reports instead of toggling, so the group ends up
        // as the switch shows even if the model changed in between. The step's name follows the
        // same value.
        SettingSwitch{.on = group.enabled,
                      .label = group.name,
                      .action =
                          [app, gid](bool on) {
                              if (!app) return;
                              Animation::withSpring(Animation::uiSpring, [&] {
                                  app->setGroupEnabled(gid, on ? "Turn Group On" : "Turn Group Off", on);
                              });
                          }}
            .show("switch");
    }
    right -= kSpacing + MoreButton::size().x;
    ImGui::SetCursorScreenPos({right, middle - MoreButton::size().y / 2});
    // The list is made when the dropdown opens, after this header (drawn anew each frame) has gone.
    MoreButton{.help = "Everything this group can do",
               .sections = [header = *this] { return header.sections(); }}
        .show("more");
    right -= kSpacing + kPercent;
    const FontFace mono = Font::mono12();
    const std::string pct = percentText(group.mix);
    const ImVec2 ps = mono.measure(pct);
    // The text is set against the right edge of its 38-point slot, so the slider to its left stays
    // put as "9%" grows to "100%".
    painter.text(mono, {right + kPercent - ps.x, middle - ps.y / 2}, pct, dim);
    right -= kSpacing + kSlider;
    ImGui::SetCursorScreenPos({right, middle - DotSlider::kHeight / 2});
    {
        AppModel* app = model;
        const Uuid gid = group.id;
        DotSlider{.value = group.mix,
                  .label = "How much of what the group does shows",
                  .detent = 1.0,
                  .onChange =
                      [app, gid](double v) {
                          // Dragging and resetting pass the same step name, so both read alike in
                          // the undo history.
                          if (app) app->setGroupMix(gid, "Change Group Mix", v);
                      },
                  .onReset =
                      [app, gid] {
                          if (app) app->resetGroupMix(gid, "Change Group Mix");
                      }}
            .show("mix", kSlider);
    }
    const ImVec2 mixSize = face.measure("Mix");
    painter.text(face, {right - kSpacing - mixSize.x, middle - mixSize.y / 2}, "Mix", dim);
    // Ends before the popup is drawn, so the menu doesn't take on the disabled state.
    if (!takesClicks) ImGui::EndDisabled();

    // The whole header answers a right click with the group's menu.
    const bool inside = takesClicks && ImGui::IsMouseHoveringRect(top, {top.x + width, rowTop + kRow}) &&
                        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    // The rectangle test knows nothing of ImGui's disabled state or of windows lying on top, so
    // `takesClicks` and the window's hover test are joined to it. The flag keeps the hover test
    // true while another item is held.
    if (inside && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("menu");
    {
        MenuPopupStyle style;
        if (ImGui::BeginPopup("menu")) {
            // The list is made again on each frame the menu is open, so its titles follow the
            // group as this header has it.
            ActionMenuItems{sections()}.show();
            ImGui::EndPopup();
        }
    }
    // The controls above moved the cursor about, so it returns to the corner and one item of the
    // full width and 41 points is laid down. Without it, whatever follows would start from the
    // last control's position.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({width, static_cast<float>(kHeight)});
    ImGui::PopID();
}

}  // namespace tessaron
