// The side panel of the main window, in which the user builds the look. Its scrolling column lists,
// top to bottom: room for the header that floats over it, the "Layers" row with "+ Add layer", the
// layer switch, the shown layer's first card (the source card, a media layer's card or the mix card),
// the section row with its count and bulk controls, the empty text, the card rows (effect cards under
// their group headers) and the hint. The header with the meters and the scene line is drawn over the
// column's top and folds its meters as the column scrolls.
//
// The panel owns its drag engine (handed to every card it draws) and its scroll state. Card lists, the
// first card of a media layer and the counts come from the panel stack (the gliding one while a scene
// glide runs); titles, the "Layers" row, the switch and the scroll to an added card read the live stack.
// Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_model.h"
#include "kit/easing.h"
#include "kit/spring.h"
#include "model/card_group.h"
#include "model/effect_layer.h"
#include "model/layer_ref.h"
#include "model/stack.h"
#include "panel/panel_scroll.h"
#include "panel/stack_reorder.h"

namespace tessaron {

class PanelView {
public:
    static constexpr float kReach = 28;        // points the column reaches past the panel's sides
    static constexpr float kIndent = 14;       // points a grouped card is indented by
    static constexpr float kGroupLine = 4;     // points in from the card's edge to the group line
    static constexpr float kLifted = 1.015f;   // the moved card's scale
    static constexpr float kPendingLift = 41;  // points the pending header stands above its card
    static constexpr float kTitleSpacing = 7;  // points between the pieces of a row

    static constexpr const char* kHint =
        "Fill a diamond and that setting moves with the music. Drag a card by its name to reorder, hold it "
        "on another to group them, or drag with Alt or Ctrl+Shift for a copy.";

    // The first cards of a media layer and of the mix, drawn at the cursor across the width available;
    // unset, they draw nothing.
    struct Slots {
        std::function<void(const MediaLayer&, std::int64_t number)> mediaLayerCard;
        std::function<void()> mixCard;
    };

    explicit PanelView(AppModel& model);
    ~PanelView();
    PanelView(const PanelView&) = delete;
    PanelView& operator=(const PanelView&) = delete;

    Slots slots;
    StackReorder& reorder() { return m_reorder; }
    PanelScroll& scroll() { return m_scroll; }

    // ---- What the panel shows, from the model ----------------------------------------------------
    // The gliding stack while a scene glide runs, else the live one.
    static const Stack& panelStack(const AppModel& model);
    // "Effects on the mix", "Effects on layer N" or, on a stack of the base layer alone, "Effects".
    static std::string sectionTitle(const Stack& live, const LayerRef& shown);
    // The small text of the "Layers" row; none while the stack has only the base layer.
    static std::optional<std::string> layersNote(const Stack& live, const LayerRef& shown);
    // Whether the stack holds more than the base layer (the switch and the note show).
    static bool layered(const Stack& live);
    // Whether "+ Add layer" shows: fewer than three media layers.
    static bool offersLayer(const Stack& live);
    static std::string emptyText(const LayerRef& shown);
    // The card to scroll to after cards came: the last of `cards` with an arrival mark.
    static std::optional<Uuid> arrivalTarget(const std::vector<EffectLayer>& cards,
                                             const std::map<Uuid, AppModel::Arrival>& arrivals);
    // The scroll position that puts a row (top `top`, `height` high, in the column's content) at the
    // anchor share `anchor` of a visible area `visible` high: the row's point at that share of its
    // height meets the area's point at the same share.
    static double anchoredScroll(double top, double height, double visible, double anchor);
    // The scroll position nearest `scroll` that shows a row (top `top`, `height` high, in the column's
    // content) whole in a visible area `visible` high; a row taller than the area shows its top. Never
    // below 0.
    static double revealScroll(double top, double height, double visible, double scroll);
    static constexpr double kRevealSeconds = 0.8;  // how long an opened card is followed as it grows

