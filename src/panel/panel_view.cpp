/*
 * Draws the side panel as a scrolling column with the header floating over it in a second child
 * window. Each frame the column lays out the layers row, a first card chosen by the shown layer,
 * the section row and the effect cards, then turns arrivals and openings into scroll goals. The
 * rows record where the cards stand, which the scroll logic needs, so they have to run first.
 * Heights measured by the header reach the column a frame later through the shared scroll state.
 * Drags live in the reorder state, which the rows read and feed with their heights.
 */
#include "panel/panel_view.h"

#include <algorithm>
#include <cmath>

#include "cards/discover_hooks.h"
#include "cards/effect_card.h"
#include "cards/source_card.h"
#include "kit/colour.h"
#include "kit/fonts.h"
#include "kit/kit_context.h"
#include "kit/painter.h"
#include "kit/panel_keys.h"
#include "kit/scale_drawn.h"
#include "kit/setting_switch.h"
#include "kit/shaped_text.h"
#include "kit/style_alpha.h"
#include "kit/tab_path.h"
#include "kit/with_spring.h"
#include "panel/add_layer_menu.h"
#include "panel/group_header.h"
#include "panel/layer_switch.h"
#include "panel/media_layer_card.h"
#include "panel/mix_card.h"
#include "panel/panel_header.h"
#include "panel/rolling_count.h"

namespace tessaron {

namespace {

constexpr double kPanelViewFaint = 0.66;
constexpr double kPanelViewDim = 0.38;

// Text in `face` and `colour` at the cursor, its top at the cursor; moves the cursor past it.
ImVec2 panelViewLabel(const FontFace& face, std::string_view text, const RGB& colour) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = face.measure(text);
    Painter::window().text(face, at, text, colour);
    ImGui::Dummy(size);
    return size;
}

// Wrapped text across the width available, in `face` and `colour`.
void panelViewWrapped(const FontFace& face, const std::string& text, const RGB& colour) {
    if (face.font) ImGui::PushFont(face.font);
    ImGui::PushStyleColor(ImGuiCol_Text, toImColour(colour, ImGui::GetStyle().Alpha));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x, 1.0f));
    textUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (face.font) ImGui::PopFont();
}

void space(float height) { ImGui::Dummy({1, height}); }

using Alpha = StyleAlpha;

}  // namespace

void PanelView::RowTop::jump(double to) {
    spring.jump(to);
    eased.jump(to);
    easing = false;
}

// `easing` tells which of the two animators holds the row's place. When the spring takes over from
// the easing curve it is first put at the curve's present value, so the row goes on from where it
// is seen; a spring already in use just gets a new goal.
void PanelView::RowTop::springTo(double to, Spring on) {
    if (easing) spring.jump(eased.value());
    easing = false;
    spring.animate(to, on);
}

// The mirror of springTo: the curve takes over at the spring's present value, and a curve already
// in use is only given the new goal.
void PanelView::RowTop::easeTo(double to, double seconds) {
    if (!easing) eased.jump(spring.value());
    easing = true;
    eased.animate(to, Ease::easeInOut, seconds);
}

void PanelView::RowTop::step(double seconds) {
    if (easing) {
        eased.step(seconds);
    } else {
        spring.step(seconds);
    }
}

// Both slots capture `this`, so they hold only while the view stays at the address it was built
// at. firstCard calls them and draws nothing for an empty slot.
PanelView::PanelView(AppModel& model) : m_model(model) {
    slots.mediaLayerCard = [this](const MediaLayer& layer, std::int64_t number) {
        MediaLayerCard{.model = &m_model, .layer = layer, .number = number}.show("mediaLayerCard");
    };
    slots.mixCard = [this] { MixCard{.model = &m_model}.show("mixCard"); };
}

PanelView::~PanelView() {
    // A panel that stops drawing during a drag drops the card where it is.
    if (m_reorder.draggingID.get()) m_reorder.dragEnded(m_model);
}

// While the model holds a glide stack, the first card and the effect cards are drawn from it,
// whereas the section title, the note and the offer of a layer follow the live one. The result is
// a reference into the model, good until that value changes.
const Stack& PanelView::panelStack(const AppModel& model) {
    const std::optional<Stack>& glide = model.panelGlide.get();
    return glide ? *glide : model.stack.get();
}

