// The layer panel's card drag engine. It moves an effect card up or down the list of the layer on
// show, copies it (the copy modifier held when the drag starts) or joins it to another card or group
// when the card is held still over it. While a drag runs the panel keeps drawing every card and group
// header at its resting place and shifts it by the offsets this engine computes; the views are never
// reordered until the drop stores the result in the model as one undoable edit.
//
// Geometry is vertical, in points, from the top of the card list, growing downward. Every change the
// card list should animate bumps `transitions` and names the spring it asks for in `transition`.
//
// Main thread only: the panel's drawing, the drag gesture and the hold timer all run there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_model.h"
#include "editing/card_drop_target.h"
#include "kit/spring.h"
#include "model/card_group.h"
#include "model/effect_layer.h"
#include "platform/core/main_queue.h"
#include "platform/core/observable.h"
#include "platform/core/uuid.h"

namespace tessaron {

// Card heights as the card list measures them while drawing: each card reports its id and the distance
// from its top to the next card's top. A frame's reports fold into one map, a later report for an id
// replacing an earlier one.
struct CardHeightKey {
    using Value = std::map<Uuid, double>;  // card id → points

    static Value defaultValue() { return {}; }
    static void reduce(Value& collected, const Value& next);
};

class StackReorder {
public:
    // A drop position: before the card at `index` of the drop list (the snapshot without the moved
    // card, or the whole snapshot for a copy; the list's count means after its last card), in `group`
    // (none: ungrouped).
    struct Slot {
        std::int64_t index = 0;
        std::optional<Uuid> group;
        friend bool operator==(const Slot&, const Slot&) = default;
    };
    // One line of a drop order: a card's id (or `copyID`) and the group it belongs to there.
    struct Row {
        Uuid id;
        std::optional<Uuid> group;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // A slot and the top the dragged card (or the copy's placeholder) would have in it.
    struct Candidate {
        Slot slot;
        double y = 0;  // points
    };
    // A drop order laid out: card tops, header tops, the group each card is shown in, total height.
    struct Layout {
        std::map<Uuid, double> tops;     // card id → points
        std::map<Uuid, double> headers;  // group id → points
        std::map<Uuid, Uuid> groups;     // card id → group id; cards shown ungrouped are absent
        double height = 0;               // points
    };
    // What the engine asks of the rest of the application; main.cpp points them at the window host's
    // cursor stack and at Discover. Unset hooks do nothing.
    struct Hooks {
        std::function<void()> pushCopyCursor;  // the drag-copy cursor, shown until popCursor
        std::function<void()> popCursor;
        // The user is at a feature's place: (card, done, anchor).
        std::function<void(const Uuid&, bool, const std::string&)> reached;
    };
    // The hooks every engine uses. Main thread.
    static Hooks& hooks();

    static constexpr double kCollapsed = 43;         // points: moved card, copy placeholder, unmeasured card
    static constexpr double kHeader = 41;            // points: a group header
    static constexpr double kGroupLead = 21.5;       // points: added above an unfolded group's first card
    static constexpr double kHysteresis = 43.0 / 3;  // points another slot must be nearer by
    static constexpr double kProbe = 22;             // points: the probe below the card's top
    static constexpr double kBand = 42;              // points below the card's top tested for overlap
    static constexpr double kLeastOverlap = 10.75;   // points
    static constexpr double kHold = 0.3;             // seconds of rest before a candidate is taken
    static constexpr double kRestSlop = 8;           // points the probe may wander while resting
    static constexpr double kLeaveMargin = 6;        // points the held group's extent is widened by
    static constexpr Spring kDragSpring{0.22};       // the start, slot changes, taking and leaving a target
    static constexpr Spring kDropSpring{0.34};       // the drop

    StackReorder();
    virtual ~StackReorder();
    StackReorder(const StackReorder&) = delete;
    StackReorder& operator=(const StackReorder&) = delete;

    // ---- Tracked state: observers hear only of a real change ---------------------------------------
    Observable<std::optional<Uuid>> draggingID;  // the card being dragged; none when no drag runs
    Observable<double> offset{0.0};              // points: the pointer's translation since the start
    Observable<std::optional<Uuid>> raisedID;    // drawn in front; stays on the last dragged card
    Observable<double> slack{0.0};               // points of room kept below the list during a drag
    Observable<bool> copying{false};
    Observable<std::optional<CardDropTarget>> target;  // the held join target
    Observable<std::optional<CardGroup>> pending;      // the group a join with a lone card would make
    Observable<std::optional<Uuid>> pendingAnchor;     // the card that anchors `pending`
    Observable<std::map<Uuid, double>> heights;        // measured card heights, points
    Observable<std::map<Uuid, double>> placed;         // planned card tops, points
    Observable<std::map<Uuid, double>> headersPlaced;  // planned header tops, points
    Observable<std::map<Uuid, Uuid>> groupOf;          // planned shown group of each card