    // One row of the card list: an optional group header over an optional card.
    struct Row {
        EffectLayer card;
        std::int64_t index = 0;
        std::optional<CardGroup> group;    // the card's group record, from the live stack
        bool header = false;               // a header stands before this card (a run of its group starts)
        std::vector<EffectLayer> members;  // the header's cards, in list order
        bool shown = true;                 // the card shows (its group is not folded)
        bool indented = false;
        bool moving = false;  // dragged, not copied
        bool copied = false;  // dragged with the copy modifier: a ghost follows
    };
    static std::vector<Row> rows(const std::vector<EffectLayer>& cards, const std::vector<CardGroup>& groups,
                                 const StackReorder& reorder);

    // ---- Drawing -----------------------------------------------------------------------------------
    // Draws the panel into the rectangle [min, max] of the current window.
    void show(ImVec2 min, ImVec2 max);

    // Where the last frame drew each card row (top in the column's content, height), for tests.
    struct Placed {
        double top = 0;  // where the list puts it
        double height = 0;
        double drawn = 0;  // where it was drawn, easing towards top
    };
    const std::map<Uuid, Placed>& placed() const { return m_placed; }
    // The column's scroll position after the last frame.
    double scrollY() const { return m_scrollY; }

private:
    void column(float width);
    void header(ImVec2 min, float width);
    void layersRow(const Stack& live, const LayerRef& shown);
    void firstCard(const Stack& panel, const LayerRef& shown);
    void sectionRow(const Stack& live, const Stack& panel, const LayerRef& shown);
    void cardRows(const Stack& live, const std::vector<EffectLayer>& cards);
    void followArrivals(const Stack& live, const LayerRef& shown);
    // Keeps a card just opened in view while it grows: the column scrolls as little as it needs.
    void followOpening();

    AppModel& m_model;
    StackReorder m_reorder;
    PanelScroll m_scroll;

    // A card row's drawn top (points in the column's content): on a spring, or on the ease-in-out curve
    // over a scene glide's length.
    struct RowTop {
        Animated spring;
        Eased eased;
        bool easing = false;

        double value() const { return easing ? eased.value() : spring.value(); }
        double target() const { return easing ? eased.target() : spring.target(); }
        bool moving() const { return easing ? eased.moving() : spring.moving(); }
        void jump(double to);
        void springTo(double to, Spring on);
        void easeTo(double to, double seconds);
        void step(double seconds);
    };

    // A copy's ghost and the pending group's header, kept while they fade out. Their tops are in the
    // column's content (points); x is on screen.
    struct Ghost {
        EffectLayer card;
        std::int64_t index = 0;
        std::int64_t count = 0;
        float x = 0;
        double y = 0;
    };
    struct Pending {
        CardGroup group;
        std::vector<EffectLayer> members;
        float x = 0;
        double y = 0;
    };
    std::optional<Ghost> m_ghost;
    Animated m_ghostFade;
    std::optional<Pending> m_pending;
    Animated m_pendingFade;

    std::map<Uuid, Placed> m_placed;
    // Each card row's drawn top, easing to where the list puts it when the list's cards or the shown
    // layer change.
    std::map<Uuid, RowTop> m_tops;
    std::vector<Uuid> m_rowIds;
    std::optional<LayerRef> m_rowsShown;
    std::optional<std::size_t> m_lastCount;  // the shown layer's cards in the live stack
    std::optional<LayerRef> m_lastShown;
    std::optional<Uuid> m_scrollTarget;  // an arrived card waiting to be measured
    Animated m_scrollTo;                 // the column's scroll while it moves to an arrived card
    bool m_scrolling = false;
    std::optional<std::set<Uuid>> m_lastExpanded;  // the open cards in the last frame; none before it
    std::optional<Uuid> m_opened;                  // the card last opened, followed until m_openedUntil
    double m_openedUntil = 0;                      // kit seconds
    double m_scrollY = 0;
    double m_columnTop = 0;  // screen y of the content's top in the last frame
};

}  // namespace tessaron
