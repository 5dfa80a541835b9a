/*
 * Draws the base layer's source card, the aura and fit rows and the add-effect button in immediate
 * mode. SourceCard::show copies the source settings at the start of a frame, draws header and rows
 * from that copy, and sends changes back as small functions through AppModel. What must outlast a
 * frame (the title's fade, the arrow's turn, the held row) is kept by KitContext under ImGui ids,
 * so the id stack around a card has to stay the same between frames. Rows are placed by hand from
 * a running y, and a final Dummy claims the card's whole area for the layout.
 */
#include "cards/source_card.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include "cards/animate_card.h"
#include "cards/animate_source.h"
#include "cards/effect_picker.h"
#include "cards/live_rows.h"
#include "cards/plain_rows.h"
#include "cards/setting_rows.h"
#include "cards/space_rows.h"
#include "kit/dot_glyph_views.h"
#include "kit/dropdown.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/spring.h"
#include "kit/tab_path.h"
#include "model/param_scale.h"
#include "platform/store/defaults.h"
#include "platform/store/settings_keys.h"

namespace tessaron {

namespace {

long long nearest(double v) { return static_cast<long long>(std::round(v)); }  // halves away from zero

// Kept under the arrow's ImGui id because Arrow itself is a value built anew each time it is
// drawn.
struct ArrowState {
    Animated turn;
};

// The card's memory between frames: a SourceCard holds nothing but the model pointer, so a fade or
// a hold in progress would be lost without it.
struct CardState {
    RowFocus focus;
    std::string title;     // the title shown
    std::string previous;  // the one it replaced, fading out
    Animated fade{1};      // 0 … 1: how far the new title has come in
};

}  // namespace

// [SECTION] The open arrow

RGB LayerCardOpen::Arrow::colour(const Theme& theme) { return theme.ink.movedTowards(theme.bg, 0.66); }

// Looks the turn up under the key show() uses, so `view` must be what ImGui::GetID returns for
// show()'s `id` with the same id stack.
double LayerCardOpen::Arrow::angle(ImGuiID view) {
    return KitContext::current().state<ArrowState>(view).turn.value();
}

// Sets the spring's target from `open`, advances it by this frame's time, writes the chevron as
// ordinary text and then rotates the vertices that text added.
void LayerCardOpen::Arrow::show(const char* id) const {
    KitContext& kit = KitContext::current();
    const ImGuiID view = ImGui::GetID(id);
    bool appeared = false;
    ArrowState& state = kit.state<ArrowState>(view, &appeared);
    const double target = open ? std::numbers::pi / 2 : 0.0;
    // On its first frame the arrow takes its angle at once, so a card that is already open doesn't
    // swing its arrow as it appears.
    if (appeared || kit.reduceMotion()) {
        state.turn.jump(target);
    } else if (state.turn.target() != target) {
        // Started only when the target changes; without that test the spring would be restarted on
        // every frame of the turn.
        state.turn.animate(target, CardAnimation::kQuick);
    }
    state.turn.step(kit.deltaTime());

    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const ImVec2 size = face.measure(kText);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = Painter::window();
    ImDrawList* list = painter.list();
    // The vertex count before the text goes in. The loop below starts here, so whatever else the
    // window has already drawn stays unturned.
    const int first = list ? list->VtxBuffer.Size : 0;
    painter.text(face, at, kText, colour(kit.theme()));
    // Turned about its centre.
    if (list) {
        // Centre of the measured text box, not of the glyph's own ink; the turn pivots on this
        // point.
        const ImVec2 c{at.x + size.x / 2, at.y + size.y / 2};
        const float a = static_cast<float>(state.turn.value());
        const float cs = std::cos(a), sn = std::sin(a);
        // Screen y grows downwards, so a positive angle turns clockwise: at π/2 (cos 0, sin 1) an
        // offset of (1, 0) becomes (0, 1), and the tip that pointed right points down.
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            ImVec2& p = list->VtxBuffer[i].pos;
            const ImVec2 d{p.x - c.x, p.y - c.y};
            p = {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
        }
    }
    // Claims the unturned text's size whatever the angle, so the layout doesn't shift while the
    // arrow turns.
    ImGui::Dummy(size);
}

// [SECTION] The source card

bool SourceCard::isOpen() const { return model && model->defaults().get(settings::layerCardOpen); }

// The new value is worked out before the animation starts, as the opposite of what is stored at
// the time of the call.
void SourceCard::toggle() const {
    if (!model) return;
    AppModel* m = model;
    const bool open = !isOpen();
    animateSource([&] { m->defaults().set(settings::layerCardOpen, open); });
}

void SourceCard::pickMedia() const {
    if (model) model->pickPictures();
}

std::string SourceCard::headerHelp(bool open) {
    return open ? "Click to close" : "Click to open: what the stage starts from";
}

// `hue` is a fraction of a full turn. The result isn't wrapped: 1.0 reads 360°, and so does 0.999,
// as 359.64 rounds up.
std::string SourceCard::hueText(double hue) { return std::to_string(nearest(hue * 360)) + "\u00b0"; }

std::string SourceCard::scaleText(double scale) { return std::to_string(nearest(scale * 100)) + "%"; }

// Exactly 0.5 counts as Fill. The Fit row stores 0 or 1, and both come back here as the tab that
// was chosen.
int SourceCard::fitSelection(double fit) { return fit > 0.5 ? 1 : 0; }

// Calls `next` before each row, so the caller decides position and spacing. setHue and setScale
// must both be filled, since the reset closures call them without a test.
void AuraRows::show(const std::function<void(float height)>& next) const {
    const auto degrees = [](const std::string& t) { return ParamScale::degrees(360).position(t); };
    const auto percent = [](const std::string& t) { return ParamScale::percent().position(t); };
    next(SettingRowLayout::kHeight);
    {
        // The braces end this CardRow before the next is made. Were both alive at once, the second
        // row would be drawn with the two opacities multiplied together.
        CardRow row("Hue", "Hue");
        SliderRow{.title = "Hue",
                  .value = hue,
                  .label = "Aura hue",
                  .detent = 0.0,
                  .format = hueText,
                  .parse = degrees,
                  .onChange = setHue,
                  .onReset = [set = setHue] { set(0); }}
            .show("hue");
    }
    next(SettingRowLayout::kHeight);
    {
        CardRow row("Scale", "Scale");
        SliderRow{.title = "Scale",
                  .value = scale,
                  .label = "Aura scale",
                  .detent = 0.4,
                  .format = scaleText,
                  .parse = percent,
                  .onChange = setScale,
                  .onReset = [set = setScale] { set(0.4); }}
            .show("scale");
    }
}

// Draws where the cursor stands; the caller has to place it first, as it does with `next` in the
// card.
void FitRow::show() const {
    CardRow row("Fit", "Fit");
    TabsRow{.title = "Fit",
            .tabs =
                [&] {
                    // The items are the very numbers fitSelection returns and `choose` receives,
                    // so 0 and 1 must keep their meaning in all three. `choose` is copied into the
                    // closure because the FitRow may be a temporary.
                    TabPath<int>{.items = {0, 1},
                                 .title = [](const int& i) { return std::string(i ? "Fit" : "Fill"); },
                                 .selection = SourceCard::fitSelection(fit),
                                 .onSelect = [choose = choose](const int& i) { choose(i); }}
                        .show("tabs");
                }}
        .show("fit");
}

// Runs in a fixed order: rule, header, title fade, click, open rows, and last one Dummy over
// everything. Without a model it draws nothing and takes no space.
void SourceCard::show(const char* id) const {
    if (!model) return;
    KitContext& kit = KitContext::current();
    const Theme& theme = kit.theme();
    AppModel* m = model;
    ImGui::PushID(id);
    // Asked for after PushID(id), so two cards with different ids don't share a fade or a held
    // row.
    CardState& state = kit.state<CardState>(ImGui::GetID("card"));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // At least one point, because ImGui's InvisibleButton asserts on a zero size.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    // Read once for the whole frame. A click handled further down changes the stored setting but
    // not this value, so header and rows are drawn in the same state.
    const bool open = isOpen();
    // A copy: choosing another kind in the Kind row leaves the switch below on the old kind until
    // the next frame.
    const SourceSettings source = m->stack.get().source;
    const bool loaded = m->media.get() != nullptr;

    // 1. The rule.
    Rule{}.show(width);

    // 2. The header: a click anywhere on it opens or folds the card.
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    // Taken after the rule, so any height the rule used lies between `at.y` and `top` and is
    // counted in the card's final size.
    const float top = ImGui::GetCursorScreenPos().y;
    const float middle = top + kHeader / 2;
    ImGui::SetCursorScreenPos({at.x, top});
    const bool headerClicked =
        ImGui::InvisibleButton("header", {width, kHeader}, ImGuiButtonFlags_AllowItemOverlap);
    // Lets items placed over the button later take the mouse. This and the hover test must
    // directly follow the button, since both act on the last item submitted.
    ImGui::SetItemAllowOverlap();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", headerHelp(open).c_str());
    Painter painter = Painter::window();
    float x = at.x;
    // The source kind is part of the glyph's id, so state kept under that id isn't carried over
    // from one kind to another.
    ImGui::PushID(static_cast<int>(m->sourceKind()));
    // Centres the 18-point glyph in its 28-point frame: 5 points in from the left, and 12 below
    // the header's top.
    ImGui::SetCursorScreenPos({x + (kKey - kGlyph) / 2, middle - kGlyph / 2});
    LiveGlyph(m->sourceKind(), true).show("glyph", kGlyph);
    ImGui::PopID();
    // 28 + 8 + 14 + 8: the word starts 58 points from the card's left edge.
    x += kKey + kSpacing + kGap + kSpacing;
    const ImVec2 word = face.measure("Source");
    painter.text(face, {x, middle - word.y / 2}, "Source", theme.ink);
    x += word.x + kSpacing;
    const ImVec2 arrow = face.measure(LayerCardOpen::Arrow::kText);
    ImGui::SetCursorScreenPos({x, middle - arrow.y / 2});
    LayerCardOpen::Arrow{open}.show("arrow");
    x += arrow.x + kSpacing;
    const float right = at.x + width;
    // A new title fades in over the old one on the quick spring.
    const std::string sourceTitle = m->sourceTitle();
    // An empty stored title means the card has not been drawn yet, so the first title appears
    // without a fade.
    if (state.title.empty() || kit.reduceMotion()) {
        state.title = sourceTitle;
    } else if (sourceTitle != state.title) {
        // Just one old title is kept. If the title changes again in the middle of a fade, the one
        // still fading out is dropped and the one coming in becomes the old one.
        state.previous = state.title;
        state.title = sourceTitle;
        state.fade.jump(0);
        state.fade.animate(1, CardAnimation::kQuick);
    }
    state.fade.step(kit.deltaTime());
    // A spring can run past its target; the clamp keeps both fade and 1 - fade valid as opacities.
    const double fade = std::clamp(state.fade.value(), 0.0, 1.0);
    const RGB quiet = theme.ink.movedTowards(theme.bg, 0.38);
    const auto drawTitle = [&](const std::string& text, double opacity) {
        // Cut to the room left after the arrow, taken as 0 when the header is too narrow to leave
        // any. Each title is then aligned right by its own cut width.
        const std::string cut = middleTruncated(face, text, std::max(right - x, 0.0f));
        const ImVec2 size = face.measure(cut);
        painter.text(face, {right - size.x, middle - size.y / 2}, cut, quiet, opacity);
    };
    // At a fade of 0.25 the old title is drawn at 0.75 and the new one at 0.25. `previous` isn't
    // cleared afterwards; the test on fade hides it.
    if (fade < 1 && !state.previous.empty()) drawTitle(state.previous, 1 - fade);
    drawTitle(state.title, fade);
    ImGui::SetCursorScreenPos({at.x, top + kHeader});
    if (headerClicked) toggle();

    // 3. The open rows.
    if (open) {
        RowFocusScope scope(state.focus);
        const float left = at.x + kLeading;
        float y = top + kHeader;
        // Places the cursor at y, then moves y past the row and its spacing, so between rows y is
        // the top of the row to come.
        const auto next = [&](float height) {
            ImGui::SetCursorScreenPos({left, y});
            y += height + kRowSpacing;
        };
        const float rowsWidth = std::max(right - left, 1.0f);
        // Popped after the switch. A case must therefore leave by break: a return would skip the
        // PopItemWidth, the closing Dummy and the PopID.
        ImGui::PushItemWidth(rowsWidth);
        // Holds the model pointer by value, so the setters copied from it don't refer to this
        // card. Each change writes one field of the settings it is handed, leaving the others as
        // they are.
        const auto edit = [m](const AppModel::SourceChange& change) { m->editSource(change); };

        next(SettingRowLayout::kHeight);
        {
            CardRow row("Kind", "Kind");
            TabsRow{.title = "Kind",
                    .tabs =
                        [&] {
                            TabPath<SourceKind>{
                                .items = {SourceKind::ground, SourceKind::aura, SourceKind::picture},
                                .title = [](const SourceKind& k) { return std::string(title(k)); },
                                .selection = source.kind,
                                .onSelect =
                                    [m](const SourceKind& k) {
                                        animateCard(CardAnimation::kQuick, [&] { m->setSourceKind(k); });
                                    }}
                                .show("tabs");
                        }}
                .show("kind");
        }

        switch (source.kind) {
            case SourceKind::ground:
                break;
            case SourceKind::aura:
                AuraRows{.hue = source.hue,
                         .scale = source.scale,
                         .hueText = hueText,
                         .scaleText = scaleText,
                         .setHue = [edit](double v) { edit([v](SourceSettings& s) { s.hue = v; }); },
                         .setScale = [edit](double v) { edit([v](SourceSettings& s) { s.scale = v; }); }}
                    .show(next);
                break;
            case SourceKind::picture: {
                // The buttons' actions hold a copy of the card, so they don't need `this` to exist
                // when they run.
                const SourceCard self = *this;
                if (loaded) {
                    next(SettingRowLayout::kHeight);
                    FitRow{.fit = source.fit,
                           .choose =
                               [edit](int i) {
                                   // The tab's 0 or 1 is stored as 0.0 or 1.0, either side of
                                   // fitSelection's threshold.
                                   const double fit = i;
                                   edit([fit](SourceSettings& s) { s.fit = fit; });
                               }}
                        .show();
                }
                next(SettingRowLayout::kHeight);
                // Lives to the end of this case, so Media has to stay its last row; one added
                // below would be drawn inside its opacity as well.
                CardRow row("Media", "Media");
                TabsRow{.title = "Media",
                        .tabs =
                            [&] {
                                if (!loaded) {
                                    GlyphButton{.glyph = "+ Image or video",
                                                .help = "Or drop one on the stage (Ctrl+Shift+O)",
                                                .dim = false,
                                                .action = [self] { self.pickMedia(); }}
                                        .show("add");
                                    // Leaves the tabs function only; the row and the card carry
                                    // on.
                                    return;
                                }
                                GlyphButton{.glyph = "Add more",
                                            .help = "Add images or videos to the list (Ctrl+Shift+O)",
                                            .dim = false,
                                            .action = [self] { self.pickMedia(); }}
                                    .show("more");
                                ImGui::SameLine(0, SettingRowLayout::kSpacing);
                                const ImVec2 p = ImGui::GetCursorScreenPos();
                                Painter::window().text(face, p, "/", theme.ink.movedTowards(theme.bg, 0.66));
                                // The slash is painted rather than laid out as an item, so the
                                // cursor is moved past its width and spacing by hand.
                                ImGui::SetCursorScreenPos(
                                    {p.x + face.measure("/").x + SettingRowLayout::kSpacing, p.y});
                                GlyphButton{.glyph = "Back to Aura",
                                            .help = "Stop using this file",
                                            .dim = false,
                                            .action = [m] { animateSource([&] { m->backToAura(); }); }}
                                    .show("back");
                            }}
                    .show("media");
                break;
            }
            case SourceKind::space:
                // Only places the cursor. The height of the space rows isn't known yet, so the
                // advance made here is overwritten below.
                next(0);
                SpaceRows{.source = source, .edit = edit}.show("space");
                // SpaceRows::show ends with a Dummy over all its rows, so the last item's bottom
                // is the block's bottom. No item may come between the two calls. Adding the
                // spacing puts y back where `next` would have left it.
                y = ImGui::GetItemRectMax().y + kRowSpacing;
                break;
        }
        ImGui::PopItemWidth();
        ImGui::SetCursorScreenPos(at);
        // y already includes the spacing after the last row, so that is taken off before the
        // bottom margin is added: y - 4 + 16. Going back to `at` makes the card one block for the
        // layout, with what follows placed beneath it.
        ImGui::Dummy({width, y - kRowSpacing + kBottom - at.y});
    } else {
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy({width, top + kHeader - at.y});
    }
    ImGui::PopID();
}

// [SECTION] The add-effect button

std::string AddEffectMenu::label() const { return objects ? "+ Add object" : "+ Add effect"; }

std::string AddEffectMenu::help() const {
    return objects ? "Put an object on this layer: something drawn on the stage that moves with the song."
                   : "Pick an effect for this layer. Type to find one.";
}

RGB AddEffectMenu::colour(const Theme& theme, bool hovering) {
    return hovering ? theme.ink : theme.ink.movedTowards(theme.bg, 0.1);
}

// Both `close` and `model` may be missing: the dropdown is closed even when there is no model to
// add to.
void AddEffectMenu::pick(EffectKind kind, const std::function<void()>& close) const {
    if (close) close();
    if (!model) return;
    AppModel* m = model;
    animateCard(CardAnimation::kSlower, [&] { m->addEffect(kind); });
}

void AddEffectMenu::pickPreset(const EffectPreset& preset, const std::function<void()>& close) const {
    if (close) close();
    if (!model) return;
    AppModel* m = model;
    animateCard(CardAnimation::kSlower, [&] { m->addPreset(preset); });
}

// The label function refers to locals of this call and must run before it returns, while the
// content function holds copies and may outlive it.
void AddEffectMenu::show(const char* id) const {
    const Theme& theme = KitContext::current().theme();
    const FontFace face{ImGui::GetFont(), ImGui::GetFontSize()};
    const std::string text = label();
    const ImVec2 size = face.measure(text);
    const AddEffectMenu self = *this;
    DropdownButton{
        .trailing = true,
        .help = help(),
        .labelSize = size,
        .label =
            [&](ImVec2 topLeft, bool) {
                // Tests the text's own rectangle, the same size handed over as labelSize, and
                // leaves the button's flag unused.
                const bool hovering =
                    ImGui::IsMouseHoveringRect(topLeft, {topLeft.x + size.x, topLeft.y + size.y});
                Painter::window().text(face, topLeft, text, colour(theme, hovering));
            },
        // The picker is made on the dropdown's first frame and kept in a block the copies of the
        // content share, so its query and highlight last while it is open.
        .content =
            [self,
             picker = std::make_shared<std::optional<EffectPicker>>()](const Dropdown::CloseAction& close) {
                // Later frames skip this, so the picks keep the `close` from the first one.
                if (!*picker)
                    *picker = EffectPicker{
                        .model = self.model,
                        .objects = self.objects,
                        .pick = [self, close](EffectKind k) { self.pick(k, close); },
                        .pickPreset = [self, close](const EffectPreset& p) { self.pickPreset(p, close); }};
                (*picker)->show("picker");
            }}
        .show(id);
}

}  // namespace tessaron
