// The card's frame, header and trailing slot, drawn as one immediate-mode view. ImGui lays nothing out
// by itself here: each piece is placed from the header's ends, the flexible space lying between the
// name group and the trailing slot. The header's whole rectangle is an overlappable button under the
// pieces, so a click on no piece opens or folds the card while the pieces keep their own clicks.
//
// The leaving and coming-back steps run on the main queue, each carrying the token of the step that
// waits; they write only the step counter of the view they were started from. The counter lives in a
// block the view state owns: when the view stops being drawn the block goes, its waiting step is
// cancelled and a removal that was waiting for its last step is posted at once instead.
#include "cards/effect_card.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>

#include "cards/action_menu_items.h"
#include "cards/animate_card.h"
#include "cards/card_preview.h"
#include "cards/discover_hooks.h"
#include "cards/live_dots.h"
#include "cards/more_button.h"
#include "cards/setting_rows.h"
#include "kit/card_picture.h"
#include "kit/fonts.h"
#include "kit/key_face.h"
#include "kit/kit_context.h"
#include "kit/knob.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/setting_switch.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "kit/values/key_glyph.h"
#include "model/effect_kind.h"
#include "panel/stack_reorder.h"
#include "platform/core/haptics.h"
#include "platform/core/main_queue.h"

namespace tessaron {

namespace {

constexpr double kEffectCardTooltipDelay = 0.5;  // seconds of hovering before a help shows
constexpr Spring kHover{0.14};
constexpr double kEffectCardPi = 3.14159265358979323846;

// Tests the item submitted last, so the call has to follow its control directly. The timer is
// ImGui's count for the hovered id, not for this help. Passing the text through "%s" keeps a
// percent sign in it from being read as a format.
void effectCardHelpTip(const std::string& help) {
    if (!help.empty() && ImGui::IsItemHovered() &&
        ImGui::GetCurrentContext()->HoveredIdTimer >= kEffectCardTooltipDelay)
        ImGui::SetTooltip("%s", help.c_str());
}

// Moves `value` towards `target` on `spring` (jumping there on the view's first frame), then steps it.
void effectCardFollow(Animated& value, double target, bool appeared, Spring spring, double dt) {
    if (appeared) {
        value.jump(target);
    } else if (value.target() != target) {
        // Retargets just when the target has changed. A caller passes its target on each frame,
        // and starting the spring afresh each time would keep it from running its course.
        value.animate(target, spring);
    }
    value.step(dt);
}

// For opacities: whatever the spring gives, a value below 0 or past 1 never reaches a style alpha.
double unit(const Animated& value) { return std::clamp(value.value(), 0.0, 1.0); }

// The leaving step of one card view and the removal waiting for its last step.
struct EffectCardSteps {
    // 0 while the card stands, up to EffectCard::kSteps when it is gone. Both directions use it,
    // and any value but 0 makes removeWithLeaving turn a new request away.
    int leaving = 0;
    MainQueue::Token token = 0;
    // Set from the start of a removal until just before it runs. Its presence tells leaving from
    // coming back: runSteps adds a last wait for it, and the destructor has work to do just when
    // it is set.
    std::function<void()> action = nullptr;