bool PanelView::layered(const Stack& live) { return !live.upper.empty() || !live.finish.empty(); }

bool PanelView::offersLayer(const Stack& live) { return live.upper.size() < 3; }

std::string PanelView::sectionTitle(const Stack& live, const LayerRef& shown) {
    switch (shown.which) {
        case LayerRef::Case::all:
            return "Effects on the mix";
        case LayerRef::Case::upper: {
            // The base is layer 1, so the first media layer, at position 0, reads "layer 2";
            // firstCard numbers its card by the same rule.
            std::size_t position = 0;
            for (std::size_t i = 0; i < live.upper.size(); ++i)
                if (live.upper[i].id == shown.id) position = i;
            return "Effects on layer " + std::to_string(position + 2);
        }
        case LayerRef::Case::base:
            break;
    }
    return layered(live) ? "Effects on layer 1" : "Effects";
}

std::optional<std::string> PanelView::layersNote(const Stack& live, const LayerRef& shown) {
    if (!layered(live)) return std::nullopt;
    return shown.which == LayerRef::Case::all ? "mixed, top over bottom" : "editing one on its own";
}

std::string PanelView::emptyText(const LayerRef& shown) {
    return shown.which == LayerRef::Case::all
               ? "Nothing on everything yet. Cards here work on the finished picture."
               : "No effects on this layer. It's laid in as it is.";
}

// Goes from the last card to the first, so of several cards that arrived together the lowest is
// the one scrolled to.
std::optional<Uuid> PanelView::arrivalTarget(const std::vector<EffectLayer>& cards,
                                             const std::map<Uuid, AppModel::Arrival>& arrivals) {
    for (auto it = cards.rbegin(); it != cards.rend(); ++it)
        if (arrivals.count(it->id) != 0) return it->id;
    return std::nullopt;
}

// Puts the point at share `anchor` of the card on the point at the same share of the visible area.
// For a card at 1000, 200 tall, with 600 visible and an anchor of 0.25: 1000 + 0.25 × (200 − 600)
// = 900, and both points lie at 1050.
double PanelView::anchoredScroll(double top, double height, double visible, double anchor) {
    return top + anchor * (height - visible);
}

// Moves no further than needed. A card from 500 to 800, with 600 visible and the scroll at 100,
// ends 100 points too low, which gives 200. The top is tested last so that it wins for a card
// taller than the visible area: from 500 to 1200 the first test gives 600 and the second brings it
// back to 500.
double PanelView::revealScroll(double top, double height, double visible, double scroll) {
    if (top + height > scroll + visible) scroll = top + height - visible;
    if (top < scroll) scroll = top;
    return std::max(0.0, scroll);
}

std::vector<PanelView::Row> PanelView::rows(const std::vector<EffectLayer>& cards,
                                            const std::vector<CardGroup>& groups,
                                            const StackReorder& reorder) {
    // A group id without a record counts as no group here: the row gets neither header nor
    // members.
    auto record = [&groups](const std::optional<Uuid>& id) -> std::optional<CardGroup> {
        if (!id) return std::nullopt;
        for (const CardGroup& g : groups)
            if (g.id == *id) return g;
        return std::nullopt;
    };
    const std::optional<Uuid> dragging = reorder.draggingID.get();
    std::vector<Row> out;
    out.reserve(cards.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const EffectLayer& card = cards[i];
        Row row;
        row.card = card;
        row.index = static_cast<std::int64_t>(i);
        row.group = record(card.group);
        if (row.group) {
            // The header goes with the first card of a run, found by comparing with the card
            // before, so a group's cards need to stand next to each other for it to appear once. A
            // folded group keeps this row for its header while its cards are left out.
            row.header = i == 0 || cards[i - 1].group != card.group;
            for (const EffectLayer& c : cards)
                if (c.group == row.group->id) row.members.push_back(c);
            row.shown = !row.group->folded;
        }
        row.indented = reorder.shownGroup(card).has_value();
        // At most one of these two holds: a held card either moves itself or stays put while its
        // copy follows the pointer. With no drag the empty optional equals no id, so both are
        // false.
        row.moving = dragging == card.id && !reorder.copying.get();
        row.copied = dragging == card.id && reorder.copying.get();
        out.push_back(std::move(row));
    }
    return out;
}

