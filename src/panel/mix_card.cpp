// The card is drawn from the model on every frame; it keeps only its RowFocus. A line is laid out by
// hand: the key, the title button and from the trailing edge back the switch, ⋯, the arrows, the chip
// and the count.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "app/app_model.h"
#include "cards/action_menu_items.h"
#include "cards/animate_card.h"
#include "cards/more_button.h"
#include "cards/setting_rows.h"
#include "kit/dot_glyph_views.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/setting_switch.h"
#include "kit/spring.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/values/dot_icon.h"
#include "kit/with_spring.h"
#include "panel/blend_mix_rows.h"
#include "panel/layer_switch.h"
#include "panel/mix_card.h"
#include "platform/core/haptics.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// How far the ink is moved towards the background: the dim tint marks the header's note, and the
// fainter one the numbers, arrows, counts with something on and the titles of layers that are off.
constexpr double kMixCardDim = 0.38;
constexpr double kMixCardFaint = 0.66;
constexpr float kMixCardTitleSpacing = 6;  // points inside the title button
constexpr float kAfterCount = 6;           // points after the count and the chip
constexpr float kChipPadX = 5;
constexpr float kChipPadY = 1;

// Kept between frames under the card's ImGui ID. The tops and the list of ids work together:
// comparing the list with the present one tells a slide from a plain change of height.
struct MixCardCardState {
    RowFocus focus;
    // Each entry's drawn top (points below the card's top), easing to its place when the layers move.
    std::map<Uuid, Animated> tops;
    // Empty before the first frame, which is how show() knows not to slide anything in at first.
    std::vector<Uuid> ids;  // the media layers in the last frame, top first
};

// A text at x, centred on the line's middle; returns its width.
float textAt(Painter& painter, const FontFace& face, float x, float middle, const std::string& text,
             const RGB& colour) {
    const ImVec2 size = face.measure(text);
    painter.text(face, {x, middle - size.y / 2}, text, colour);
    return size.x;
}

// The title button: the number, the title cut in the middle to what is left, and "›"; a click opens the
// layer with an alignment tick inside the standard spring.
void titleButton(const char* id, float x, float middle, float maxRight, const std::string& number,
                 const std::string& title, const RGB& titleColour, const std::string& help, AppModel* model,
                 const LayerRef& layer) {
    // The button is laid out before anything is drawn: the title is cut to fit, the click area is
    // sized from the cut text, and the three texts are then painted over it with the same gaps.
    // maxRight is the x the trailing pieces have left free.
    const Theme& theme = KitContext::current().theme();
    const RGB faint = theme.ink.movedTowards(theme.bg, kMixCardFaint);
    const FontFace face = Font::ui13();
    const float numberWidth = face.measure(number).x;
    const float arrowWidth = face.measure("\u203a").x;
    // Number, gap, title, gap and arrow share the line, so the title gets what the other four
    // leave. With x 60, maxRight 300, a number 8 wide and an arrow 5 wide, that is 300 - 60 - 8 -
    // 5 - 12 = 215. It stops at 0 when the trailing pieces take all the room.
    const float room = std::max(maxRight - x - numberWidth - arrowWidth - 2 * kMixCardTitleSpacing, 0.0f);
    const std::string cut = middleTruncated(face, title, room);
    // Measured from the cut title, so the click area ends at the arrow and the empty stretch after
    // it stays outside the button.
    const float width =
        numberWidth + kMixCardTitleSpacing + face.measure(cut).x + kMixCardTitleSpacing + arrowWidth;
    // A fixed sample gives the height, so it does not depend on the title, which may be cut to
    // nothing.
    const float height = face.measure("Ag").y;
    ImGui::SetCursorScreenPos({x, middle - height / 2});
    if (ImGui::InvisibleButton(id, {width, height}) && model) {
        KitContext::current().haptics().perform(Haptics::Pattern::alignment);
        Animation::withSpring(Animation::uiSpring, [&] { model->openLayer(layer); });
    }
    // Asks about the invisible button above, so no other ImGui item may be submitted in between.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", help.c_str());
    Painter painter = Painter::window();
    float tx = x;
    tx += textAt(painter, face, tx, middle, number, faint) + kMixCardTitleSpacing;
    tx += textAt(painter, face, tx, middle, cut, titleColour) + kMixCardTitleSpacing;
    textAt(painter, face, tx, middle, "\u203a", faint);
}

}  // namespace

