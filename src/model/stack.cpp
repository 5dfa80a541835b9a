/*
 * Decodes and encodes a whole look, gives access to its card lists and keeps its groups and old
 * data in order. Cards live in three places, the base list, each media layer and the mix; a
 * LayerRef picks one list, while forEachCard walks them all. Groups reach across those lists, so
 * decoding and setCards both end in pruneGroups, and code that changes a list directly has to call
 * it itself. Data from storage goes through decodeStored, which adds upgrade() to the plain
 * decoding.
 */
#include "model/stack.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/core/json.h"

namespace tessaron {

namespace {

double stackClamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// A media layer stored without an id gets one derived from its place in the list: the same on every
// read of the same data, and different for each place within one stack.
Uuid idForUnnamedMediaLayer(std::size_t index) {
    return Uuid::derived("tessaron.media-layer." + std::to_string(index));
}

}  // namespace

std::optional<Stack> Stack::fromJSON(const Json& json) {
    Stack s;
    JsonObjectReader r(json);
    r.optional("source", s.source).required("layers", s.layers).optional("finish", s.finish);
    r.optional("groups", s.groups);
    if (!r.ok()) return std::nullopt;
    // Decoded by hand because each layer needs a fallback id made from its index. One bad layer
    // fails the whole stack, while a missing key leaves the list empty.
    if (const Json* upper = r.find("upper")) {
        if (!upper->is_array()) return std::nullopt;
        for (std::size_t i = 0; i < upper->size(); ++i) {
            std::optional<MediaLayer> m = MediaLayer::fromJSON((*upper)[i], idForUnnamedMediaLayer(i));
            if (!m) return std::nullopt;
            s.upper.push_back(std::move(*m));
        }
    }
    // Waits until the media layers are in, since their cards count as group members too; any
    // earlier, a group used only there would be dropped.
    s.pruneGroups();
    return s;
}

Json Stack::toJSON() const {
    Json j = Json::object();
    j["source"] = source.toJSON();
    j["layers"] = jsonValue(layers);
    if (!upper.empty()) {
        Json list = Json::array();
        for (const MediaLayer& m : upper) list.push_back(m.toJSON());
        j["upper"] = std::move(list);
    }
    if (!finish.empty()) j["finish"] = jsonValue(finish);
    if (!groups.empty()) j["groups"] = jsonValue(groups);
    return j;
}

std::optional<Stack> Stack::decodeStored(const Json& json) {
    std::optional<Stack> s = fromJSON(json);
    if (s) s->upgrade();
    return s;
}

const std::vector<EffectLayer>& Stack::cards(const LayerRef& ref) const {
    // Static, so that the reference returned for a missing layer stays valid. The other references
    // point into this stack and hold only until that list or its layer is changed.
    static const std::vector<EffectLayer> none;
    switch (ref.which) {
        case LayerRef::Case::base:
            return layers;
        case LayerRef::Case::all:
            return finish;
        case LayerRef::Case::upper:
            for (const MediaLayer& m : upper)
                if (m.id == ref.id) return m.cards;
            return none;
    }
    return none;
}

void Stack::setCards(std::vector<EffectLayer> list, const LayerRef& ref) {
    switch (ref.which) {
        case LayerRef::Case::base:
            layers = std::move(list);
            break;
        case LayerRef::Case::all:
            finish = std::move(list);
            break;
        case LayerRef::Case::upper:
            for (MediaLayer& m : upper) {
                if (m.id == ref.id) {
                    m.cards = std::move(list);
                    // The list has been moved from by now, so the search must stop at the first
                    // match.
                    break;
                }
            }
            break;
    }
    // A change in one list can free a card in another. Moving one card of a pair between lists
    // with two calls, removal first, leaves the group with a single card in between, and it is
    // dissolved here.
    pruneGroups();
}

// The mix is searched before the media layers, unlike in forEachCard. Should one id stand in both,
// ref() names the mix while card() returns the media layer's card.
std::optional<LayerRef> Stack::ref(const Uuid& cardId) const {
    auto holds = [&](const std::vector<EffectLayer>& list) {
        return std::any_of(list.begin(), list.end(), [&](const EffectLayer& c) { return c.id == cardId; });
    };
    if (holds(layers)) return LayerRef::base();
    if (holds(finish)) return LayerRef::all();
    for (const MediaLayer& m : upper)
        if (holds(m.cards)) return LayerRef::upper(m.id);
    return std::nullopt;
}

bool Stack::contains(const LayerRef& r) const {
    if (r.which != LayerRef::Case::upper) return true;
    return std::any_of(upper.begin(), upper.end(), [&](const MediaLayer& m) { return m.id == r.id; });
}

std::vector<EffectLayer> Stack::allCards() const {
    std::vector<EffectLayer> all;
    forEachCard([&](const EffectLayer& c) { all.push_back(c); });
    return all;
}

std::optional<EffectLayer> Stack::card(const Uuid& cardId) const {
    std::optional<EffectLayer> found;
    forEachCard([&](const EffectLayer& c) {
        // forEachCard cannot stop early, so the test on found is what keeps the first match.
        if (!found && c.id == cardId) found = c;
    });
    return found;
}

void Stack::upgrade() {
    source.clampToRanges();
    for (EffectLayer& c : layers) c.upgrade();
    for (EffectLayer& c : finish) c.upgrade();
    for (MediaLayer& m : upper) {
        m.source.clampToRanges();
        for (EffectLayer& c : m.cards) c.upgrade();
        m.mix = stackClamp01(m.mix);
    }
    // clampToRanges leaves legacyBloom alone, so each old value is limited here as it moves into
    // the card.
    if (source.legacyBloom) {
        SourceSettings::LegacyBloom old = std::move(*source.legacyBloom);
        // An optional whose content was moved out still counts as filled; without the reset, a
        // second upgrade would add another card.
        source.legacyBloom.reset();
        EffectLayer card(EffectKind::poppies);
        // Stops at the shorter list: with three old values and five in the card, the last two keep
        // what the constructor gave them.
        for (std::size_t i = 0; i < old.values.size() && i < card.values.size(); ++i)
            card.values[i] = stackClamp01(old.values[i]);
        card.pointX = stackClamp01(old.pointX);
        card.pointY = stackClamp01(old.pointY);
        // Limited before the cast so that the result is one of the values 0 … 2: a stored 7
        // becomes 2.
        card.pulse = static_cast<Pulse>(std::clamp(old.growsOn, 0, 2));
        card.amount = stackClamp01(old.tremor);
        // Goes to the front of the list so that it lies directly over the source, below the other
        // base cards, where the old background was.
        layers.insert(layers.begin(), std::move(card));
    }
}

// Counts first and changes afterwards. With group A on three cards, B on one and an entry C on
// none, B's card is freed and the entries B and C are erased, while A stays as it is.
void Stack::pruneGroups() {
    std::unordered_map<Uuid, int> counts;
    forEachCard([&](const EffectLayer& c) {
        if (c.group) ++counts[*c.group];
    });
    bool lone = std::any_of(counts.begin(), counts.end(), [](const auto& e) { return e.second < 2; });
    bool unnamed =
        std::any_of(groups.begin(), groups.end(), [&](const CardGroup& g) { return !counts.count(g.id); });
    if (!lone && !unnamed) return;

    // An id without a count is weak too, which catches entries no card names. The counts stay
    // fixed through both passes below, so cards and entries are judged by the same numbers.
    auto weak = [&](const Uuid& id) {
        auto it = counts.find(id);
        return it == counts.end() || it->second < 2;
    };
    forEachCard([&](EffectLayer& c) {
        if (c.group && weak(*c.group)) c.group.reset();
    });
    std::erase_if(groups, [&](const CardGroup& g) { return weak(g.id); });
}

Stack Stack::starter() {
    // A new stack already has an aura at default settings as its source, so only the cards need
    // setting.
    Stack s;
    EffectLayer flow(EffectKind::flow), halftone(EffectKind::halftone), grain(EffectKind::grain);
    flow.amount = 0.55;
    halftone.amount = 0.35;
    grain.amount = 0.3;
    s.layers = {std::move(flow), std::move(halftone), std::move(grain)};
    return s;
}

}  // namespace tessaron