    EffectCardSteps() = default;
    EffectCardSteps(const EffectCardSteps&) = delete;
    EffectCardSteps& operator=(const EffectCardSteps&) = delete;
    // The view has gone: its steps stop, and a removal it was playing runs at the next drain.
    ~EffectCardSteps() {
        // Without a removal nothing needs cancelling: a coming-back step still in the queue holds
        // a weak pointer, finds the block gone and returns.
        if (!action) return;
        MainQueue::shared().cancel(token);
        MainQueue::shared().post([run = std::move(action)] { animateCard(CardAnimation::kSlower, run); });
    }
};

// Sets the step to values[at], values[at + 1], … one every kStep seconds from now; after the last,
// one more wait, then the waiting removal (if any) inside the slower spring.
void runSteps(const std::shared_ptr<EffectCardSteps>& steps, std::vector<int> values, std::size_t at) {
    // Ends the chain. Coming back stops here once its last value is set, since no action waits; a
    // removal passes once more with `at` equal to the size, which gives the last faded step its
    // own 0.04 s before the card goes.
    if (at >= values.size() && !steps->action) return;
    steps->token = MainQueue::shared().postAfter(
        EffectCard::kStep,
        [weak = std::weak_ptr<EffectCardSteps>(steps), values = std::move(values), at]() mutable {
            // The queued step holds the block weakly. A shared pointer here would keep it alive
            // after the view has gone, and the destructor that hands over a waiting removal would
            // run late.
            const std::shared_ptr<EffectCardSteps> s = weak.lock();
            if (!s) return;
            // The step the token named is now running, so the token is cleared; runSteps stores a
            // new one if another step follows.
            s->token = 0;
            if (at < values.size()) {
                s->leaving = values[at];
                runSteps(s, std::move(values), at + 1);
            } else if (s->action) {
                // The action is taken out and the member set to null before it runs, because a
                // moved-from std::function is not sure to be empty. Should the view state go
                // because of the removal, the destructor then finds nothing and cannot run it a
                // second time.
                std::function<void()> run = std::move(s->action);
                s->action = nullptr;
                animateCard(CardAnimation::kSlower, run);
            }
        });
}

// What one card view keeps from frame to frame, found by the view's ImGui id. `steps` is shared so
// that queued steps can watch it weakly; this state is its one lasting owner.
struct EffectCardCardState {
    std::shared_ptr<EffectCardSteps> steps = std::make_shared<EffectCardSteps>();
    // The header's hover as of the last frame, kept so that the model hears of changes and not of
    // every frame.
    bool hovering = false;
    RowFocus focus;
    Animated body;      // points of the open body shown
    Animated bodyFade;  // the body's opacity
    Animated lifted;    // the lifted face's opacity
    Animated selected;  // the selection mark's opacity
    Animated grip;
    Animated arrow;  // 0 pointing right … 1 turned down
    Animated preview;
    EffectCard::Trail trail = EffectCard::Trail::none;
    Animated trailFade{1};
    // The press on the name group.
    bool pressing = false;
    // Stays true after the release and is cleared by the next press. On the release frame the name
    // button may still report a click, and this flag is what keeps that click from opening the
    // card.
    bool dragging = false;
    bool began = false;  // this press started the engine's drag
    ImVec2 last{};
    std::vector<ActionSection> menu;  // the context menu's sections, made when it opens
};

// One test for two gestures: solo on a picture click and a copy when a drag begins. Ctrl alone
// does not count, as it picks the card for grouping.
bool copyModifier(const ImGuiIO& io) { return io.KeyAlt || (io.KeyCtrl && io.KeyShift); }

// Turns the vertices added to `list` since `start` by `angle` radians clockwise about `centre`.
void turn(ImDrawList* list, int start, ImVec2 centre, double angle) {
    const float c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
    // Touches every vertex from `start` to the end of the list, so nothing else may be drawn
    // between noting `start` and this call. With y growing downwards a positive angle turns
    // clockwise: at a quarter turn a vertex 3 points right of the centre, (3, 0), lands at (0, 3),
    // below it.
    for (int i = start; i < list->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list->VtxBuffer[i];
        const float x = v.pos.x - centre.x, y = v.pos.y - centre.y;
        v.pos = {centre.x + x * c - y * s, centre.y + x * s + y * c};
    }
}

// A badge: `text` in `face` padded 5 points at the sides and 1 above and below, in a capsule outline.
ImVec2 badgeSize(const FontFace& face, const std::string& text) {
    const ImVec2 t = face.measure(text);
    return {t.x + 10, t.y + 2};
}
void drawBadge(Painter& painter, const FontFace& face, ImVec2 at, const std::string& text, const RGB& ink,
               double opacity, const RGB& line, double lineOpacity) {
    const ImVec2 size = badgeSize(face, text);
    painter.text(face, {at.x + 5, at.y + 1}, text, ink, opacity);
    // The outline is drawn in by 0.25 on each side, half its 0.5 stroke, so the line stays within
    // badgeSize. For a badge 15 high the outlined box is 14.5 high and the radius 7.25, which
    // makes round ends.
    painter.outline({at.x + 0.25f, at.y + 0.25f}, {at.x + size.x - 0.25f, at.y + size.y - 0.25f}, line, 0.5f,
                    lineOpacity * opacity, (size.y - 0.5f) / 2);
}

}  // namespace

// [SECTION] SoloButton

RGB SoloButton::colour(const Theme& theme, bool on, bool hovering) {
    return on || hovering ? theme.ink : theme.ink.movedTowards(theme.bg, 0.1);
}

std::string_view SoloButton::help(bool on) {
    return on ? "On its own. Click to bring the others back."
              : "See this card on its own (Alt-click its picture)";
}

ImVec2 SoloButton::size() { return FontFace{ImGui::GetFont(), ImGui::GetFontSize()}.measure("Solo"); }

void SoloButton::show(const char* id) const {
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const ImVec2 box = size();
    const bool clicked = QuietButtonStyle{}.button(id, box, [&](ImVec2 at) {
        const Theme& theme = KitContext::current().theme();
        Painter painter = Painter::window();
        painter.text(face, at, "Solo", colour(theme, on, ImGui::IsItemHovered()));
        // The underline lies below the box and is not part of size(), so switching solo on or off
        // moves nothing in the row.
        if (on) painter.rect({at.x, at.y + box.y + 2}, {at.x + box.x, at.y + box.y + 3}, theme.ink);
    });
    effectCardHelpTip(std::string(help(on)));
    if (clicked && action) action();
}

// [SECTION] Trailing slot

namespace {
constexpr const char* kUp = "↑";
constexpr const char* kDown = "↓";
constexpr const char* kRemove = "×";

float glyphWidth(const char* glyph) {
    return FontFace{ImGui::GetFont(), ImGui::GetFontSize()}.measure(glyph).x;
}
}  // namespace

float EffectCard::cardButtonsWidth() const {
    // Five pieces and the four gaps between them, 4 × 14 = 56 points. It has to match what
    // cardButtons places, because headerTrail starts the row at its right edge minus this width; a
    // piece added in one place alone would shift × off that edge.
    return SoloButton::size().x + glyphWidth(kUp) + glyphWidth(kDown) + MoreButton::size().x +
           glyphWidth(kRemove) + 4 * kButtonSpacing;
}

void EffectCard::cardButtons(ImVec2 topLeft) const {
    AppModel* m = model;
    const Uuid id = layer.id;
    const float height = ImGui::GetFontSize();
    float x = topLeft.x;
    // Puts the cursor where the next control goes, then moves x past it. The width given must be
    // that of the control drawn right after the call.
    auto place = [&](float width) {
        ImGui::SetCursorScreenPos({x, topLeft.y});
        x += width + kButtonSpacing;
    };
    place(SoloButton::size().x);
    SoloButton{.on = isSoloed(),
               .action = [m, id] { animateCard(CardAnimation::kQuick, [&] { m->toggleSolo(id); }); }}
        .show("solo");
    place(glyphWidth(kUp));
    GlyphButton{.glyph = kUp,
                .help = "Move up (Ctrl+Up)",
                .dim = index == 0,
                .action = [m, id] { animateCard(CardAnimation::kSlower, [&] { m->moveCard(id, -1); }); }}
        .show("up");
    place(glyphWidth(kDown));
    GlyphButton{.glyph = kDown,
                .help = "Move down (Ctrl+Down)",
                .dim = index == count - 1,
                .action = [m, id] { animateCard(CardAnimation::kSlower, [&] { m->moveCard(id, 1); }); }}
        .show("down");
    place(MoreButton::size().x);
    MoreButton{.help = "Everything " + std::string(title(layer.kind)) + " can do",
               .sections = [card = *this] { return card.actionSections(); }}
        .show("more");
    place(glyphWidth(kRemove));
    // A card drawn without a model (a sample) has nothing to remove from.
    std::function<void()> remove = nullptr;
    if (m)
        remove = [card = *this, weak = m->weak(), id] {
            // The copy carries `view`, by which removeWithLeaving finds the steps to play. The
            // removal runs some frames later, so it holds the model weakly and does nothing if the
            // model has gone by then.
            card.removeWithLeaving([weak, id] {
                if (AppModel* a = weak.lock()) a->removeCard(id);
            });
        };
    GlyphButton{.glyph = kRemove, .help = "Remove", .action = std::move(remove)}.show("remove");
    (void)height;
}

void EffectCard::pulseLabel(ImVec2 topLeft) const {
    KitContext& kit = KitContext::current();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const std::string name(pulseName(layer.pulse));
    const float height = face.measure(name).y;
    ImGui::SetCursorScreenPos({topLeft.x, topLeft.y + (height - CardLiveDot::kSize) / 2});
    CardLiveDot{.pulse = layer.pulse}.show();
    Painter::window().text(face, {topLeft.x + CardLiveDot::kSize + 6, topLeft.y}, name,
                           kit.theme().ink.movedTowards(kit.theme().bg, 0.38));
}

void EffectCard::headerTrail(Trail shown, float right, float middle) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    switch (shown) {
        case Trail::hint: {
            const FontFace small = Font::ui10_5();
            // Falls back to an empty text, which measures and draws as nothing, if there is no
            // hint when the slot is drawn.
            const std::string text = DiscoverHooks::shared().hintAt("effects").value_or("");
            const ImVec2 size = small.measure(text);
            Painter::window().text(small, {right - size.x, middle - size.y / 2}, text,
                                   theme.ink.movedTowards(theme.bg, 0.38));
            break;
        }
        case Trail::buttons:
            cardButtons({right - cardButtonsWidth(), middle - ImGui::GetFontSize() / 2});
            break;
        case Trail::solo: {
            AppModel* m = model;
            const Uuid id = layer.id;
            const ImVec2 size = SoloButton::size();
            ImGui::SetCursorScreenPos({right - size.x, middle - size.y / 2});
            SoloButton{.on = true,
                       .action = [m, id] { animateCard(CardAnimation::kQuick, [&] { m->toggleSolo(id); }); }}
                .show("lit solo");
            break;
        }
        case Trail::pulse: {
            const ImVec2 text = face.measure(pulseName(layer.pulse));
            pulseLabel({right - (CardLiveDot::kSize + 6 + text.x), middle - text.y / 2});
            break;
        }
        case Trail::none:
            break;
    }
}

