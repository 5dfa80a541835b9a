// The drag engine's layout, slots, drag and hold-to-join. Nothing here is cached between pointer moves:
// every move lays out the whole drop order once per candidate, which for a panel's worth of cards is
// far below a frame's budget, and the tracked setters compare before telling anyone.
#include "panel/stack_reorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/effect_kind.h"
#include "platform/core/haptics.h"

namespace tessaron {

namespace {

// Returns a copy of the value and, unlike operator[], adds no entry for an absent key.
template <class K, class V>
std::optional<V> lookup(const std::map<K, V>& map, const K& key) {
    auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional<V>(found->second);
}

std::vector<StackReorder::Row> stackReorderRowsOf(const std::vector<EffectLayer>& list) {
    std::vector<StackReorder::Row> rows;
    // One place more than the list needs, for the row that `insertAt` adds in `orderForSlot`.
    rows.reserve(list.size() + 1);
    for (const EffectLayer& c : list) rows.push_back({c.id, c.group});
    return rows;
}

void insertAt(std::vector<StackReorder::Row>& rows, std::int64_t index, StackReorder::Row row) {
    const auto at = static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, std::ssize(rows)));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), row);
}

// The pointer leads into `list`, so it holds just until that list is changed.
const EffectLayer* findCard(const std::vector<EffectLayer>& list, const Uuid& id) {
    auto card = std::find_if(list.begin(), list.end(), [&](const EffectLayer& c) { return c.id == id; });
    return card == list.end() ? nullptr : &*card;
}

void stackReorderTick(AppModel& app) { app.services().haptics->perform(Haptics::Pattern::alignment); }

}  // namespace

void CardHeightKey::reduce(Value& collected, const Value& next) {
    // A later report for the same card replaces the earlier one.
    for (const auto& [id, height] : next) collected[id] = height;
}

StackReorder::Hooks& StackReorder::hooks() {
    static Hooks shared;
    return shared;
}

// `copyID` stands for the copy in the planned orders. The original stays in the list during a copy
// drag, so the two need different ids.
StackReorder::StackReorder() : copyID(Uuid::random()) {}

StackReorder::~StackReorder() { cancelWait(); }

// ---- Layout and slots ---------------------------------------------------------------------------------

double StackReorder::layoutHeight(const Uuid& id, bool real) const {
    // The order of these tests matters: the dragged card counts as collapsed before its measured
    // height is looked up, unless `real` asks for that height. A card without a reported height
    // counts as collapsed too.
    if (id == copyID) return kCollapsed;
    if (draggingID.get() == id && !copying.get() && !real) return kCollapsed;
    if (hidden.count(id)) return 0;
    if (std::optional<double> h = lookup(heights.get(), id)) return *h;
    return kCollapsed;
}

// Stacks the rows from 0 and puts a header before a run of one group. With rows of 40 points, A
// alone and B and C in a group, A is at 0, the header at 40, B at 40 + kHeader, C at 80 + kHeader,
// and the height is 120 + kHeader. Unless `atRest` is set, a group with a single row in the order
// gets no header and its row no entry in `groups`.
StackReorder::Layout StackReorder::layout(const std::vector<Row>& order, bool atRest) const {
    std::map<Uuid, int> rowsInGroup;
    for (const Row& r : order) {
        if (r.group) ++rowsInGroup[*r.group];
    }
    Layout out;
    double y = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Row& r = order[k];
        if (r.group && (atRest || rowsInGroup[*r.group] >= 2)) {
            out.groups[r.id] = *r.group;
            // A header goes where the group changes from one row to the next, so the cards of a
            // group must be neighbours to share one.
            if (k == 0 || order[k - 1].group != r.group) {
                out.headers[*r.group] = y;  // a later run of the same group takes the header
                y += kHeader;
            }
        }
        out.tops[r.id] = y;
        y += layoutHeight(r.id, false);
    }
    out.height = y;
    return out;
}

std::vector<StackReorder::Row> StackReorder::orderForSlot(const Slot& at,
                                                          const std::vector<EffectLayer>& list) const {
    if (!draggingID.get()) return {};
    std::vector<Row> rows = stackReorderRowsOf(list);
    // The slot's index counts places in `list`, which must therefore be the list from `dropList`,
    // without the card that moves.
    insertAt(rows, at.index, {copying.get() ? copyID : *draggingID.get(), at.group});
    return rows;
}

