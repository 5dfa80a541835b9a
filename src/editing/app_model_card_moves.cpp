// Where cards stand: removing a card, moving one a step within its list, dropping one at a new place
// of its list (joining or leaving a group on the way), and the tidy of card groups by layer that every
// edit moving cards runs afterwards. Each follows the card edit's convention: step, mark, one observed
// write of the stack, stackDidChange.
#include <algorithm>
#include <map>
#include <unordered_set>

#include "app/app_model.h"

namespace tessaron {

namespace {

std::vector<EffectLayer>::const_iterator appModelCardMovesFindCard(const std::vector<EffectLayer>& cards,
                                                                   const Uuid& id) {
    return std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
}

// A group's name as its notice gives it, or `fallback` for a group the stack does not hold.
std::string groupName(const Stack& stack, const Uuid& group, const char* fallback) {
    for (const CardGroup& g : stack.groups) {
        if (g.id == group) return g.name;
    }
    return fallback;
}

}  // namespace

void AppModel::removeCard(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = appModelCardMovesFindCard(cards, id);
    if (card == cards.end()) return;
    const std::string title(tessaron::title(card->kind));
    pushUndo("Remove " + title);
    flashSavingInto();
    std::erase_if(cards, [&](const EffectLayer& c) { return c.id == id; });
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    pruneGroupsByLayer();

    // The panel keeps showing a layer the stack has, and no open or soloed card that is gone.
    const Stack& now = stack.get();
    const LayerRef shown = shownLayer.get();
    if (shown.which == LayerRef::Case::all ? now.upper.empty() && now.finish.empty() : !now.contains(shown)) {
        shownLayer.set(LayerRef::base());
    }
    expandedLayers.modify([&](std::set<Uuid>& open) { open.erase(id); });
    if (expandedLayer.get() == id) {
        const std::set<Uuid>& open = expandedLayers.get();
        expandedLayer.set(open.empty() ? std::nullopt : std::optional(*open.begin()));
    }
    if (soloLayer.get() == id) soloLayer.set(std::nullopt);
    stackDidChange();
    showNotice("Removed " + title);
}

void AppModel::moveCard(const Uuid& id, std::int64_t offset) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = appModelCardMovesFindCard(cards, id);
    if (card == cards.end()) return;
    const std::int64_t from = card - cards.begin();
    const std::int64_t to = from + offset;
    if (to < 0 || to >= static_cast<std::int64_t>(cards.size())) return;
    pushUndo("Move " + std::string(title(card->kind)));
    flashSavingInto();
    std::swap(cards[static_cast<std::size_t>(from)], cards[static_cast<std::size_t>(to)]);
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    stackDidChange();
}

void AppModel::moveExpandedCard(std::int64_t offset) {
    TESSARON_ASSERT_MAIN();
    if (const std::optional<Uuid> open = expandedLayer.get()) moveCard(*open, offset);
}

void AppModel::pruneGroupsByLayer() {
    TESSARON_ASSERT_MAIN();
    // A group holds only where at least two of its cards share a layer; counted layer by layer, a group
    // whose cards ended up in two layers is dissolved in both.
    for (const LayerRef& layer : layerRefs()) {
        std::vector<EffectLayer> cards = stack.get().cards(layer);
        std::map<Uuid, int> count;
        for (const EffectLayer& c : cards) {
            if (c.group) ++count[*c.group];
        }
        bool freed = false;
        for (EffectLayer& c : cards) {
            if (c.group && count[*c.group] < 2) {
                c.group.reset();
                freed = true;
            }
        }
        if (freed) stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    }
    std::unordered_set<Uuid> carried;
    stack.get().forEachCard([&](const EffectLayer& c) {
        if (c.group) carried.insert(*c.group);
    });
    stack.modify(
        [&](Stack& s) { std::erase_if(s.groups, [&](const CardGroup& g) { return !carried.count(g.id); }); });
}

void AppModel::dropCard(const std::vector<Uuid>& order, const Uuid& id, std::optional<Uuid> slotGroup) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    const std::vector<EffectLayer> current = ref ? stack.get().cards(*ref) : std::vector<EffectLayer>{};
    // The named cards in the order given, then the others of the list in their old order.
    std::vector<EffectLayer> cards;
    std::unordered_set<Uuid> named;
    for (const Uuid& each : order) {
        auto card = appModelCardMovesFindCard(current, each);
        if (card != current.end() && named.insert(each).second) cards.push_back(*card);
    }
    for (const EffectLayer& c : current) {
        if (!named.count(c.id)) cards.push_back(c);
    }
    if (previewOrder.get()) previewOrder.set(std::nullopt);

    auto dropped = std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
    if (dropped == cards.end()) return;
    const std::optional<Uuid> oldGroup = dropped->group;
    const bool sameOrder =
        std::equal(cards.begin(), cards.end(), current.begin(), current.end(),
                   [](const EffectLayer& a, const EffectLayer& b) { return a.id == b.id; });
    if (sameOrder && oldGroup == slotGroup) return;

    const std::string title(tessaron::title(dropped->kind));
    pushUndo("Move " + title);
    flashSavingInto();
    std::optional<std::string> said;
    if (oldGroup != slotGroup) {
        dropped->group = slotGroup;
        said = slotGroup ? title + " joined " + groupName(stack.get(), *slotGroup, "the group")
                         : title + " left " + groupName(stack.get(), *oldGroup, "its group");
    }
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    pruneGroupsByLayer();
    stackDidChange();
    if (said) showNotice(*said);
}

}  // namespace tessaron