// [SECTION] Leaving

void EffectCard::removeWithLeaving(std::function<void()> action) const {
    KitContext& kit = KitContext::current();
    // A card value that was not handed out by show() has view 0 and no steps to play. With no
    // drawn view the fade could not be seen, so the removal goes ahead without it.
    if (view == 0 || !kit.onScreen(view)) {
        animateCard(CardAnimation::kSlower, action);
        return;
    }
    EffectCardCardState& state = kit.state<EffectCardCardState>(view);
    const std::shared_ptr<EffectCardSteps>& steps = state.steps;
    // A second request during the steps, in either direction, is dropped along with its action, so
    // one card cannot have two chains writing the same counter.
    if (steps->leaving != 0) return;
    if (kit.reduceMotion()) {
        animateCard(CardAnimation::kSlower, action);
        return;
    }
    // Step 1 is set at once, which both starts the fade and blocks a second request. The queue
    // then sets 2 after 0.04 s, 3 after 0.08 s and so on to 6 after 0.20 s, and the removal runs
    // after 0.24 s.
    steps->leaving = 1;
    steps->action = std::move(action);
    runSteps(steps, {2, 3, 4, 5, 6}, 0);
}

EffectCard::Look EffectCard::look(ImGuiID view) {
    KitContext& kit = KitContext::current();
    if (!kit.onScreen(view)) return {};
    EffectCardCardState& state = kit.state<EffectCardCardState>(view);
    return {.leaving = state.steps->leaving,
            .hovering = state.hovering,
            .body = state.body.value(),
            .lifted = state.lifted.value()};
}