std::vector<EffectLayer> StackReorder::dropList() const {
    // The original of a copy stays where it is; a moved card is taken out, so the indices behind
    // it shift down by one.
    if (copying.get()) return cards;
    std::vector<EffectLayer> list = cards;
    std::erase_if(list, [&](const EffectLayer& c) { return c.id == draggingID.get(); });
    return list;
}

// Lists the places where the card could land, each with the top it would have there. One index can
// give three slots that differ in their group: last in the group above, ungrouped, or first in the
// group below.
std::vector<StackReorder::Candidate> StackReorder::candidateSlots() const {
    if (!draggingID.get()) return {};
    const std::vector<EffectLayer> list = dropList();
    const Uuid moving = copying.get() ? copyID : *draggingID.get();
    auto unfolded = [&](const EffectLayer* c) { return c && c->group && !folded.count(*c->group); };

    std::vector<std::pair<Slot, double>> slots;  // slot, amount added to its top
    const auto count = std::ssize(list);
    for (std::int64_t i = 0; i <= count; ++i) {
        const EffectLayer* prev = i > 0 ? &list[static_cast<std::size_t>(i - 1)] : nullptr;
        const EffectLayer* next = i < count ? &list[static_cast<std::size_t>(i)] : nullptr;
        // There is no slot between two hidden cards, so a drop can't split a folded group.
        if (prev && next && hidden.count(prev->id) && hidden.count(next->id)) continue;
        // Between two cards of the same group the one choice is to join it; an ungrouped card
        // there would cut the group in two.
        if (prev && next && prev->group && prev->group == next->group) {
            slots.push_back({{i, prev->group}, 0});
            continue;
        }
        if (unfolded(prev)) slots.push_back({{i, prev->group}, 0});
        // Between two unfolded groups the ungrouped slot has the same top as the last place in the
        // upper group; kGroupLead is added to set them apart.
        slots.push_back({{i, std::nullopt}, unfolded(next) ? kGroupLead : 0});
        if (unfolded(next)) slots.push_back({{i, next->group}, 0});
    }

    std::vector<Candidate> out;
    out.reserve(slots.size());
    for (const auto& [s, added] : slots) {
        // The slot's top is read from a layout of the order as it would be after the drop. At rest
        // a lone card in a group still has its header, so the top includes it.
        const Layout laid = layout(orderForSlot(s, list), true);
        out.push_back({s, lookup(laid.tops, moving).value_or(0) + added});
    }
    return out;
}

// Picks the slot whose top is nearest to `top`, but stays with `current` until another is nearer
// by more than kHysteresis, so a card held halfway between two slots doesn't flicker.
StackReorder::Slot StackReorder::nearestSlot(const std::optional<Slot>& current, double top) const {
    const std::vector<Candidate> candidates = candidateSlots();
    // This happens just when nothing is being dragged, since the loop in `candidateSlots` gives at
    // least the slot at 0.
    if (candidates.empty()) return slot;
    const Candidate* best = &candidates.front();
    for (const Candidate& c : candidates) {
        // Strictly nearer: of slots at the same distance the earlier in the list wins.
        if (std::abs(c.y - top) < std::abs(best->y - top)) best = &c;
    }
    if (!current || best->slot == *current) return best->slot;
    auto kept = std::find_if(candidates.begin(), candidates.end(),
                             [&](const Candidate& c) { return c.slot == *current; });
    // The current slot may have no candidate any more, and then there is nothing to stay with.
    if (kept == candidates.end()) return best->slot;
    return std::abs(kept->y - top) <= std::abs(best->y - top) + kHysteresis ? *current : best->slot;
}

// ---- What the card list reads -----------------------------------------------------------------------

std::optional<Uuid> StackReorder::shownGroup(const EffectLayer& card) const {
    // During a drag the group comes from the planned layout, so a card about to be left alone in
    // its group already shows without one. The original of a copy keeps its own group.
    if (!draggingID.get()) return card.group;
    if (copying.get() && card.id == draggingID.get()) return card.group;
    return lookup(groupOf.get(), card.id);
}

