// Recalling a scene on one layer: the merge of a scene's layer into the stage, and the re-identifying
// of new cards so that a glide turns leaving cards into arriving ones of the same kind.

#include <algorithm>
#include <unordered_set>

#include "model/stack.h"

namespace tessaron {

namespace {

// The writable overload: the pointer leads into the list itself, so edits through it change that
// stack.
MediaLayer* stackMergeFirstMedia(std::vector<MediaLayer>& list, const Uuid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const MediaLayer& m) { return m.id == id; });
    return it == list.end() ? nullptr : &*it;
}

const MediaLayer* stackMergeFirstMedia(const std::vector<MediaLayer>& list, const Uuid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const MediaLayer& m) { return m.id == id; });
    return it == list.end() ? nullptr : &*it;
}

std::vector<EffectLayer> without(const std::vector<EffectLayer>& cards, const std::unordered_set<Uuid>& ids) {
    std::vector<EffectLayer> kept;
    for (const EffectLayer& c : cards)
        if (!ids.count(c.id)) kept.push_back(c);
    return kept;
}

}  // namespace

// Gives a copy of this stack with the layer `ref` taken from the scene. Scene cards whose id this
// stack already uses in another layer are dropped, so that the merge does not bring an id in
// twice. With base A B and finish C here, a scene base of A C D arrives as A D.
Stack Stack::merging(const Stack& scene, const LayerRef& ref) const {
    std::unordered_set<Uuid> inRef;
    for (const EffectLayer& c : cards(ref)) inRef.insert(c.id);
    std::unordered_set<Uuid> outside;
    forEachCard([&](const EffectLayer& c) {
        if (!inRef.count(c.id)) outside.insert(c.id);
    });
    std::vector<EffectLayer> taken = without(scene.cards(ref), outside);

    // Only groups that the taken cards belong to come along, so this has to run before `taken` is
    // moved from. A group with the same id is replaced by the scene's, also for cards of other
    // layers that are in it; the rest stay.
    std::unordered_set<Uuid> used;
    for (const EffectLayer& c : taken)
        if (c.group) used.insert(*c.group);
    Stack result = *this;
    for (const CardGroup& g : scene.groups) {
        if (!used.count(g.id)) continue;
        auto it = std::find_if(result.groups.begin(), result.groups.end(),
                               [&](const CardGroup& mine) { return mine.id == g.id; });
        if (it != result.groups.end())
            *it = g;
        else
            result.groups.push_back(g);
    }

    switch (ref.which) {
        case LayerRef::Case::base:
            result.source = scene.source;
            result.layers = std::move(taken);
            break;
        case LayerRef::Case::all:
            // Besides the finish cards, this layer covers how the upper layers are mixed, not what
            // they show: their sources and cards stay. Upper layers found in only one of the two
            // stacks are neither added, removed nor changed.
            result.finish = std::move(taken);
            for (MediaLayer& m : result.upper) {
                if (const MediaLayer* s = stackMergeFirstMedia(scene.upper, m.id)) {
                    m.enabled = s->enabled;
                    m.blend = s->blend;
                    m.mix = s->mix;
                    m.mixReacts = s->mixReacts;
                    m.mixPulse = s->mixPulse;
                    m.mixPush = s->mixPush;
                }
            }
            break;
        case LayerRef::Case::upper: {
            const MediaLayer* s = stackMergeFirstMedia(scene.upper, ref.id);
            MediaLayer* m = stackMergeFirstMedia(result.upper, ref.id);
            // The counterpart of the case above: content is taken, while enabled, blend and mix
            // remain this stack's own.
            if (s && m) {
                m->source = s->source;
                m->pace = s->pace;
                m->clip = s->clip;
                m->cards = std::move(taken);
            }
            break;
        }
    }
    return result;
}

// Keeps this stack's look and changes only card ids in the layer `ref`. otherIds spans the other
// stack beyond that layer, so a card that merely sits in a different list there keeps its id.
Stack Stack::mergingKept(const Stack& other, const LayerRef& ref) const {
    std::unordered_set<Uuid> otherIds;
    other.forEachCard([&](const EffectLayer& c) { otherIds.insert(c.id); });
    Stack result = *this;
    switch (ref.which) {
        case LayerRef::Case::base:
            result.layers = matchCardIds(result.layers, other.layers, otherIds);
            break;
        case LayerRef::Case::all:
            result.finish = matchCardIds(result.finish, other.finish, otherIds);
            break;
        case LayerRef::Case::upper: {
            MediaLayer* m = stackMergeFirstMedia(result.upper, ref.id);
            const MediaLayer* o = stackMergeFirstMedia(other.upper, ref.id);
            if (m && o) m->cards = matchCardIds(m->cards, o->cards, otherIds);
            break;
        }
    }
    return result;
}

// A card unknown to the other stack takes the id of the first unclaimed card of its kind in
// otherCards. If N1 and N2 are new and G1 and G2 are spare, all of one kind, N1 becomes G1 and N2
// becomes G2; a third would keep its id.
std::vector<EffectLayer> Stack::matchCardIds(std::vector<EffectLayer> list,
                                             const std::vector<EffectLayer>& otherCards,
                                             const std::unordered_set<Uuid>& otherIds) {
    std::unordered_set<Uuid> own;
    for (const EffectLayer& c : list) own.insert(c.id);
    std::vector<const EffectLayer*> spare;
    for (const EffectLayer& o : otherCards)
        if (!own.count(o.id)) spare.push_back(&o);
    for (EffectLayer& c : list) {
        if (otherIds.count(c.id)) continue;
        auto it =
            std::find_if(spare.begin(), spare.end(), [&](const EffectLayer* o) { return o->kind == c.kind; });
        if (it == spare.end()) continue;
        c.id = (*it)->id;
        // Each spare card is handed out once, otherwise two cards of a kind would end up with the
        // same id.
        spare.erase(it);
    }
    return list;
}

}  // namespace tessaron