void PanelView::show(ImVec2 min, ImVec2 max) {
    KitContext& kit = KitContext::current();
    const float width = std::max(max.x - min.x, 1.0f);
    const float height = std::max(max.y - min.y, 1.0f);
    const ImVec2 outerPos = ImGui::GetCursorScreenPos();
    ImGui::PushID("PanelView");

    // The column reaches 28 points past the panel's sides so that lifted cards are not cut, and pads its
    // content back in by as much.
    ImGui::SetCursorScreenPos({min.x - kReach, min.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kReach, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    ImGui::BeginChild("column", {width + 2 * kReach, height}, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground |
                          ImGuiWindowFlags_AlwaysUseWindowPadding);
    // The scroll state is brought up to date before the drawing, as the column's top room and the
    // header's fold are both read from it later in this frame.
    m_scroll.viewport.set(height);
    m_scroll.scrolled(ImGui::GetScrollY());
    if (m_scrolling) {
        // A wheel turn hands the column back to the user.
        if (ImGui::GetIO().MouseWheel != 0 && ImGui::IsWindowHovered()) {
            m_scrolling = false;
        } else {
            m_scrollTo.step(kit.deltaTime());
            // ImGui applies a set scroll when the window next begins, so each step shows a frame
            // later.
            ImGui::SetScrollY(static_cast<float>(m_scrollTo.value()));
            if (!m_scrollTo.moving()) m_scrolling = false;
        }
    }
    // The top of the content in screen points, which moves with the scroll. Row places are kept
    // relative to it, so scrolling alone doesn't set the rows in motion.
    m_columnTop = ImGui::GetCursorScreenPos().y;
    column(width);
    space(static_cast<float>(m_reorder.slack.get()) + kReach);
    m_scrollY = ImGui::GetScrollY();
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);

    header(min, width);
    ImGui::PopID();
    ImGui::SetCursorScreenPos(outerPos);
}

void PanelView::header(ImVec2 min, float width) {
    // Drawn over the column's top, in a window of its own that takes the pointer there.
    const double meters = m_scroll.metersHeight.get();
    // The same sum as PanelHeader::show uses for its block: meters of 150 with a fold of 0.5 and 1
    // point below give 150 − 55 + 1 = 96. The height below is still the last frame's, so the
    // window follows a change of the scene line a frame later.
    const double folded = std::max(meters - PanelScroll::kFoldedMeters, 1.0) * m_scroll.fold();
    const float total = static_cast<float>(meters - folded + m_scroll.belowHeight.get());
    ImGui::SetCursorScreenPos({min.x - kReach, min.y});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kReach, 0});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 0});
    ImGui::BeginChild("header", {width + 2 * kReach, std::max(total, 1.0f)}, false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysUseWindowPadding);
    PanelHeader{&m_model, &m_scroll}.show(min, width);
    ImGui::EndChild();
    ImGui::PopStyleVar(2);
}

// The order counts: cardRows fills m_placed, from which followArrivals and followOpening take the
// cards' places, and followOpening comes last because it builds on a scroll goal just set for an
// arrival.
void PanelView::column(float width) {
    const Stack& live = m_model.stack.get();
    const Stack& panel = panelStack(m_model);
    const LayerRef shown = m_model.shownLayer.get();

    // Room for the floating header.
    ImGui::Dummy({width, static_cast<float>(m_scroll.metersHeight.get() + m_scroll.belowHeight.get() +
                                            m_scroll.room())});
    layersRow(live, shown);
    if (layered(live)) {
        LayerSwitch{&m_model}.show("layerSwitch");
        space(20);
    }
    firstCard(panel, shown);
    sectionRow(live, panel, shown);

    const std::vector<EffectLayer>& cards = panel.cards(shown);
    if (cards.empty()) {
        const Theme& theme = KitContext::current().theme();
        Rule{}.show(width);
        space(12);
        panelViewWrapped(Font::ui10_5(), emptyText(shown), theme.ink.movedTowards(theme.bg, kPanelViewFaint));
        space(12);
    }
    cardRows(live, cards);
    followArrivals(live, shown);
    followOpening();

    const Theme& theme = KitContext::current().theme();
    Rule{}.show(width);
    space(14);
    panelViewWrapped(Font::ui10_5(), kHint, theme.ink.movedTowards(theme.bg, kPanelViewFaint));
}