double StackReorder::cardOffset(const Uuid& id) const {
    if (!draggingID.get()) return 0;
    // The shift is the planned top less the top at the drag's start: from 100 to 140 the card
    // moves down by 40. A card missing from either layout stays put.
    const std::optional<double> to = lookup(placed.get(), id), from = lookup(rest, id);
    return to && from ? *to - *from : 0;
}

double StackReorder::draggedOffset() const {
    if (draggingID.get() && target.get()) {
        const std::optional<double> to = lookup(placed.get(), *draggingID.get());
        const std::optional<double> from = lookup(rest, *draggingID.get());
        if (to && from) return *to - *from;  // a held target snaps the card to its planned place
    }
    return offset.get();
}

double StackReorder::headerOffset(const Uuid& group) const {
    if (!draggingID.get()) return 0;
    const std::optional<double> to = lookup(headersPlaced.get(), group), from = lookup(headersRest, group);
    return to && from ? *to - *from : 0;
}

bool StackReorder::headerShown(const Uuid& group) const {
    // During a drag a header shows just when the planned layout has one, so that of a group going
    // down to a single card disappears before the drop.
    return !draggingID.get() || headersPlaced.get().count(group) > 0;
}

void StackReorder::updateHeights(const std::vector<std::pair<Uuid, double>>& reports) {
    // The reports replace the whole map, so a card left out of them falls back to kCollapsed in
    // `layoutHeight`.
    CardHeightKey::Value collected = CardHeightKey::defaultValue();
    for (const auto& [id, height] : reports) CardHeightKey::reduce(collected, {{id, height}});
    heights.set(std::move(collected));
}

// ---- The drag ---------------------------------------------------------------------------------------

double StackReorder::restTop() const {
    // For a copy this is the original's top, since `draggingID` holds the original's id and the
    // copy starts out from there.
    return draggingID.get() ? lookup(rest, *draggingID.get()).value_or(0) : 0;
}

void StackReorder::dragBegan(const Uuid& id, const std::vector<EffectLayer>& list, AppModel& app, bool copy) {
    TESSARON_ASSERT_MAIN();
    // A card the list shows is always in it; with nothing to show there is nothing to drag.
    if (draggingID.get() || list.empty()) return;
    model = app.weak();
    // The drag works on its own copy of the list, and its slot indices refer to this copy even if
    // the stack changes meanwhile.
    cards = list;

    // The folded groups come first because the hidden cards are derived from them, and both are
    // needed before the layout below, which gives hidden cards no height.
    folded.clear();
    for (const CardGroup& g : app.stack.get().groups) {
        if (g.folded) folded.insert(g.id);
    }
    hidden.clear();
    for (const EffectLayer& c : cards) {
        if (c.group && folded.count(*c.group)) hidden.insert(c.id);
    }
    const auto found =
        std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
    const std::size_t index = found == cards.end() ? 0 : static_cast<std::size_t>(found - cards.begin());

    if (copy) {
        lift = 0;
        if (hooks().pushCopyCursor) hooks().pushCopyCursor();
    } else {
        // The height the dragged card gives up when it collapses. `showOrder` adds it to the
        // slack.
        lift = std::max(0.0, layoutHeight(id, true) - kCollapsed);
    }
    draggingID.set(id);
    copying.set(copy);

    // This must come after `draggingID` and `copying` are set, because `layoutHeight` collapses
    // the dragged card by them. Otherwise the tops at rest and the planned tops would be measured
    // differently and the offsets between them would be wrong.
    const Layout atRest = layout(stackReorderRowsOf(cards), true);
    rest = atRest.tops;
    headersRest = atRest.headers;
    restHeight = atRest.height;

    offset.set(0);
    target.set(std::nullopt);
    pending.set(std::nullopt);
    pendingAnchor.set(std::nullopt);
    resting.reset();

    slot = {static_cast<std::int64_t>(index), cards[index].group};
    // No current slot is passed, so the nearest one is taken without the hysteresis.
    slot = nearestSlot(std::nullopt, restTop());
    animate(kDragSpring, [&] { raise(id, app); });
}

void StackReorder::raise(const Uuid& id, AppModel& app) {
    raisedID.set(id);
    showOrder(slotOrder(), app);
}

std::vector<StackReorder::Row> StackReorder::slotOrder() const { return orderForSlot(slot, dropList()); }