std::string MixCard::keyHelp(bool on) {
    return on ? "Take this layer out of the mix" : "Put this layer back in the mix";
}

// No value means nothing is drawn, and the caller then gives the room to the title.
std::optional<std::string> MixCard::countText(std::int64_t on, std::int64_t all) {
    return LayerSwitch::countText({.all = all, .on = on});
}

// Joins the triggers that switch this layer or drive its mix, in the order of the links: labels
// "A" and "B" give "A · B". Links of other kinds are passed over before their id is compared.
std::optional<std::string> MixCard::linkChip(const std::vector<ControlMapping>& links, const Uuid& layer) {
    std::string text;
    for (const ControlMapping& link : links) {
        const auto kind = link.action.kind;
        if (kind != ControlMapping::Action::Kind::layerOn && kind != ControlMapping::Action::Kind::layerMix)
            continue;
        if (link.action.id != layer) continue;
        if (!text.empty()) text += " \u00b7 ";
        text += link.trigger.label();
    }
    // Without a match there is no value rather than an empty text, so show() does not draw an
    // empty outline.
    if (text.empty()) return std::nullopt;
    return text;
}

void MixCard::blendMixRows(AppModel& model, const MediaLayer& layer) { BlendMixRows::show(model, layer); }

// Two positions run side by side: y is the settled layout, and lineTop is where an entry is drawn
// while it slides towards it. Within a line, x starts at the trailing edge and moves left past
// each piece, and what remains goes to the title button, which is why that comes last. Without a
// model nothing is pushed or drawn.
void MixCard::show(const char* id) const {
    if (!model) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const RGB dim = theme.ink.movedTowards(theme.bg, kMixCardDim);
    const RGB faint = theme.ink.movedTowards(theme.bg, kMixCardFaint);
    const FontFace face = Font::ui13();
    const FontFace small = Font::ui10_5();
    // The callbacks below capture this pointer by value, so they do not refer back to the card.
    AppModel* m = model;
    ImGui::PushID(id);
    MixCardCardState& state = kit.state<MixCardCardState>(ImGui::GetID("card"));
    RowFocusScope scope(state.focus);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float right = at.x + width;
    Painter painter = Painter::window();
    const Stack& stack = m->stack.get();
    const std::vector<MediaLayer>& upper = stack.upper;
    float y = at.y;

    // The top rule and the header.
    ImGui::SetCursorScreenPos({at.x, y});
    Rule{}.show(width);
    y += 1;
    {
        const float middle = y + kLine / 2;
        DotIconView{.icon = &DotIcon::forLabel("Over it"), .colour = theme.ink}.draw(
            painter, {at.x + (kKey - DotIconView::kSize) / 2, middle - DotIconView::kSize / 2},
            ImGui::GetID("icon"));
        // Starts at the same x as the title buttons below, so "Mix" lines up with the layers'
        // numbers.
        textAt(painter, face, at.x + kKey + kSpacing + kGap + kSpacing, middle, "Mix", theme.ink);
        const std::string note = "Top over bottom";
        textAt(painter, face, right - face.measure(note).x, middle, note, dim);
        y += kLine;
    }

    // The media layers from the top of the stack down; a change of their list moves the entries on the
    // slow spring.
    std::vector<Uuid> ids;
    // The test comes before the decrement, so three layers give 2, 1, 0 and an empty stack gives
    // none, without the unsigned index being used after it wraps.
    for (std::size_t k = upper.size(); k-- > 0;) ids.push_back(upper[k].id);
    // True just in the frame where the list differs from the last one; the frames after it carry
    // the slide on through place.moving(). A first frame, or a list that was empty, starts no
    // slide.
    const bool moved = !state.ids.empty() && ids != state.ids && !kit.reduceMotion();
    state.ids = ids;
    // Filled afresh from the layers present now, so the tops of removed layers drop out when it
    // replaces the old map.
    std::map<Uuid, Animated> tops;
    for (std::size_t k = upper.size(); k-- > 0;) {
        const MediaLayer& layer = upper[k];
        const bool top = k + 1 == upper.size();
        const bool bottom = k == 0;
        // The base layer is 1, so the lowest media layer, at index 0, is 2.
        const std::string number = std::to_string(k + 2);
        const Uuid lid = layer.id;
        // The ID comes from the layer and not its index, so a held button or an open menu stays
        // with its layer when the order changes.
        ImGui::PushID(lid.text().c_str());
        // Measured from the card's top, so scrolling the panel does not count as a move.
        const float natural = y - at.y;
        auto known = state.tops.find(lid);
        // A layer not seen in the last frame starts at its place instead of sliding in.
        Animated place = known == state.tops.end() ? Animated(natural) : known->second;
        // A reorder, or a slide already under way, eases to the new place. Otherwise the place
        // changed for another reason, such as rows above growing taller, and the entry jumps so
        // that it keeps up with the layout.
        if (place.target() != natural) {
            if (moved || place.moving()) {
                place.animate(natural, Animation::softSpring);
            } else {
                place.jump(natural);
            }
        }
        // Stepped after the target is set, so a slide begins in the same frame as the change, and
        // stored after the step so that the next frame goes on from here.
        place.step(kit.deltaTime());
        tops[lid] = place;
        const float lineTop = at.y + static_cast<float>(place.value());
        const float middle = lineTop + kLine / 2;

        // 1. The key: the layer's picture on a key, sunk while the layer is on.
        ImGui::SetCursorScreenPos({at.x, middle - kKey / 2});
        bool keyHovered = false;
        const bool toggled = KeyStyle{.sunk = layer.enabled, .padding = {0, 0, 0, 0}}.button(
            "key", {kKey, kKey}, [&](ImVec2 corner) {
                // Asked before the thumbnail is drawn, since a later item would become the one
                // IsItemHovered answers for.
                keyHovered = ImGui::IsItemHovered();
                const ImVec2 thumb = ImVec2(LayerThumb::kCardWidth, LayerThumb::kCardHeight);
                ImGui::SetCursorScreenPos({corner.x + (kKey - thumb.x) / 2, corner.y + (kKey - thumb.y) / 2});
                LayerThumb{.source = layer.source,
                           .file = layer.source.mediaPath,
                           .on = layer.enabled,
                           .size = thumb}
                    .show("thumb");
            });
        if (keyHovered) ImGui::SetTooltip("%s", keyHelp(layer.enabled).c_str());
        if (toggled) {
            kit.haptics().perform(Haptics::Pattern::generic);
            Animation::withSpring(Animation::uiSpring, [&] { m->toggleMediaLayer(lid); });
        }

        // From the trailing edge back: the switch, ⋯, ↓, ↑, the chip and the count.
        float x = right - SettingSwitch::kSize.x;
        ImGui::SetCursorScreenPos({x, middle - SettingSwitch::kSize.y / 2});
        SettingSwitch{.on = layer.enabled,
                      .label = "Layer " + number + " in the mix",
                      .help = keyHelp(layer.enabled),
                      .action =
                          [m, lid](bool on) {
                              Animation::withSpring(Animation::uiSpring,
                                                    [&] { m->setMediaEnabled(lid, on); });
                          }}
            .show("switch");
        x -= 4 + MoreButton::size().x;
        ImGui::SetCursorScreenPos({x, middle - MoreButton::size().y / 2});
        // The menu's callback holds its own copy of the layer instead of a reference into the
        // stack.
        const MediaLayer copy = layer;
        MoreButton{.help = "Everything this layer can do",
                   .sections = [m, copy, top, bottom] { return layerMenu(*m, copy, top, bottom); }}
            .show("more");
        x -= 6;
        // Changes x through the capture, so the order of the calls is the order from the right: ↓
        // ends up to the right of ↑.
        auto arrow = [&](const char* glyph, const char* help, bool dimmed, std::int64_t offset,
                         const char* name) {
            const ImVec2 size = face.measure(glyph);
            x -= size.x;
            ImGui::SetCursorScreenPos({x, middle - size.y / 2});
            GlyphButton{.glyph = glyph,
                        .help = help,
                        .dim = dimmed,
                        .action =
                            [m, lid, offset] {
                                animateCard(CardAnimation::kSlower, [&] { m->moveMediaLayer(lid, offset); });
                            }}
                .show(name);
            x -= kSpacing;
        };
        // The list is drawn from the highest index down, so -1 moves a layer towards index 0 and
        // down the card. The bottom layer has ↓ dimmed and the top one ↑; a single layer has both.
        arrow("\u2193", "Move it under the layer below", bottom, -1, "down");
        arrow("\u2191", "Move it over the layer above", top, +1, "up");
        if (const auto chip = linkChip(m->mappings.get(), lid)) {
            const ImVec2 size = small.measure(*chip);
            const float w = size.x + 2 * kChipPadX, h = size.y + 2 * kChipPadY;
            x -= kAfterCount + w;
            const ImVec2 min{x, middle - h / 2}, max{x + w, middle + h / 2};
            painter.text(small, {min.x + kChipPadX, min.y + kChipPadY}, *chip, theme.ink);
            painter.outline(min, max, theme.ink, 0.5f, 0.6, h / 2);
            x -= kSpacing;
        }
        const AppModel::CardCount count = m->layerCards(LayerRef::upper(lid));
        if (const auto text = countText(count.on, count.all)) {
            const ImVec2 size = small.measure(*text);
            x -= kAfterCount + size.x;
            // A count with nothing on is drawn in full ink, so it stands out from the faint ones.
            painter.text(small, {x, middle - size.y / 2}, *text, count.on > 0 ? faint : theme.ink);
            x -= kSpacing;
        }

        // 2, 3. The clear square, then the title button.
        titleButton("title", at.x + kKey + kSpacing + kGap + kSpacing, middle, x, number, layer.title(),
                    layer.enabled ? theme.ink : faint, "Edit this layer on its own", m, LayerRef::upper(lid));

        // The line's context menu: the same sections as ⋯, as plain items.
        const bool inside = ImGui::IsMouseHoveringRect({at.x, lineTop}, {right, lineTop + kLine}) &&
                            ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
        // The right click counts on the header line alone, not on the rows under it. The popup is
        // opened and begun inside the same layer ID; moving one of the two out of that scope would
        // give them different IDs.
        if (inside && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("menu");
        {
            MenuPopupStyle style;
            if (ImGui::BeginPopup("menu")) {
                ActionMenuItems{layerMenu(*m, layer, top, bottom)}.show();
                ImGui::EndPopup();
            }
        }
        // The rows, faded while the layer is off; they still work.
        ImGui::SetCursorScreenPos({at.x + kLeading, lineTop + kLine});
        {
            StyleAlpha fade(layer.enabled ? 1.0 : kOffRows);
            blendMixRows(*m, layer);
        }
        // Adds the entry's height as drawn, which does not depend on how far it has slid. With y
        // at 100, lineTop at 130 and the rows ending at 210, y grows by 80 plus the bottom margin,
        // so the next entry is placed from the settled layout. It reads the last item, so it must
        // follow the rows directly and come before the rule.
        y += ImGui::GetItemRectMax().y + kRowsBottom - lineTop;
        // The rule over the entry's top.
        ImGui::SetCursorScreenPos({at.x, lineTop});
        Rule{}.show(width);
        ImGui::PopID();
    }

    state.tops = std::move(tops);

    // The base layer's line.
    {
        // Placed from the settled y, so this line does not slide with the entries above it.
        const float lineTop = y;
        ImGui::SetCursorScreenPos({at.x, lineTop});
        Rule{}.show(width);
        const float middle = lineTop + kLine / 2;
        const ImVec2 thumb = ImVec2(LayerThumb::kCardWidth, LayerThumb::kCardHeight);
        ImGui::SetCursorScreenPos({at.x + (kKey - thumb.x) / 2, middle - thumb.y / 2});
        // The local pointer keeps the media alive while its path is read; with no media the
        // thumbnail gets no file.
        const std::shared_ptr<MediaSource> media = m->media.get();
        std::optional<std::string> file;
        if (media) file = media->url().string();
        LayerThumb{.source = stack.source, .file = file, .on = true, .size = thumb}.show("baseThumb");
        float x = right;
        const std::string ground = "The ground";
        x -= face.measure(ground).x;
        textAt(painter, face, x, middle, ground, faint);
        x -= kSpacing;
        const AppModel::CardCount count = m->layerCards(LayerRef::base());
        if (const auto text = countText(count.on, count.all)) {
            const ImVec2 size = small.measure(*text);
            x -= kAfterCount + size.x;
            painter.text(small, {x, middle - size.y / 2}, *text, count.on > 0 ? faint : theme.ink);
            x -= kSpacing;
        }
        titleButton("baseTitle", at.x + kKey + kSpacing + kGap + kSpacing, middle, x, "1",
                    m->baseSourceTitle(), theme.ink, "Edit the bottom layer on its own", m, LayerRef::base());
        y = lineTop + kLine + 4;
    }
    // Goes back to the top and claims the whole card as one item, so what follows in the panel is
    // placed by the settled height and not by the last piece drawn or an entry still sliding.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({width, y - at.y});
    ImGui::PopID();
}

}  // namespace tessaron