void PanelView::layersRow(const Stack& live, const LayerRef& shown) {
    const Theme& theme = KitContext::current().theme();
    const FontFace face = Font::ui13();
    const FontFace small = Font::ui10_5();
    space(26);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float right = at.x + ImGui::GetContentRegionAvail().x;
    const ImVec2 size = panelViewLabel(face, "Layers", theme.ink);
    if (const std::optional<std::string> note = layersNote(live, shown)) {
        // On the first baseline: the small text's bottom sits near the title's.
        const ImVec2 noteSize = small.measure(*note);
        Painter::window().text(small, {at.x + size.x + kTitleSpacing, at.y + size.y - noteSize.y - 1}, *note,
                               theme.ink.movedTowards(theme.bg, kPanelViewFaint));
    }
    if (offersLayer(live)) {
        const ImVec2 addSize = face.measure(AddLayerMenu::kLabel);
        ImGui::SetCursorScreenPos({right - addSize.x, at.y});
        AddLayerMenu{&m_model}.show("addLayer");
    }
    // The title alone sets the height of this row; the note and the button were placed by hand
    // beside it.
    ImGui::SetCursorScreenPos({at.x, at.y + size.y});
    space(14);
}

void PanelView::firstCard(const Stack& panel, const LayerRef& shown) {
    switch (shown.which) {
        case LayerRef::Case::base:
            SourceCard{&m_model}.show("sourceCard");
            break;
        case LayerRef::Case::upper:
            // Looks the layer up in the stack the panel shows; if it isn't there, no card is
            // drawn. The pushed id gives each layer's card its own ImGui state.
            for (std::size_t i = 0; i < panel.upper.size(); ++i) {
                if (panel.upper[i].id != shown.id) continue;
                ImGui::PushID(shown.id.text().c_str());
                if (slots.mediaLayerCard)
                    slots.mediaLayerCard(panel.upper[i], static_cast<std::int64_t>(i) + 2);
                ImGui::PopID();
                break;
            }
            break;
        case LayerRef::Case::all:
            if (slots.mixCard) slots.mixCard();
            break;
    }
}