// Publishes the plan for an order: the tops, headers and groups that the card list reads as
// offsets from the layout at rest.
void StackReorder::showOrder(const std::vector<Row>& order, AppModel& app) {
    Layout planned = layout(order, false);
    placed.set(std::move(planned.tops));
    headersPlaced.set(std::move(planned.headers));
    groupOf.set(std::move(planned.groups));
    // With a lift of 60 and a plan 20 points taller than at rest the slack is 80; a plan that is
    // shorter than at rest leaves it at 60.
    slack.set(lift + std::max(0.0, planned.height - restHeight));
    if (!copying.get()) {
        // The stage draws the would-be order while the card moves; a copy leaves the stage alone.
        std::vector<Uuid> ids;
        ids.reserve(order.size());
        for (const Row& r : order) ids.push_back(r.id);
        app.previewOrder.set(std::move(ids));
    }
}

void StackReorder::moveToSlot(const Slot& next, AppModel& app) {
    // The slot is stored first because `slotOrder` builds the order from it.
    slot = next;
    showOrder(slotOrder(), app);
}

// `translation` is the whole way since the drag began, not the step since the last move, so a
// skipped move loses nothing. While a target is held, just leaving it is tested; otherwise the
// slot is followed first and then the wait for a join.
void StackReorder::dragMoved(double translation, AppModel& app) {
    TESSARON_ASSERT_MAIN();
    if (!draggingID.get()) return;
    offset.set(translation);
    const double top = restTop() + translation;
    const double probe = top + kProbe;

    if (target.get()) {
        const std::optional<std::pair<double, double>> span = targetSpan();
        // The margin widens the group's span on both sides, so a target at 100 to 200 is left once
        // the probe is at 100 - kLeaveMargin or above it, or at 200 + kLeaveMargin or below it. A
        // target without a span is left at once.
        if (!span || probe <= span->first - kLeaveMargin || probe >= span->second + kLeaveMargin) {
            stackReorderTick(app);
            animate(kDragSpring, [&] { leaveTarget(translation, app); });
            restAt(std::nullopt, probe);
        }
        return;  // a held target is not left for a slot until the pointer leaves its group
    }

    const Slot next = nearestSlot(slot, top);
    if (next != slot) {
        stackReorderTick(app);
        animate(kDragSpring, [&] { moveToSlot(next, app); });
    }
    if (copying.get()) return;  // a copy never joins

    const std::optional<CardDropTarget> candidate = dropCandidate(top);
    // The wait starts over when the candidate changes or the probe is more than kRestSlop from
    // where the wait began. Smaller movements let it run on, but a slow drift adds up, since
    // `restingAt` stays at the start.
    if (candidate != resting || std::abs(probe - restingAt) > kRestSlop) restAt(candidate, probe);
}

void StackReorder::dragEnded(AppModel& app) {
    TESSARON_ASSERT_MAIN();
    if (!draggingID.get()) return;
    // The id, the target, the order, the slot and the pending group are copied before the commit,
    // because `commitDrop` ends in `clearDrag`, which resets most of their sources.
    const Uuid id = *draggingID.get();
    const bool copy = copying.get();
    const std::optional<CardDropTarget> held = target.get();
    if (copy && hooks().popCursor) hooks().popCursor();

    std::vector<Row> order;
    if (!copy && !held) order = slotOrder();

    // A copy's slot counts in the list as it was at the start, so the place is found again in the
    // live stack through the card it stands before. For slot 2 in A, B, C that is C; if the stack
    // is now X, A, B, C, the index is 3. At the end of the list the last card is looked up instead
    // and 1 is added.
    std::optional<std::int64_t> liveIndex;
    if (copy && !cards.empty()) {
        const std::vector<EffectLayer>& now = app.stack.get().cards(app.shownLayer.get());
        const bool inside = slot.index >= 0 && slot.index < std::ssize(cards);
        const Uuid& before = inside ? cards[static_cast<std::size_t>(slot.index)].id : cards.back().id;
        auto found =
            std::find_if(now.begin(), now.end(), [&](const EffectLayer& c) { return c.id == before; });
        if (found != now.end()) liveIndex = (found - now.begin()) + (inside ? 0 : 1);
    }

    const Slot at = slot;
    const std::optional<CardGroup> group = pending.get();
    animate(kDropSpring, [&] { commitDrop(copy, app, id, liveIndex, order, at, held, group); });

    if (!copy && hooks().reached) hooks().reached(id, held.has_value(), "effects");
}

