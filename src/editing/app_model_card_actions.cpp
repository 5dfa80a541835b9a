// Card actions: what the card's menu, the Effects menu and the panel do to one card as a whole —
// switching a whole list, resetting, duplicating, copying or moving a card to another list, holding a
// card for pasting and pasting it — and the two look-ups that tell the Effects menu which card it acts
// on. Every action finds what it acts on before it records anything, so a card or list that has gone
// meanwhile leaves no step behind.
#include <algorithm>
#include <utility>

#include "app/app_model.h"

namespace tessaron {

namespace {

// The iterator belongs to the very vector passed in: callers compare it with that vector's end,
// and it is void once that vector grows or loses the card.
std::vector<EffectLayer>::const_iterator findCard(const std::vector<EffectLayer>& cards, const Uuid& id) {
    return std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
}

// Answers a copy, so the card found stays usable after the list is replaced.
std::optional<EffectLayer> cardIn(const std::vector<EffectLayer>& cards, const Uuid& id) {
    auto card = findCard(cards, id);
    return card == cards.end() ? std::nullopt : std::optional(*card);
}

std::string titleOf(const EffectLayer& card) { return std::string(title(card.kind)); }

}  // namespace

AppModel::CardCount AppModel::layerCards(const LayerRef& layer) const {
    const std::vector<EffectLayer>& cards = stack.get().cards(layer);
    CardCount count;
    count.all = static_cast<std::int64_t>(cards.size());
    count.on = std::count_if(cards.begin(), cards.end(), [](const EffectLayer& c) { return c.enabled; });
    return count;
}

void AppModel::setAllEffects(bool on, const LayerRef& layer) {
    TESSARON_ASSERT_MAIN();
    std::vector<EffectLayer> cards = stack.get().cards(layer);
    // Also true for an empty list, so neither that nor a list already switched this way gets an
    // undo step.
    if (std::all_of(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.enabled == on; }))
        return;
    // The step is pushed before stack.modify, and stackDidChange comes after it; the other actions
    // here that change the stack directly keep the same order.
    pushUndo(on ? "Turn All Effects On" : "Turn All Effects Off");
    flashSavingInto();
    for (EffectLayer& c : cards) c.enabled = on;
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    stackDidChange();
}

void AppModel::resetCard(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const Stack& s = stack.get();
    const std::optional<LayerRef> ref = s.ref(id);
    if (!ref) return;
    const std::optional<EffectLayer> old = cardIn(s.cards(*ref), id);
    if (!old) return;
    // A new card of the same kind brings the default settings. The id is carried over so that
    // look-ups by id still find the card, and the switch so that a reset never turns it on or off.
    EffectLayer fresh(old->kind);
    fresh.id = old->id;
    fresh.enabled = old->enabled;
    // Through the card edit, so that a reset right after a change of the same card folds into it.
    replaceCard(id, fresh, "Reset");
}

void AppModel::duplicateCard(const Uuid& id, std::optional<std::int64_t> position,
                             std::optional<Uuid> group) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = findCard(cards, id);
    if (card == cards.end()) return;
    // Asked before the undo step is pushed, so a full list or look ends in roomForCard's message
    // and nothing else.
    if (!roomForCard(*ref)) return;
    EffectLayer copy = *card;
    copy.id = Uuid::random();
    const auto count = static_cast<std::int64_t>(cards.size());
    // Without a position the copy goes right after its original and keeps its group. A given
    // position is clamped to the list and `group` replaces the copy's, none leaving it ungrouped.
    // In a list of three, the copy of the card at index 1 goes to 2, while position 9 becomes 3.
    std::int64_t at = card - cards.begin() + 1;
    if (position) {
        at = std::clamp<std::int64_t>(*position, 0, count);
        copy.group = group;
    }
    pushUndo("Duplicate " + titleOf(copy));
    flashSavingInto();
    cards.insert(cards.begin() + at, copy);
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    // The copy opens only when its original is open; otherwise it is just marked as added.
    if (expandedLayers.get().count(id)) {
        openNewCard(copy);
    } else {
        markArrivals(copy.id, Arrival::added);
    }
    pruneGroupsByLayer();
    stackDidChange();
}

// Answers whether one more card fits in `layer`, and shows the reason itself when not, so callers
// simply return. A list already at its limit refuses.
bool AppModel::roomForCard(const LayerRef& layer, bool moving) {
    TESSARON_ASSERT_MAIN();
    if (stack.get().cards(layer).size() >= Stack::maxCardsPerList) {
        showMessage("A layer holds at most " + std::to_string(Stack::maxCardsPerList) + " cards.");
        return false;
    }
    // A move leaves the look's total unchanged, so it is held to the list's limit only; a full
    // look can still have its cards rearranged.
    if (!moving && stack.get().cardCount() >= Stack::maxCards) {
        showMessage("A look holds at most " + std::to_string(Stack::maxCards) + " cards.");
        return false;
    }
    return true;
}