// Fills one line from both ends: title and count from the left, then the controls from the right,
// with `x` carrying the left end of what they have taken so far. Pieces are centred on `middle`,
// and the cursor is put below the row at the end, so no control affects the layout. The open and
// switch controls come only when the layer has cards.
void PanelView::sectionRow(const Stack& live, const Stack& panel, const LayerRef& shown) {
    const Theme& theme = KitContext::current().theme();
    const RGB faint = theme.ink.movedTowards(theme.bg, kPanelViewFaint);
    const FontFace face = Font::ui13();
    const FontFace small = Font::ui10_5();
    Painter painter = Painter::window();
    space(18);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float rowHeight = std::max(face.measure("Ag").y, SettingSwitch::kSize.y);
    const float middle = at.y + rowHeight / 2;
    const bool hasCards = !panel.cards(shown).empty();

    // The title and the count.
    const std::string title = sectionTitle(live, shown);
    const ImVec2 titleSize = face.measure(title);
    painter.text(face, {at.x, middle - titleSize.y / 2}, title, theme.ink);
    if (hasCards) {
        const AppModel::CardCount count = m_model.layerCards(shown);
        const std::string text = std::to_string(count.on) + " of " + std::to_string(count.all) + " on";
        const ImVec2 countSize = small.measure(text);
        RollingCount{.face = small, .colour = count.on == 0 ? theme.ink : faint}.show(
            "count", {at.x + titleSize.x + kTitleSpacing, middle + titleSize.y / 2 - countSize.y - 1}, text);
    }

    // From the trailing edge back: the add button, Open/Close all, the All switch, the picking controls.
    float x = at.x + ImGui::GetContentRegionAvail().x;
    auto separator = [&] {
        const ImVec2 s = face.measure("/");
        x -= s.x;
        painter.text(face, {x, middle - s.y / 2}, "/", faint);
        x -= kTitleSpacing;
    };
    auto glyphButton = [&](const std::string& glyph, const std::string& help, std::function<void()> action,
                           const char* id) {
        const ImVec2 s = face.measure(glyph);
        x -= s.x;
        ImGui::SetCursorScreenPos({x, middle - s.y / 2});
        GlyphButton{.glyph = glyph, .help = help, .action = std::move(action)}.show(id);
        x -= kTitleSpacing;
    };

    // Drawn from the trailing edge back; each item's "/" stands after it. The add button's slot draws
    // nothing until the button comes.
    {
        const AddEffectMenu add{&m_model, false};
        x -= face.measure(add.label()).x;
        ImGui::SetCursorScreenPos({x, middle - face.measure("+").y / 2});
        add.show("addEffect");
        DiscoverAnchor{hasCards ? std::nullopt : std::optional<std::string>("effects")}.mark();
        x -= kTitleSpacing;
    }
    AppModel& model = m_model;
    if (hasCards) {
        separator();
        // One open card is enough to make the button close them all, and the test is on the
        // model's whole set of open cards, not just this layer's. The action captures the same
        // value, so it does what the label says.
        const bool anyOpen = !model.expandedLayers.get().empty();
        glyphButton(
            anyOpen ? "Close all" : "Open all", anyOpen ? "Close every card" : "Open every card",
            [&model, anyOpen] {
                Animation::withSpring(Animation::softSpring, [&] { model.toggleExpanded(!anyOpen); });
            },
            "openAll");
        separator();
        const AppModel::CardCount count = model.layerCards(shown);
        // On only when every card is: 2 of 3 reads as off.
        const bool allOn = count.on == count.all;
        x -= SettingSwitch::kSize.x;
        ImGui::SetCursorScreenPos({x, middle - SettingSwitch::kSize.y / 2});
        SettingSwitch{.on = allOn,
                      .label = "All effects on this layer",
                      .help = allOn ? "Turn every effect here off" : "Turn every effect here on",
                      .action =
                          [&model, shown](bool on) {
                              Animation::withSpring(Animation::uiSpring,
                                                    [&] { model.setAllEffects(on, shown); });
                          }}
            .show("allEffects");
        const ImVec2 allSize = face.measure("All");
        x -= 6 + allSize.x;
        painter.text(face, {x, middle - allSize.y / 2}, "All",
                     theme.ink.movedTowards(theme.bg, kPanelViewDim));
        x -= kTitleSpacing;
    }
    // One picked card brings a hint, as a group takes at least two; from two on come the buttons,
    // with "×" placed first and so to the right of "Group".
    const std::size_t picked = model.selectedCards.get().size();
    if (picked == 1) {
        separator();
        const std::string hint = "Ctrl-click another to group";
        const ImVec2 s = small.measure(hint);
        x -= s.x;
        painter.text(small, {x, middle - s.y / 2}, hint, faint);
    } else if (picked >= 2) {
        separator();
        glyphButton(
            "\u00d7", "Let go of the picked cards (Esc)",
            [&model] { Animation::withSpring(Animation::tapSpring, [&] { model.selectedCards.set({}); }); },
            "letGo");
        glyphButton(
            "Group " + std::to_string(picked), "Put the picked cards in one group",
            [&model] { Animation::withSpring(Animation::softSpring, [&] { model.groupSelected(); }); },
            "group");
    }
    ImGui::SetCursorScreenPos({at.x, at.y + rowHeight});
    space(10);
}