    // ---- Working state -----------------------------------------------------------------------------
    Slot slot;                              // the current drop slot
    std::vector<EffectLayer> cards;         // the list as it was when the drag began
    std::map<Uuid, double> rest;            // card tops when the drag began, points
    std::map<Uuid, double> headersRest;     // header tops when the drag began, points
    double restHeight = 0;                  // points
    double lift = 0;                        // points the moved card lost by collapsing; 0 for a copy
    std::set<Uuid> hidden;                  // snapshot cards inside folded groups
    std::set<Uuid> folded;                  // groups folded when the drag began
    std::optional<CardDropTarget> resting;  // the candidate waiting for the hold timer
    double restingAt = 0;                   // points: the probe when `resting` was last set
    std::optional<MainQueue::Token> wait;   // the armed hold timer
    std::optional<AppModel::Weak> model;    // set when a drag begins
    const Uuid copyID;                      // names the copy's placeholder row; never reaches the model

    Spring transition = kDragSpring;  // the spring the latest animated change asks for
    std::uint64_t transitions = 0;    // counts animated changes, so the card list knows to animate

    // ---- Layout and slots -----------------------------------------------------------------------------
    // The height a card counts with in a layout; `real` ignores the moved card's collapse.
    double layoutHeight(const Uuid& id, bool real) const;
    // Lays out a drop order. At rest every group has a header; while dragging a group with a single
    // row shows as no group.
    Layout layout(const std::vector<Row>& order, bool atRest) const;
    // The drop order for `slot` over `list`; empty when no drag runs.
    std::vector<Row> orderForSlot(const Slot& slot, const std::vector<EffectLayer>& list) const;
    // The candidate slots, gap by gap from the top; none when no drag runs.
    std::vector<Candidate> candidateSlots() const;
    // The slot nearest to a card top, favouring `current` by the hysteresis; `slot` when there are no
    // candidates. Ties go to the earlier candidate.
    Slot nearestSlot(const std::optional<Slot>& current, double top) const;

    // ---- What the card list reads while drawing ---------------------------------------------------
    std::optional<Uuid> shownGroup(const EffectLayer& card) const;
    double cardOffset(const Uuid& id) const;       // points
    double draggedOffset() const;                  // points
    double headerOffset(const Uuid& group) const;  // points
    bool headerShown(const Uuid& group) const;
    // Stores a frame's height reports, folded by CardHeightKey; an equal map tells no one.
    void updateHeights(const std::vector<std::pair<Uuid, double>>& reports);

    // ---- The drag, from the card's gesture ----------------------------------------------------------
    // Virtual so that tests of the cards can record what a card's gesture hands over.
    // Starts a drag of card `id` of `list` (the shown layer's cards); `copy` is the modifier's state
    // at the first change of the gesture and holds for the whole drag. An empty list starts nothing.
    virtual void dragBegan(const Uuid& id, const std::vector<EffectLayer>& list, AppModel& app, bool copy);
    // Follows the pointer: `translation` in points since the start, positive downward.
    virtual void dragMoved(double translation, AppModel& app);
    // Drops the card: one move, copy or join of the model, then the drag state is cleared. A panel
    // that stops drawing during a drag calls this too.
    virtual void dragEnded(AppModel& app);

    // ---- Steps of the drag --------------------------------------------------------------------------
    void raise(const Uuid& id, AppModel& app);
    std::vector<Row> slotOrder() const;
    void showOrder(const std::vector<Row>& order, AppModel& app);
    void moveToSlot(const Slot& next, AppModel& app);
    void clearDrag();

    // ---- Joining by holding ------------------------------------------------------------------------
    // The card or group header under the dragged card at `top`, or none.
    std::optional<CardDropTarget> dropCandidate(double top) const;
    // Records the resting candidate and (re)arms the hold timer; `probe` in points.
    void restAt(const std::optional<CardDropTarget>& candidate, double probe);
    void holdElapsed();
    void takeTarget(const CardDropTarget& candidate, AppModel& app);
    std::vector<Row> targetOrder() const;
    // The extent (top, bottom) of the group the dragged card is shown in, or none.
    std::optional<std::pair<double, double>> targetSpan() const;
    void leaveTarget(double translation, AppModel& app);

private:
    double restTop() const;
    std::vector<EffectLayer> dropList() const;
    void cancelWait();
    // Runs `change` as one animated change on `spring`.
    template <class F>
    void animate(Spring spring, F&& change) {
        transition = spring;
        ++transitions;
        std::forward<F>(change)();
    }
    void commitDrop(bool copy, AppModel& app, const Uuid& id, std::optional<std::int64_t> liveIndex,
                    const std::vector<Row>& order, const Slot& at, const std::optional<CardDropTarget>& held,
                    const std::optional<CardGroup>& group);

    std::shared_ptr<int> m_life = std::make_shared<int>(0);  // the hold timer's weak handle
};

}  // namespace tessaron