// Carries out one of three outcomes: a copy is inserted, a held target takes the card into a
// group, or the card lands in the planned order. The drag state is cleared last, inside the same
// animation as the change to the stack.
void StackReorder::commitDrop(bool copy, AppModel& app, const Uuid& id, std::optional<std::int64_t> liveIndex,
                              const std::vector<Row>& order, const Slot& at,
                              const std::optional<CardDropTarget>& held,
                              const std::optional<CardGroup>& group) {
    if (copy) {
        const auto count = std::ssize(app.stack.get().cards(app.shownLayer.get()));
        // If the card the copy was to stand before is gone from the stack, the copy goes to the
        // end.
        app.duplicateCard(id, liveIndex.value_or(count), at.group);
    } else if (held) {
        app.groupCards(id, *held, group);
    } else {
        std::vector<Uuid> ids;
        ids.reserve(order.size());
        for (const Row& r : order) ids.push_back(r.id);
        app.dropCard(ids, id, at.group);
    }
    clearDrag();
}

void StackReorder::cancelWait() {
    if (wait) MainQueue::shared().cancel(*wait);
    wait.reset();
}

// Ends the drag. The list copy, the rest positions and the folded and hidden sets are left as they
// are; `dragBegan` fills them again.
void StackReorder::clearDrag() {
    cancelWait();
    resting.reset();
    draggingID.set(std::nullopt);
    offset.set(0);
    slack.set(0);
    copying.set(false);
    target.set(std::nullopt);
    pending.set(std::nullopt);
    pendingAnchor.set(std::nullopt);
    placed.set({});
    headersPlaced.set({});
    groupOf.set({});
}

// ---- Joining by holding -----------------------------------------------------------------------------

std::optional<CardDropTarget> StackReorder::dropCandidate(double top) const {
    // Compares a band of kBand points from the card's top with the planned headers and cards and
    // picks the largest overlap. A band from 100 to 120 overlaps a card at 110 to 150 by 10 and
    // one at 90 to 105 by 5, so the first is chosen, provided 10 reaches kLeastOverlap.
    if (!draggingID.get()) return std::nullopt;
    const EffectLayer* dragged = findCard(cards, *draggingID.get());
    const std::optional<Uuid> own = dragged ? dragged->group : std::nullopt;
    const double bottom = top + kBand;

    std::optional<CardDropTarget> best;
    double most = 0;
    auto consider = [&](const CardDropTarget& t, double from, double to) {
        const double overlap = std::min(bottom, to) - std::max(from, top);
        if (overlap > most) {  // strictly larger: the earlier of equals wins, headers before cards
            most = overlap;
            best = t;
        }
    };
    for (const auto& [g, headerTop] : headersPlaced.get()) {
        // The card's own group is no target since it is already in it, and a folded group can't be
        // joined by holding.
        if (g == own || folded.count(g)) continue;
        consider(CardDropTarget::group(g), headerTop, headerTop + kHeader);
    }
    for (const EffectLayer& c : cards) {
        if (c.id == *draggingID.get() || hidden.count(c.id)) continue;
        if (own && c.group == own) continue;
        // The planned tops are used, not those at rest, because the cards have already moved aside
        // for the current slot.
        const std::optional<double> cardTop = lookup(placed.get(), c.id);
        if (!cardTop) continue;
        consider(CardDropTarget::card(c.id), *cardTop, *cardTop + layoutHeight(c.id, false));
    }
    return most >= kLeastOverlap ? best : std::nullopt;
}

void StackReorder::restAt(const std::optional<CardDropTarget>& candidate, double probe) {
    // The earlier wait is dropped first, so at most one is pending. Without a candidate no new one
    // is started.
    cancelWait();
    resting = candidate;
    restingAt = probe;
    if (!candidate) return;
    // The callback holds a weak pointer to `m_life` and tests it before it touches `this`, which
    // may be gone by the time the wait is over.
    std::weak_ptr<int> life = m_life;
    wait = MainQueue::shared().postAfter(kHold, [this, life] {
        if (life.expired()) return;
        // The posted call is running now, so its handle is dropped; `cancelWait` then has nothing
        // left to cancel.
        wait.reset();
        holdElapsed();
    });
}