// Lays the rows out at their natural places and draws each card displaced from there by the drag's
// offset and by what is left of its glide to a new place. Then come the copy's ghost and the
// header of a group about to form, over the rows. The places and heights found are stored for the
// scroll logic and the reorder state.
void PanelView::cardRows(const Stack& live, const std::vector<EffectLayer>& cards) {
    const Theme& theme = KitContext::current().theme();
    const std::vector<Row> list = rows(cards, live.groups, m_reorder);
    const std::map<Uuid, AppModel::Arrival>& arrivals = m_model.arrivals.get();
    const bool dragging = m_reorder.draggingID.get().has_value();
    std::vector<std::pair<Uuid, double>> heights;
    std::map<Uuid, Placed> placed;
    ImDrawList* draw = ImGui::GetWindowDrawList();

    // A change of the list moves the rows on the slow spring (in a scene glide: ease in and out over the
    // glide's length), a change of layer on the standard one.
    std::vector<Uuid> ids;
    for (const EffectLayer& c : cards) ids.push_back(c.id);
    const LayerRef shown = m_model.shownLayer.get();
    std::optional<Spring> move;
    std::optional<double> glide;
    // A change of layer is tested first, since it can change the ids as well. On the first frame
    // there is nothing to compare with, and the rows simply stand where they belong.
    if (m_rowsShown && !(*m_rowsShown == shown)) {
        move = Animation::uiSpring;
    } else if (m_rowsShown && ids != m_rowIds) {
        glide = m_model.glideSeconds();
        if (!glide) move = Animation::softSpring;
    }
    if (KitContext::current().reduceMotion() || dragging) {
        move.reset();
        glide.reset();
    }
    m_rowIds = ids;
    m_rowsShown = shown;
    const double dt = KitContext::current().deltaTime();
    // Built anew from the cards drawn now, so one that was folded away or removed loses its entry
    // and, coming back, starts at its place instead of gliding from an old one.
    std::map<Uuid, RowTop> tops;
    std::optional<Ghost> ghostNow;
    std::optional<Pending> pendingNow;

    // Raised cards draw over their neighbours: each row draws into its own channel, the raised one last.
    draw->ChannelsSplit(2);
    for (const Row& row : list) {
        ImGui::PushID(row.card.id.text().c_str());
        const bool raised = m_reorder.raisedID.get() == row.card.id;
        draw->ChannelsSetCurrent(raised ? 1 : 0);
        if (row.header) {
            // The offset moves the header only as drawn; the cursor goes on from the unmoved
            // place, so a drag doesn't shift the layout. A header not to be shown is drawn at zero
            // opacity and keeps its room.
            const float offset = static_cast<float>(m_reorder.headerOffset(row.group->id));
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::SetCursorScreenPos({at.x, at.y + offset});
            {
                Alpha fade(m_reorder.headerShown(row.group->id) ? 1 : 0);
                GroupHeader{.model = &m_model,
                            .group = *row.group,
                            .count = static_cast<std::int64_t>(row.members.size()),
                            .members = row.members,
                            .takesClicks = !dragging}
                    .show("groupHeader");
            }
            ImGui::SetCursorScreenPos({at.x, at.y + static_cast<float>(GroupHeader::kHeight)});
        }
        if (row.shown) {
            const ImVec2 cardTop = ImGui::GetCursorScreenPos();
            const float indent = row.indented ? kIndent : 0;
            const double offset = row.moving ? m_reorder.draggedOffset() : m_reorder.cardOffset(row.card.id);
            const double natural = cardTop.y - m_columnTop;
            auto known = m_tops.find(row.card.id);
            RowTop top;
            if (known == m_tops.end()) {
                top.jump(natural);
            } else {
                top = known->second;
            }
            // The place has changed. A glide or spring chosen above carries the row there. With
            // neither, as when a card above grows or the header's room changes, a row at rest goes
            // straight to the new place and stays with its surroundings, while a row still under
            // way is given the new goal, since a jump would cut its movement short.
            if (top.target() != natural) {
                if (glide) {
                    top.easeTo(natural, *glide);
                } else if (move) {
                    top.springTo(natural, *move);
                } else if (!top.moving()) {
                    top.jump(natural);
                } else {
                    top.springTo(natural, Animation::softSpring);
                }
            }
            top.step(dt);
            tops[row.card.id] = top;
            // The place drawn is the natural one plus what the animation still lacks. A card whose
            // place went from 300 to 200 has a value near 300 at first and so is drawn about 100
            // points lower, a distance that shrinks to 0.
            const float y = cardTop.y + static_cast<float>(offset + top.value() - natural);
            auto arrival = arrivals.find(row.card.id);
            EffectCard card{.model = &m_model,
                            .reorder = &m_reorder,
                            .layer = row.card,
                            .index = row.index,
                            .count = static_cast<std::int64_t>(cards.size()),
                            .arrival = arrival == arrivals.end()
                                           ? std::nullopt
                                           : std::optional<AppModel::Arrival>(arrival->second)};
            // The card takes the width left after the indent.
            ImGui::SetCursorScreenPos({cardTop.x + indent, y});
            const int cardVertices = draw->VtxBuffer.Size;
            card.show("card");
            // This is the rectangle of ImGui's last item, so it has to be read before another item
            // is submitted.
            const ImVec2 cardMin = ImGui::GetItemRectMin();
            const ImVec2 cardMax = ImGui::GetItemRectMax();
            const float cardHeight = cardMax.y - cardMin.y;
            if (row.indented) {
                Painter::window().rect({cardTop.x + kGroupLine, y},
                                       {cardTop.x + kGroupLine + 1, y + cardHeight}, theme.keyShadow().rgb,
                                       theme.keyShadow().opacity * 0.8);
            }
            // The moved card is lifted: drawn, with its group line, a little larger about its centre.
            if (row.moving)
                scaleDrawn(draw, cardVertices, {(cardTop.x + cardMax.x) / 2, (cardMin.y + cardMax.y) / 2},
                           kLifted);
            if (row.copied) {
                // The copy's ghost follows the pointer over the card, which stays.
                const bool ghostIndent = m_reorder.groupOf.get().count(m_reorder.copyID) != 0;
                ghostNow = Ghost{.card = row.card,
                                 .index = row.index,
                                 .count = static_cast<std::int64_t>(cards.size()),
                                 .x = cardTop.x + (ghostIndent ? kIndent : 0),
                                 .y = natural + m_reorder.offset.get()};
            }
            if (m_reorder.pending.get() && m_reorder.pendingAnchor.get() == row.card.id) {
                // The group the held card would form, over the card it would join.
                std::vector<EffectLayer> members{row.card};
                for (const EffectLayer& c : cards)
                    if (m_reorder.draggingID.get() == c.id) members.push_back(c);
                pendingNow = Pending{.group = *m_reorder.pending.get(),
                                     .members = members,
                                     .x = cardTop.x,
                                     .y = y - m_columnTop - kPendingLift};
            }
            heights.emplace_back(row.card.id, cardHeight);
            // Kept are the laid-out top, the height and the top as drawn. The scroll goals use the
            // first, so they aim at where the card will rest and not at where it is passing. Cards
            // of a folded group get no entry.
            placed[row.card.id] = {cardTop.y - m_columnTop, cardHeight, y - m_columnTop};
            ImGui::SetCursorScreenPos({cardTop.x, cardTop.y + cardHeight});
        }
        ImGui::PopID();
    }
    // Over the rows: the ghost and the pending header, each fading in as it comes and out, where it
    // last stood, as it goes.
    draw->ChannelsSetCurrent(1);
    const bool still = KitContext::current().reduceMotion();
    // Starts the spring when the presence changes, steps it on each frame and gives the opacity;
    // with reduced motion that is 0 or 1 at once.
    auto fade = [&](Animated& showing, bool present) {
        const double target = present ? 1 : 0;
        if (still) {
            showing.jump(target);
        } else if (showing.target() != target) {
            showing.animate(target, Animation::uiSpring);
        }
        showing.step(dt);
        return std::clamp(showing.value(), 0.0, 1.0);
    };
    if (ghostNow) m_ghost = ghostNow;
    // The fade is stepped in the condition, so it runs on frames without a ghost too. `m_ghost`
    // keeps the last one to draw meanwhile and is cleared below once the fade has settled; the
    // pending header works the same way.
    if (const double opacity = fade(m_ghostFade, ghostNow.has_value()); m_ghost && opacity > 0) {
        ImGui::PushID(m_ghost->card.id.text().c_str());
        ImGui::SetCursorScreenPos({m_ghost->x, static_cast<float>(m_columnTop + m_ghost->y)});
        Alpha faded(opacity);
        ImGui::BeginDisabled();
        const int ghostVertices = draw->VtxBuffer.Size;
        EffectCard{.model = &m_model,
                   .reorder = &m_reorder,
                   .layer = m_ghost->card,
                   .index = m_ghost->index,
                   .count = m_ghost->count,
                   .ghost = true}
            .show("ghost");
        const ImVec2 ghostMin = ImGui::GetItemRectMin();
        const ImVec2 ghostMax = ImGui::GetItemRectMax();
        scaleDrawn(draw, ghostVertices, {(ghostMin.x + ghostMax.x) / 2, (ghostMin.y + ghostMax.y) / 2},
                   kLifted);
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    if (!ghostNow && !m_ghostFade.moving()) m_ghost.reset();
    if (pendingNow) m_pending = pendingNow;
    if (const double opacity = fade(m_pendingFade, pendingNow.has_value()); m_pending && opacity > 0) {
        ImGui::PushID(m_pending->members.front().id.text().c_str());
        ImGui::SetCursorScreenPos({m_pending->x, static_cast<float>(m_columnTop + m_pending->y)});
        Alpha faded(opacity);
        GroupHeader{.model = &m_model,
                    .group = m_pending->group,
                    .count = 2,
                    .members = m_pending->members,
                    .takesClicks = false}
            .show("pending");
        ImGui::PopID();
    }
    if (!pendingNow && !m_pendingFade.moving()) m_pending.reset();
    draw->ChannelsMerge();
    m_tops = std::move(tops);
    // A card's height runs to the next card's top.
    m_reorder.updateHeights(heights);
    m_placed = std::move(placed);
}

// A card has arrived when the shown layer has more cards than on the last frame; a change of layer
// or the first frame doesn't count. The target is then held until cardRows has placed that card,
// as the count comes from the live stack and the rows from the panel's.
void PanelView::followArrivals(const Stack& live, const LayerRef& shown) {
    const std::size_t count = live.cards(shown).size();
    const bool sameLayer = m_lastShown && *m_lastShown == shown;
    if (m_lastCount && sameLayer && count > *m_lastCount)
        m_scrollTarget = arrivalTarget(live.cards(shown), m_model.arrivals.get());
    m_lastCount = count;
    m_lastShown = shown;
    if (!m_scrollTarget) return;
    const auto placed = m_placed.find(*m_scrollTarget);
    if (placed == m_placed.end()) return;
    const double visible = m_scroll.viewport.get();
    const double target = std::max(
        0.0, anchoredScroll(placed->second.top, placed->second.height, visible, m_scroll.cardAnchor()));
    // The animation may still stand where an earlier scroll ended, so it is first put at the
    // present position.
    m_scrollTo.jump(ImGui::GetScrollY());
    m_scrollTo.animate(target, Animation::softSpring);
    m_scrolling = true;
    m_scrollTarget.reset();
}

// Keeps a card that has just been opened in view for kRevealSeconds while it grows. Openings are
// found by comparing with the last frame's set; on the first frame there is none, so cards already
// open then aren't scrolled to. If several open at once, the last in the set's order is followed.
void PanelView::followOpening() {
    KitContext& kit = KitContext::current();
    const std::set<Uuid>& open = m_model.expandedLayers.get();
    for (const Uuid& id : open) {
        if (m_lastExpanded && !m_lastExpanded->count(id)) {
            m_opened = id;
            m_openedUntil = kit.now() + kRevealSeconds;
        }
    }
    m_lastExpanded = open;
    if (!m_opened) return;
    const auto placed = m_placed.find(*m_opened);
    // Given up when the time is over, when the card is closed again or when it has no row, as in a
    // folded group.
    if (kit.now() > m_openedUntil || !open.count(*m_opened) || placed == m_placed.end()) {
        m_opened.reset();
        return;
    }
    // The card grows on its spring: the goal is worked out again each frame from its present height, and
    // the scroll only ever moves towards showing it.
    const double now = m_scrolling ? m_scrollTo.target() : ImGui::GetScrollY();
    const double target =
        revealScroll(placed->second.top, placed->second.height, m_scroll.viewport.get(), now);
    if (std::abs(target - now) < 0.5) return;
    if (!m_scrolling) m_scrollTo.jump(ImGui::GetScrollY());
    m_scrollTo.animate(target, Animation::softSpring);
    m_scrolling = true;
}

}  // namespace tessaron
