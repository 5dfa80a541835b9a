// Opening cards and the card in focus, the handles the stage offers for dragging a card's point or one
// of its settings, whether a card is heard, the stage's source as the stage and the source card see it,
// and the stack the stage actually draws: the performance state (glide, switched-off groups, the drag's
// preview order, held points and values, solo, bypass, isolation and compare) applied to copies, never
// to the stored stack.
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "app/app_model.h"
#include "editing/point_handle.h"
#include "stage/media_source.h"

namespace tessaron {

namespace {

// Held values and points stay on the stage; anything that is not a number holds at 0.
double heldUnit(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

// The card heard alone: the solo's card while the stack still holds it; a solo whose card has gone is no
// solo at all.
std::optional<Uuid> heardAlone(const Stack& stack, const std::optional<Uuid>& solo) {
    // The result is empty both when nothing is soloed and when the soloed card is gone, so callers
    // test a single case.
    if (!solo) return std::nullopt;
    bool held = false;
    // The walk visits the cards without stopping early, so the flag is built up with "or": a later
    // card cannot undo a match.
    stack.forEachCard([&](const EffectLayer& c) { held = held || c.id == *solo; });
    return held ? solo : std::nullopt;
}

// The pointer leads into the caller's list and holds until that list is changed or destroyed; null
// means the id is not there.
const EffectLayer* appModelStageCardsFindCard(const std::vector<EffectLayer>& cards, const Uuid& id) {
    auto it = std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
    return it == cards.end() ? nullptr : &*it;
}

}  // namespace

// Decides which cards get a handle on the stage and which points follow the picture when the
// framing moves. A kind not listed here gets neither.
bool hasPointHandle(EffectKind kind) {
    switch (kind) {
        case EffectKind::poppies:
        case EffectKind::mycelium:
        case EffectKind::colony:
        case EffectKind::flock:
        case EffectKind::frost:
        case EffectKind::tileEcho:
        case EffectKind::mirror:
        case EffectKind::flow:
        case EffectKind::swirl:
        case EffectKind::ripple:
        case EffectKind::flower:
            return true;
        default:
            return false;
    }
}

// The first number is the index of the setting the ring drives, in the card's values and the
// kind's list alike; reordering a kind's settings means changing it here too. The rest says
// whether the ring is read as an angle or as a distance.
std::optional<SecondRing> secondRingOf(EffectKind kind) {
    switch (kind) {
        case EffectKind::mirror:
            return SecondRing{1, SecondRing::Angle{1.0}};
        case EffectKind::swirl:
            return SecondRing{3, SecondRing::Distance{0.0586, 0.4395}};
        case EffectKind::ripple:
            return SecondRing{0, SecondRing::Distance{0.048, 0.36}};
        default:
            return std::nullopt;
    }
}

// ---- Opening cards and the focus ----------------------------------------------------------------------

void AppModel::toggleExpanded(bool open) {
    TESSARON_ASSERT_MAIN();
    if (!open) {
        // Closing clears the open cards and the focus together, for cards of other layers as well.
        expandedLayers.set({});
        expandedLayer.set(std::nullopt);
        return;
    }
    const std::vector<EffectLayer>& cards = stack.get().cards(shownLayer.get());
    std::set<Uuid> ids;
    for (const EffectLayer& card : cards) ids.insert(card.id);
    // Replaces the whole set, so open cards of other layers are closed when this layer's cards
    // open.
    expandedLayers.set(std::move(ids));
    // An existing focus is kept; without one it goes to the layer's first card, and an empty layer
    // leaves it unset.
    if (!expandedLayer.get() && !cards.empty()) expandedLayer.set(cards.front().id);
}

void AppModel::toggleCardOpen(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    if (expandedLayers.get().count(id)) {
        expandedLayers.modify([&](std::set<Uuid>& open) { open.erase(id); });
        // The closed id has already left the set, so the focus cannot land on it again. Closing a
        // card that is not in focus leaves the focus alone.
        if (expandedLayer.get() == id) {
            const std::set<Uuid>& left = expandedLayers.get();
            // The set is ordered by id, so the next focus is the open card with the lowest id, not
            // the nearest one in the list.
            expandedLayer.set(left.empty() ? std::nullopt : std::optional<Uuid>(*left.begin()));
        }
        return;
    }
    expandedLayers.modify([&](std::set<Uuid>& open) { open.insert(id); });
    expandedLayer.set(id);
}

// The explicit focus wins when its card is on the shown layer, even if that card has no point
// handle. Otherwise the first open card in list order that has a handle stands in. The card is
// returned as a copy.
std::optional<EffectLayer> AppModel::focusedEffect() const {
    const std::vector<EffectLayer>& cards = stack.get().cards(shownLayer.get());
    if (const std::optional<Uuid>& focus = expandedLayer.get()) {
        if (const EffectLayer* card = appModelStageCardsFindCard(cards, *focus)) return *card;
    }
    const std::set<Uuid>& open = expandedLayers.get();
    for (const EffectLayer& card : cards) {
        if (open.count(card.id) && hasPointHandle(card.kind)) return card;
    }
    return std::nullopt;
}

// ---- Handles and holds --------------------------------------------------------------------------------

bool AppModel::cardIsLive(const EffectLayer& card) const {
    if (bypass.get()) return false;
    const std::optional<Uuid> solo = heardAlone(stack.get(), soloLayer.get());
    // A solo replaces the card's own switch: a soloed card is live even when turned off, and the
    // others are silent even when on. The solo is looked up in the whole stack, so one on another
    // layer silences this layer's cards too.
    return solo ? card.id == *solo : card.enabled;
}

AppModel::PointHandle AppModel::makePointHandle(const EffectLayer& card,
                                                const std::optional<Uuid>& focus) const {
    PointHandle handle;
    handle.id = card.id;
    handle.kind = card.kind;
    handle.name = std::string(title(card.kind));
    handle.x = card.pointX;
    handle.y = card.pointY;
    // The home position is the middle across, with a height that depends on the kind.
    handle.homeX = 0.5;
    handle.homeY = homeY(card.kind);
    handle.open = focus && *focus == card.id;
    if (std::optional<SecondRing> ring = secondRingOf(card.kind)) {
        const auto at = static_cast<std::size_t>(ring->param);
        const std::vector<ParamSpec>& specs = params(card.kind);
        // A ring is offered only for a setting the card and its kind both have.
        if (at < card.values.size() && at < specs.size()) {
            handle.second = ring;
            handle.secondName = specs[at].name;
            handle.secondValue = card.values[at];
        }
    }
    return handle;
}

std::vector<AppModel::PointHandle> AppModel::pointHandles() const {
    // The focus is worked out once for the whole list. If the focused card has no handle or is not
    // live, no handle is marked open.
    const std::optional<EffectLayer> focused = focusedEffect();
    const std::optional<Uuid> focus = focused ? std::optional<Uuid>(focused->id) : std::nullopt;
    std::vector<PointHandle> handles;
    for (const EffectLayer& card : stack.get().cards(shownLayer.get())) {
        if (hasPointHandle(card.kind) && cardIsLive(card)) handles.push_back(makePointHandle(card, focus));
    }
    // The handle in focus is drawn last, over the others.
    std::stable_partition(handles.begin(), handles.end(), [](const PointHandle& h) { return !h.open; });
    return handles;
}

// Keeps the dragged point beside the stack: stageCards lays it over the card when drawing, so the
// stored card and the undo steps stay untouched. An x of 1.2 is held as 1.
void AppModel::holdPoint(const Uuid& id, double x, double y) {
    TESSARON_ASSERT_MAIN();
    heldPoints[id] = {heldUnit(x), heldUnit(y)};
}

void AppModel::holdValue(const Uuid& id, std::int64_t param, double value) {
    TESSARON_ASSERT_MAIN();
    // A card has one held value, so holding another setting replaces the first. The index is
    // clamped before it is narrowed to int, as a huge one could otherwise wrap round to a valid
    // setting.
    heldValues[id] = {static_cast<int>(std::clamp<std::int64_t>(param, INT32_MIN, INT32_MAX)),
                      heldUnit(value)};
}

// Ends a hold by writing the held value into the card through setCardValue. Without a held value
// nothing happens.
void AppModel::setSetting(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    auto held = heldValues.find(id);
    if (held == heldValues.end()) return;
    // Copied out before the erase, which makes the iterator unusable.
    const auto [param, value] = held->second;
    heldValues.erase(held);
    std::string name = "Setting";
    stack.get().forEachCard([&](const EffectLayer& card) {
        if (card.id != id) return;
        const std::vector<ParamSpec>& specs = params(card.kind);
        // An index the kind does not have keeps the general word "Setting" in the label.
        if (param >= 0 && static_cast<std::size_t>(param) < specs.size()) {
            name = specs[static_cast<std::size_t>(param)].name;
        }
    });
    setCardValue(id, param, value, "Change " + name);
}

// ---- The stage's source --------------------------------------------------------------------------------

SourceKind AppModel::sourceKind() const {
    const std::optional<Stack>& gliding = glidingStack.get();
    const SourceKind kind = (gliding ? *gliding : stack.get()).source.kind;
    // A picture source with no picture loaded counts as an aura, and during a glide the gliding
    // stack decides the kind.
    return kind == SourceKind::picture && !media.get() ? SourceKind::aura : kind;
}

std::string AppModel::sourceTitle() const {
    // Reads the stored stack even during a glide, unlike sourceKind.
    const SourceSettings& source = stack.get().source;
    switch (source.kind) {
        case SourceKind::picture:
            if (const std::shared_ptr<MediaSource>& loaded = media.get())
                return loaded->url().filename().string();
            return "Aura";
        case SourceKind::space:
            return "3D · " + std::string(title(source.look));
        case SourceKind::ground:
            return "Ground";
        case SourceKind::aura:
            break;
    }
    return "Aura";
}

void AppModel::setSourceKind(SourceKind kind) {
    TESSARON_ASSERT_MAIN();
    // With no picture loaded the choice opens the picker and leaves the source as it is.
    if (kind == SourceKind::picture && !media.get()) {
        pickPictures();
        return;
    }
    SourceSettings source = stack.get().source;
    source.kind = kind;
    if (source == stack.get().source) return;
    // The label and key match those of editSource and setSource, so a change of kind can fold into
    // one step with framing edits.
    pushUndo("Change Source", "source");
    flashSavingInto();
    // Writes the kind alone into the stack as it stands after pushUndo, rather than putting the
    // earlier copy of the source back.
    stack.modify([&](Stack& s) { s.source.kind = kind; });
    stackDidChange();
}

void AppModel::pickPictures() {
    TESSARON_ASSERT_MAIN();
    if (m_services.pickPictures) m_services.pickPictures(*this);
}

// ---- What the stage draws ------------------------------------------------------------------------------

std::vector<EffectLayer> AppModel::stageCards(std::vector<EffectLayer> cards) const {
    const std::optional<Stack>& gliding = glidingStack.get();
    // The groups come from the same stack that stageStack takes its cards from, so the group ids
    // match during a glide too.
    const Stack& groupsFrom = gliding ? *gliding : stack.get();
    std::unordered_set<Uuid> off;
    for (const CardGroup& group : groupsFrom.groups) {
        if (!group.enabled) off.insert(group.id);
    }
    if (!off.empty()) {
        // Groups are applied before solo, which sets the switch afresh further down: a soloed card
        // in a switched-off group is still drawn.
        for (EffectLayer& card : cards) {
            if (card.group && off.count(*card.group)) card.enabled = false;
        }
    }

    // Only the list holding the dragged card follows the panel's preview order.
    const std::optional<std::vector<Uuid>>& order = previewOrder.get();
    // The first id stands for the whole order: a list without that card keeps its own order.
    if (order && !order->empty() && appModelStageCardsFindCard(cards, order->front())) {
        std::vector<EffectLayer> sorted;
        sorted.reserve(cards.size());
        std::unordered_set<Uuid> named;
        for (const Uuid& id : *order) {
            // A repeated id is skipped, so no card is drawn twice. With cards A, B, C, D and the
            // order C, A, C the result is C, A, B, D.
            if (named.count(id)) continue;
            if (const EffectLayer* card = appModelStageCardsFindCard(cards, id)) {
                sorted.push_back(*card);
                named.insert(id);
            }
        }
        // Cards the order does not name follow in their old sequence, so a partial order loses
        // none.
        for (const EffectLayer& card : cards) {
            if (!named.count(card.id)) sorted.push_back(card);
        }
        cards = std::move(sorted);
    }

    if (!heldPoints.empty() || !heldValues.empty()) {
        for (EffectLayer& card : cards) {
            if (auto point = heldPoints.find(card.id); point != heldPoints.end()) {
                card.pointX = point->second.first;
                card.pointY = point->second.second;
            }
            if (auto held = heldValues.find(card.id); held != heldValues.end()) {
                const auto [param, value] = held->second;
                // holdValue does not check the index against the card, so one that does not fit is
                // passed over here.
                if (param >= 0 && static_cast<std::size_t>(param) < card.values.size()) {
                    card.values[static_cast<std::size_t>(param)] = value;
                }
            }
        }
    }

    if (bypass.get() || soloLayer.get()) {
        // cardIsLive for every card, with the solo looked up once.
        const std::optional<Uuid> solo = heardAlone(stack.get(), soloLayer.get());
        // Comes last, so it overrides the group switches. Bypass turns the cards off whatever the
        // solo says; a solo whose card has gone leaves the switches as the earlier steps set them.
        for (EffectLayer& card : cards)
            card.enabled = !bypass.get() && (solo ? card.id == *solo : card.enabled);
    }
    return cards;
}

Stack AppModel::stageStack() const {
    const std::optional<Stack>& gliding = glidingStack.get();
    // A full copy, so what follows cannot reach the stored or the gliding stack.
    Stack staged = gliding ? *gliding : stack.get();
    // Written straight into the lists: setCards would tidy the groups, which the stage must not do.
    staged.layers = stageCards(std::move(staged.layers));
    staged.finish = stageCards(std::move(staged.finish));
    // Each list goes through stageCards by itself, so a preview order rearranges cards within
    // their own layer.
    for (MediaLayer& layer : staged.upper) layer.cards = stageCards(std::move(layer.cards));
    return staged;
}

// Says whether the shown layer is drawn by itself. Without media layers or finish cards there is
// nothing to separate, and the mix view needs everything. An active output or recording also gets
// the full look.
bool AppModel::isolatedLayer() const {
    const Stack& stored = stack.get();
    if (stored.upper.empty() && stored.finish.empty()) return false;
    if (shownLayer.get().which == LayerRef::Case::all) return false;
    if (output.get()) return false;
    if (recording.get()) return false;
    const std::optional<ExportStage>& card = exportStage.get();
    // An export still being set up leaves the isolation on; in its other stages the whole look is
    // drawn.
    return !card || card->kind != ExportStage::Kind::setup;
}

Stack AppModel::isolatedStack(Stack staged) const {
    if (!isolatedLayer()) return staged;
    // The finish cards work on the whole mix, so they are off for a single layer.
    for (EffectLayer& card : staged.finish) card.enabled = false;
    const LayerRef shown = shownLayer.get();
    if (shown.which == LayerRef::Case::upper) {
        // The base's cards go off, but its source stays in the stack.
        for (EffectLayer& card : staged.layers) card.enabled = false;
        // Sets the switch instead of narrowing it, so a shown layer that is turned off is still
        // visible while it is being edited.
        for (MediaLayer& layer : staged.upper) layer.enabled = layer.id == shown.id;
    } else if (shown.which == LayerRef::Case::base) {
        for (MediaLayer& layer : staged.upper) layer.enabled = false;
    }
    return staged;
}

Stack AppModel::stackToDraw() const {
    // Holds, solo and bypass come first, then isolation, and compare last, so no earlier step can
    // turn a card back on that compare has switched off.
    Stack drawn = isolatedStack(stageStack());
    if (comparing.get()) {
        // The shown layer seen without its effects.
        const LayerRef shown = shownLayer.get();
        if (shown.which == LayerRef::Case::base) {
            for (EffectLayer& card : drawn.layers) card.enabled = false;
        } else if (shown.which == LayerRef::Case::all) {
            for (EffectLayer& card : drawn.finish) card.enabled = false;
        } else {
            for (MediaLayer& layer : drawn.upper) {
                // The other media layers keep their effects; just the shown one is compared.
                if (layer.id != shown.id) continue;
                for (EffectLayer& card : layer.cards) card.enabled = false;
            }
        }
    }
    return drawn;
}

}  // namespace tessaron