// [SECTION] The card

void EffectCard::show(const char* idText) const {
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    ImGuiIO& io = ImGui::GetIO();
    // Taken before PushID, so the view's id comes from the caller's id scope and the name, while
    // the pieces below get ids inside the card's own scope.
    const ImGuiID viewId = ImGui::GetID(idText);
    ImGui::PushID(idText);
    bool appeared = false;
    EffectCardCardState& st = kit.state<EffectCardCardState>(viewId, &appeared);
    // The copy handed to the controls and the body. It knows its view, which removal needs, and
    // leaves out the body function so that each copy captured by an action stays small.
    EffectCard self = *this;
    self.view = viewId;
    self.body = nullptr;  // the copies the controls keep need no body
    const double dt = kit.deltaTime();

    if (appeared && arrival == AppModel::Arrival::returned) {
        if (kit.reduceMotion()) {
            st.steps->leaving = 0;
        } else {
            // Starts at 6 so that the first frame draws the name fully faded; the queue then
            // counts down from 5 after 0.04 s to 0 after 0.24 s.
            st.steps->leaving = kSteps;
            runSteps(st.steps, {5, 4, 3, 2, 1, 0}, 0);
        }
    }
    const int leaving = st.steps->leaving;
    const bool lifted = isLifted();
    const bool open = isOpen();
    const bool live = isLive();
    const bool bodyShown = open && !sample && !lifted;

    // Kept at 1 or more because ImGui's InvisibleButton asserts on a zero size, which a window
    // with no room left would give.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float x0 = top.x, x1 = top.x + width;
    const float hy = top.y + 1;  // the header's top, under the rule
    const double alpha = ImGui::GetStyle().Alpha;
    ImDrawList* list = ImGui::GetWindowDrawList();

    // The body's shown height moves towards what the body measured on the frames before.
    st.body.step(dt);
    // Held at 0 or more so that the spring cannot make the card shorter than its header. With rows
    // 100 points high the body settles at 100 + 16 = 116 and the whole card at 1 + 42 + 116 = 159;
    // folded, it is 43.
    const float shownBody = static_cast<float>(std::max(st.body.value(), 0.0));
    const float height = 1 + kHeader + shownBody;

    effectCardFollow(st.lifted, lifted ? 1 : 0, appeared, kHover, dt);
    // The lifted face is filled before the clip is pushed: it reaches 10 points past the sides,
    // while the clip lets through 6.
    if (st.lifted.value() > 0.001) {
        Face::raisedStyle(false, theme.keyColour(), 43, theme)
            .fill(list, {{x0 - kLiftedReach, top.y}, {x1 + kLiftedReach, top.y + height}, 8},
                  alpha * unit(st.lifted));
    }

    // Content may reach 6 points past the sides; nothing shows below the card's bottom. On its first
    // frame the card has not measured its body yet, so only the sides are cut.
    const float bottom = appeared ? top.y + 1e5f : top.y + height;
    ImGui::PushClipRect({x0 - kOverhang, top.y}, {x1 + kOverhang, bottom}, true);

    // 1. The rule.
    if (!lifted) {
        ImGui::SetCursorScreenPos(top);
        Rule{}.show(width);
    }

    // 2. The header.
    const ImVec2 hmin{x0, hy}, hmax{x1, hy + kHeader};
    const float middle = hy + kHeader / 2;
    ImGui::SetCursorScreenPos(hmin);
    const bool headerClicked =
        ImGui::InvisibleButton("header", {width, kHeader}, ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
    DiscoverAnchor{discoverAnchor()}.mark();

    // A test on the rectangle, not on the header's item, since the pieces lying on the header take
    // the item hover from it. The flag keeps the hover while a piece is held down, as during a
    // drag by the name.
    const bool inside = ImGui::IsMouseHoveringRect(hmin, hmax) &&
                        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    if (inside != st.hovering) {
        st.hovering = inside;
        if (!ghost && model) {
            if (inside) {
                model->hoveredCard.set(layer.id);
            } else if (model->hoveredCard.get() == layer.id) {
                model->hoveredCard.set(std::nullopt);
            }
        }
    }
    const bool hovering = st.hovering;

    if (inside && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
        // The sections are made once, at the right click, and the popup draws this stored list
        // until it closes, so the entries do not change under the pointer.
        st.menu = self.actionSections();
        ImGui::OpenPopup("menu");
    }
    {
        MenuPopupStyle style;
        if (ImGui::BeginPopup("menu")) {
            ActionMenuItems{st.menu}.show();
            ImGui::EndPopup();
        }
    }

    Painter painter = Painter::window();
    const RGB dim = theme.ink.movedTowards(theme.bg, 0.66);

    // The selection mark, behind the pieces.
    const bool picked = model && model->selectedCards.get().count(layer.id) != 0;
    effectCardFollow(st.selected, picked ? 1 : 0, appeared, kHover, dt);
    if (st.selected.value() > 0.001) {
        const double s = unit(st.selected);
        painter.rect({x0 - kOverhang, hy}, {x1 + kOverhang, hy + kHeader}, theme.ink, 0.06 * s, 6);
        painter.rect({x0 - kOverhang, hy + 8}, {x0 - kOverhang + 2, hy + kHeader - 8}, theme.ink, s, 1);
    }

    // 1. The picture key.
    ImGui::SetCursorScreenPos({x0, middle - kKey / 2});
    const ImGuiID pictureId = ImGui::GetID("picture");
    const auto& loops = effectLoops();
    const auto loop = loops.find(layer.kind);
    // The order of the dots is worked out just while the card is leaving or coming back; otherwise
    // the picture gets an empty list.
    const std::vector<int> order = leaving >= 1 ? CardPicture::dotOrder(layer.id) : std::vector<int>{};
    const bool pictureClicked =
        KeyStyle{.sunk = layer.enabled, .padding = {0, 0, 0, 0}}.button("key", {kKey, kKey}, [&](ImVec2 at) {
            const CardPicture picture{
                .frames = loop == loops.end() ? std::span<const GlyphPicture>() : std::span(loop->second),
                .on = layer.enabled,
                .resting = layer.enabled && !sample && !live,
                .gone = leaving,
                .order = order,
                .sweepIn = arrival == AppModel::Arrival::added};
            Painter paint = Painter::window();
            picture.draw(paint, {at.x + (kKey - kPicture) / 2, at.y + (kKey - kPicture) / 2}, kPicture,
                         pictureId);
        });
    effectCardHelpTip(pictureHelp());
    if (pictureClicked && model) {
        kit.haptics().perform(Haptics::Pattern::generic);
        AppModel* m = model;
        const Uuid id = layer.id;
        const bool solo = copyModifier(io);
        animateCard(CardAnimation::kQuick, [&] { solo ? m->toggleSolo(id) : m->toggleCard(id); });
    }

    // 2. The name group.
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const FontFace small = Font::ui10_5();
    const std::string name(title(layer.kind));
    const std::string links = linkBadge();
    const bool heavy = isHeavy(layer.kind);
    const ImVec2 nameSize = face.measure(name);
    const ImVec2 arrowSize = face.measure("›");
    const ImVec2 linkSize = links.empty() ? ImVec2{} : badgeSize(small, links);
    const ImVec2 heavySize = heavy ? badgeSize(small, "Heavy") : ImVec2{};
    // This sum must follow the steps of `x` below: grip, name, each badge present, arrow, with 8
    // points between them. The arrow then ends at the button's right edge; a piece drawn but not
    // counted would push the arrow out of the pressable area.
    float groupWidth = Grip::kSide + kSpacing + nameSize.x + kSpacing + arrowSize.x;
    if (!links.empty()) groupWidth += linkSize.x + kSpacing;
    if (heavy) groupWidth += heavySize.x + kSpacing;
    const float groupHeight = std::max({Grip::kSide, nameSize.y, linkSize.y, arrowSize.y}) + 16;
    const float nx = x0 + kKey + kSpacing;
    ImGui::SetCursorScreenPos({nx, middle - groupHeight / 2});
    const bool nameClicked = ImGui::InvisibleButton("name", {groupWidth, groupHeight});
    effectCardHelpTip(
        "Click to open or close. Drag to move it; hold it still over another card to group them; "
        "Alt-drag for a copy.");
    const bool active = ImGui::IsItemActive();
    if (active && !st.pressing) {
        st.pressing = true;
        st.dragging = false;
        st.began = false;
    }
    if (active) {
        const ImVec2 d{io.MousePos.x - io.MouseClickedPos[0].x, io.MousePos.y - io.MouseClickedPos[0].y};
        // The distance is measured from where the button went down, in both directions: a move of
        // (3, 2), about 3.6 points, is still a click, while (3, 3), about 4.2, starts a drag.
        const bool first = !st.dragging && std::hypot(d.x, d.y) >= kDragStart;
        if (first) st.dragging = true;
        if (st.dragging && (first || io.MousePos.x != st.last.x || io.MousePos.y != st.last.y) && reorder &&
            model) {
            // The engine's drag is begun once, and the copy modifier is read at that moment.
            // `began` records that this press started it, so that the release ends no drag begun
            // elsewhere.
            if (!reorder->draggingID.get()) {
                reorder->dragBegan(layer.id, model->stack.get().cards(model->shownLayer.get()), *model,
                                   copyModifier(io));
                st.began = true;
            }
            // Gets the whole vertical distance since the press, not the step since the last frame.
            reorder->dragMoved(d.y, *model);
        }
        st.last = io.MousePos;
    } else if (st.pressing) {
        st.pressing = false;
        if (st.dragging && st.began && reorder && model) reorder->dragEnded(*model);
    }
    const bool dragged = st.dragging;

    // From 1 at step 0 through 0.5 at step 3 to 0 at step 6; the cast avoids an integer division.
    // It fades the name, while the picture key is given the step itself.
    const double fade = 1 - static_cast<double>(leaving) / kSteps;
    float x = nx;
    effectCardFollow(st.grip, hovering || lifted ? 1 : 0, appeared, kHover, dt);
    if (st.grip.value() > 0.001) {
        // PushStyleVar replaces the alpha rather than multiplying it, so the alpha the card was
        // drawn with is multiplied in by hand, here and for the other faded pieces.
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(alpha * unit(st.grip)));
        Grip{}.draw(painter, {x, middle - Grip::kSide / 2});
        ImGui::PopStyleVar();
    }
    // The grip's room is taken even when it is not drawn, so the name does not jump when the
    // pointer enters the card.
    x += Grip::kSide + kSpacing;
    painter.text(face, {x, middle - nameSize.y / 2}, name,
                 layer.enabled && (sample || live) ? theme.ink : dim, fade);
    x += nameSize.x + kSpacing;
    if (!links.empty()) {
        drawBadge(painter, small, {x, middle - linkSize.y / 2}, links, theme.ink, 1, theme.ink, 0.6);
        // The badge is only painted, so a Dummy over it gives the help an item to test. It has no
        // id and takes no press from the name button beneath. SetTooltip replaces an earlier text
        // of the same frame, so this help wins over the name group's.
        ImGui::SetCursorScreenPos({x, middle - linkSize.y / 2});
        ImGui::Dummy(linkSize);
        effectCardHelpTip(linkHelp());
        x += linkSize.x + kSpacing;
    }
    if (heavy) {
        const RGBA shadow = theme.keyShadow();
        drawBadge(painter, small, {x, middle - heavySize.y / 2}, "Heavy", dim, 1, shadow.rgb,
                  shadow.opacity * 0.7);
        ImGui::SetCursorScreenPos({x, middle - heavySize.y / 2});
        ImGui::Dummy(heavySize);
        effectCardHelpTip(
            "Heavy on the graphics card. Turn it off first if the stage stutters or an export is slow.");
        x += heavySize.x + kSpacing;
    }
    effectCardFollow(st.arrow, open && !lifted ? 1 : 0, appeared, Animation::uiSpring, dt);
    {
        // Notes where the glyph's vertices begin, so that turn() moves the arrow alone. At 1 the
        // angle is half of pi, a quarter turn clockwise, which makes the right-pointing arrow
        // point down.
        const int start = list->VtxBuffer.Size;
        const ImVec2 at{x, middle - arrowSize.y / 2};
        painter.text(face, at, "›", dim);
        turn(list, start, {at.x + arrowSize.x / 2, middle}, st.arrow.value() * kEffectCardPi / 2);
    }

    // 6. The switch, then 5. the preview, from the right.
    const float switchX = x1 - SettingSwitch::kSize.x;
    ImGui::SetCursorScreenPos({switchX, middle - SettingSwitch::kSize.y / 2});
    {
        AppModel* m = model;
        const Uuid id = layer.id;
        SettingSwitch{.on = layer.enabled,
                      .label = name,
                      .help = "Turn " + name + (layer.enabled ? " off" : " on"),
                      .action =
                          [m, id](bool on) {
                              // The model is tested here because a card drawn as a sample can have
                              // none.
                              if (m) animateCard(CardAnimation::kQuick, [&] { m->setCardEnabled(id, on); });
                          }}
            .show("switch");
    }
    // The slot ends 10 + 8 = 18 points left of the switch. With the preview shown, its 40 points
    // and another 18 are taken off too, 76 in all.
    float trailRight = switchX - kControlPadding - kSpacing;
    const bool preview = model && model->showsCardPreviews.get() && !sample && !open && !lifted && !hovering;
    effectCardFollow(st.preview, preview ? 1 : 0, appeared, kHover, dt);
    // Tests the wish and not the animated value, so the preview fades in but goes at once, giving
    // its room to the button row as soon as the card is hovered. The value still runs back, ready
    // for the next fade in.
    if (preview) {
        const float px = switchX - kControlPadding - kSpacing - kPreview.x;
        const ImVec2 pmin{px, middle - kPreview.y / 2};
        ImGui::SetCursorScreenPos(pmin);
        ImGui::PushStyleVar(ImGuiStyleVar_Alpha,
                            static_cast<float>(alpha * unit(st.preview) * (layer.enabled ? 1 : 0.35)));
        CardPreview{.model = model, .id = layer.id}.show(kPreview);
        effectCardHelpTip("The stage just after " + name);
        const RGBA shadow = theme.keyShadow();
        painter.outline(pmin, {pmin.x + kPreview.x, pmin.y + kPreview.y}, shadow.rgb, 0.5f,
                        shadow.opacity * 0.6, 3);
        ImGui::PopStyleVar();
        trailRight = px - kControlPadding - kSpacing;
    }

    // 4. The trailing slot.
    const Trail shownTrail = trail(hovering);
    if (shownTrail != st.trail) {
        st.trail = shownTrail;
        if (!appeared) {
            // What the slot showed before is dropped at once and the new content fades in from 0.
            // A view on its first frame skips this and shows its slot in full.
            st.trailFade.jump(0);
            st.trailFade.animate(1, kHover);
        }
    }
    st.trailFade.step(dt);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(alpha * unit(st.trailFade)));
    self.headerTrail(shownTrail, trailRight, middle);
    ImGui::PopStyleVar();

    // A click on the header (or the name group, without a drag) opens or folds the card, or with Ctrl
    // picks it for grouping.
    if (model && (headerClicked || (nameClicked && !dragged))) {
        AppModel* m = model;
        const Uuid id = layer.id;
        if (io.KeyCtrl) {
            kit.haptics().perform(Haptics::Pattern::alignment);
            animateCard(kHover, [&] { m->toggleSelected(id); });
        } else {
            animateCard(CardAnimation::kSlower, [&] { m->toggleCardOpen(id); });
        }
    }

    // 3. The open body.
    double measured = 0;
    if (bodyShown) {
        // Passing false for the first-frame flag keeps the fade from jumping to 1, so the body
        // fades in even when a new view is already open.
        effectCardFollow(st.bodyFade, 1, false, CardAnimation::kSlower, dt);
        ImGui::SetCursorScreenPos({x0 + kBodyLeading, hy + kHeader});
        ImGui::BeginGroup();
        {
            RowFocusScope rows(st.focus);
            ImGui::PushStyleVar(ImGuiStyleVar_Alpha, static_cast<float>(alpha * unit(st.bodyFade)));
            // Calls this card's own function but hands it the copy, whose `body` is null and whose
            // `view` is set, so controls in the body can find the view's state.
            if (body) body(self);
            ImGui::PopStyleVar();
        }
        ImGui::EndGroup();
        // EndGroup makes the group the last item, so its rectangle holds the rows' full height
        // even where the clip hides them. Without a body function the rows count 0 and the body is
        // 16 points.
        measured = (body ? ImGui::GetItemRectSize().y : 0) + kBodyBottom;
    } else {
        st.bodyFade.jump(0);
    }
    // A new view takes its height at once, so a list that appears with open cards does not unfold
    // them one by one. Later changes go through the spring; a folded card measures 0, so its space
    // closes although its rows are no longer drawn.
    if (appeared) {
        st.body.jump(measured);
    } else if (st.body.target() != measured) {
        st.body.animate(measured, CardAnimation::kSlower);
    }

    ImGui::PopClipRect();
    // The pieces were placed by hand and left the cursor anywhere. Going back to the top and
    // submitting one item of the card's size tells the window how much room it takes, so what
    // follows starts below the height shown this frame.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy({width, height});
    ImGui::PopID();
}

}  // namespace tessaron