void StackReorder::holdElapsed() {
    TESSARON_ASSERT_MAIN();
    if (!resting) return;
    // The model is held weakly and may be gone after the wait, in which case nothing is joined.
    AppModel* app = model ? model->lock() : nullptr;
    if (!draggingID.get() || copying.get() || !app) return;
    stackReorderTick(*app);
    const CardDropTarget candidate = *resting;
    animate(kDragSpring, [&] { takeTarget(candidate, *app); });
    resting.reset();
}

// Makes the candidate the held target and shows the order it would lead to. The target and the
// pending group must be set before `targetOrder` reads them.
void StackReorder::takeTarget(const CardDropTarget& candidate, AppModel& app) {
    target.set(candidate);
    const EffectLayer* anchor =
        candidate.which == CardDropTarget::Case::card ? findCard(cards, candidate.id) : nullptr;
    const EffectLayer* dragged = draggingID.get() ? findCard(cards, *draggingID.get()) : nullptr;
    // A card without a group needs a new one, named after both cards. Its id is chosen here, so
    // the planned layout and the group handed to `groupCards` at the drop share it.
    if (anchor && !anchor->group && dragged) {
        pending.set(CardGroup{Uuid::random(),
                              std::string(title(anchor->kind)) + " + " + std::string(title(dragged->kind)),
                              true, 1.0, false});
        pendingAnchor.set(anchor->id);
    }
    showOrder(targetOrder(), app);
}

// The order with the dragged card in the held target: first in a group held by its header, or
// right after a held card. If the target isn't found among the rows, the slot's order is used.
std::vector<StackReorder::Row> StackReorder::targetOrder() const {
    if (!draggingID.get() || !target.get()) return slotOrder();
    const Uuid id = *draggingID.get();
    const CardDropTarget& held = *target.get();
    std::vector<Row> rows = stackReorderRowsOf(cards);
    // The card is taken out first, so it isn't in the order twice and can't be found as the first
    // of the group.
    std::erase_if(rows, [&](const Row& r) { return r.id == id; });

    if (held.which == CardDropTarget::Case::group) {
        auto first = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.group == held.id; });
        if (first == rows.end()) return slotOrder();
        rows.insert(first, Row{id, held.id});
        return rows;
    }
    auto anchor = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == held.id; });
    if (anchor == rows.end()) return slotOrder();
    // A lone anchor shows in the would-be group, with the dragged card right after it.
    if (!anchor->group && pending.get()) anchor->group = pending.get()->id;
    rows.insert(anchor + 1, Row{id, anchor->group});
    return rows;
}

// The stretch, in planned positions, that the dragged card's group takes up, from its header to
// the bottom of its last card. There is none if the plan shows the card without a group, and
// `dragMoved` then lets the target go.
std::optional<std::pair<double, double>> StackReorder::targetSpan() const {
    if (!draggingID.get()) return std::nullopt;
    const std::optional<Uuid> g = lookup(groupOf.get(), *draggingID.get());
    if (!g) return std::nullopt;
    // `lowest` is the smallest y, so the top of the uppermost card; `highest` is the largest y,
    // the bottom of the last one.
    std::optional<double> lowest, highest;
    for (const EffectLayer& c : cards) {
        if (lookup(groupOf.get(), c.id) != g) continue;
        const std::optional<double> cardTop = lookup(placed.get(), c.id);
        if (!cardTop) continue;
        lowest = std::min(lowest.value_or(*cardTop), *cardTop);
        const double cardBottom = *cardTop + layoutHeight(c.id, false);
        highest = std::max(highest.value_or(cardBottom), cardBottom);
    }
    // The header lies above the first card and belongs to the span; without one the span starts at
    // the uppermost card.
    const std::optional<double> top =
        lookup(headersPlaced.get(), *g) ? lookup(headersPlaced.get(), *g) : lowest;
    if (!top) return std::nullopt;
    return std::pair(*top, std::max(*top, highest.value_or(*top)));
}

void StackReorder::leaveTarget(double translation, AppModel& app) {
    target.set(std::nullopt);
    pending.set(std::nullopt);
    pendingAnchor.set(std::nullopt);
    // The slot hasn't followed the pointer while the target was held, so it is chosen afresh
    // without the hysteresis, which would favour the old place.
    slot = nearestSlot(std::nullopt, restTop() + translation);
    showOrder(slotOrder(), app);
}

}  // namespace tessaron