// Records the card both in the set of open cards and as the single focus, which expandedCard reads
// and after which pasteCard inserts.
void AppModel::openNewCard(const EffectLayer& card) {
    TESSARON_ASSERT_MAIN();
    expandedLayers.modify([&](std::set<Uuid>& open) { open.insert(card.id); });
    expandedLayer.set(card.id);
    markArrivals(card.id, Arrival::added);
}

void AppModel::copyCard(const Uuid& id, const LayerRef& target) {
    TESSARON_ASSERT_MAIN();
    if (!stack.get().contains(target)) return;
    std::optional<EffectLayer> copy = stack.get().card(id);
    if (!copy || !roomForCard(target)) return;
    copy->id = Uuid::random();
    // The copy arrives ungrouped at the end of the target list, whatever group its original is in.
    copy->group.reset();
    // Built now because the card is moved from below, while the notice at the end still needs the
    // text.
    const std::string what = titleOf(*copy) + " to " + layerName(target);
    pushUndo("Copy " + what);
    flashSavingInto();
    std::vector<EffectLayer> cards = stack.get().cards(target);
    cards.push_back(std::move(*copy));
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), target); });
    stackDidChange();
    showNotice("Copied " + what);
}

void AppModel::moveCardToLayer(const Uuid& id, const LayerRef& target) {
    TESSARON_ASSERT_MAIN();
    if (!stack.get().contains(target)) return;
    const std::optional<LayerRef> from = stack.get().ref(id);
    // Moving a card to the list it is already in does nothing, and leaves no undo step.
    if (!from || *from == target || !roomForCard(target, true)) return;
    std::vector<EffectLayer> source = stack.get().cards(*from);
    auto card = findCard(source, id);
    if (card == source.end()) return;
    // Copied out before the erase, which ends the use of `card`.
    EffectLayer moved = *card;
    moved.group.reset();
    const std::string what = titleOf(moved) + " to " + layerName(target);
    pushUndo("Move " + what);
    flashSavingInto();
    source.erase(card);
    // The source list is written first, so the card never stands in both lists under one id. Both
    // writes follow a single pushUndo.
    stack.modify([&](Stack& s) { s.setCards(std::move(source), *from); });
    std::vector<EffectLayer> cards = stack.get().cards(target);
    cards.push_back(std::move(moved));
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), target); });
    pruneGroupsByLayer();
    // A solo the user can no longer see in the panel would silence the stage with no way back there.
    if (soloLayer.get() == id && !(target == shownLayer.get())) soloLayer.set(std::nullopt);
    stackDidChange();
    showNotice("Moved " + what);
}

void AppModel::copyEffect(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<EffectLayer> card = stack.get().card(id);
    if (!card) return;
    // Holds the card by value, so later edits to the original, or its removal, do not alter what
    // is pasted. The stack stays as it is, hence no undo step.
    copiedEffect.set(*card);
    showMessage("Copied " + titleOf(*card) + ". Paste it on any layer.");
}

void AppModel::pasteCard() {
    TESSARON_ASSERT_MAIN();
    const std::optional<EffectLayer>& held = copiedEffect.get();
    if (!held) return;
    const LayerRef layer = shownLayer.get();
    if (!stack.get().contains(layer) || !roomForCard(layer)) return;
    // Works on a copy, so the held card can be pasted again and each paste gets an id of its own.
    EffectLayer card = *held;
    card.id = Uuid::random();
    card.group.reset();
    std::vector<EffectLayer> cards = stack.get().cards(layer);
    // The end is the fallback when no card has the focus or the focused one is in another list.
    // With the focus on the first of three cards, the paste lands at index 1.
    auto at = cards.end();
    if (const std::optional<Uuid> focus = expandedLayer.get()) {
        auto focused =
            std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == *focus; });
        if (focused != cards.end()) at = focused + 1;
    }
    pushUndo("Paste " + titleOf(card));
    flashSavingInto();
    cards.insert(at, card);
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    // Gives the focus to the pasted card, so a further paste lands right after it.
    openNewCard(card);
    stackDidChange();
}

std::optional<EffectLayer> AppModel::expandedCard() const {
    const std::optional<Uuid> focus = expandedLayer.get();
    if (!focus) return std::nullopt;
    // Searches the shown list only: a focus left on a card of another list gives none.
    return cardIn(stack.get().cards(shownLayer.get()), *focus);
}

std::optional<EffectLayer> AppModel::commandCard() const {
    if (const std::optional<Uuid> hovered = hoveredCard.get()) {
        // A hovered id that is no longer in the shown list falls through to the focused card
        // instead of ending the search.
        if (std::optional<EffectLayer> card = cardIn(stack.get().cards(shownLayer.get()), *hovered))
            return card;
    }
    return expandedCard();
}

}  // namespace tessaron
