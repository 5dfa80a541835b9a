// Looks between two stacks: the glide a recalled scene comes in with, and the crossfade between two
// scenes of a shelf. Cards and media layers are matched by id; a repeated id matches its first
// occurrence (cards in allCards order, media layers in list order).

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "model/stack.h"

namespace tessaron {

namespace {

using CardLookup = std::unordered_map<Uuid, const EffectLayer*>;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// 1 at both ends, 0 at one half: a card whose discrete settings change fades out and back in.
double dip(double t) { return std::abs(1 - 2 * t); }

// A card with no entry in oldByID stays as the target has it, at its own mix from the start; only
// crossfadeCards fades such a card in. The lookup is not tied to one list, so a card that moved to
// another list still blends from its old settings.
std::vector<EffectLayer> blendCards(std::vector<EffectLayer> cards, const CardLookup& oldByID, double t) {
    for (EffectLayer& c : cards)
        if (auto it = oldByID.find(c.id); it != oldByID.end()) c = EffectLayer::blended(*it->second, c, t);
    return cards;
}

// The positions of the cards whose id is in `ids`, ascending.
std::vector<std::size_t> cardSlots(const std::vector<EffectLayer>& cards,
                                   const std::unordered_set<Uuid>& ids) {
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (ids.count(cards[i].id)) slots.push_back(i);
    return slots;
}

// Takes cards already blended and in target order, and hides a change of order. Cards in both
// lists that have to move fade with dip, and the order switches at one half, when their mix is 0.
// From A B C to C A B, A and B hold steady and C moves: at t = 0.25 the order is A B C with C at
// half its mix, at t = 0.75 it is C A B, again with C at half.
std::vector<EffectLayer> glideOrder(std::vector<EffectLayer> cards, const std::vector<EffectLayer>& oldCards,
                                    double t) {
    if (t >= 1) return cards;
    std::unordered_set<Uuid> newIDs, oldIDs;
    for (const EffectLayer& c : cards) newIDs.insert(c.id);
    for (const EffectLayer& c : oldCards) oldIDs.insert(c.id);
    std::vector<Uuid> commonOld, commonNew;
    for (const EffectLayer& c : oldCards)
        if (newIDs.count(c.id)) commonOld.push_back(c.id);
    for (const EffectLayer& c : cards)
        if (oldIDs.count(c.id)) commonNew.push_back(c.id);
    if (commonOld == commonNew) return cards;

    // The longest common subsequence: the common cards that keep their relative order stay put.
    const std::size_t m = commonOld.size(), n = commonNew.size();
    // table[i][j] is the length of the longest common subsequence of commonOld from i on and
    // commonNew from j on. The extra row and column of zeros serve the reads at i + 1 and j + 1,
    // which is also why filling runs from the end.
    std::vector<std::vector<int>> table(m + 1, std::vector<int>(n + 1, 0));
    for (std::size_t i = m; i-- > 0;)
        for (std::size_t j = n; j-- > 0;)
            table[i][j] = commonOld[i] == commonNew[j] ? table[i + 1][j + 1] + 1
                                                       : std::max(table[i + 1][j], table[i][j + 1]);
    std::unordered_set<Uuid> stable;
    for (std::size_t i = 0, j = 0; i < m && j < n;) {
        if (commonOld[i] == commonNew[j]) {
            stable.insert(commonOld[i]);
            ++i;
            ++j;
        } else if (table[i + 1][j] < table[i][j + 1]) {
            // More matches remain past this new entry. On a tie the old entry is skipped instead:
            // from A B to B A, B stays put and A dips.
            ++j;
        } else {
            ++i;
        }
    }
    for (EffectLayer& c : cards)
        if (oldIDs.count(c.id) && !stable.count(c.id)) c.mix *= dip(t);

    if (t < 0.5) {
        // Until one half the common cards stand in the target's places but in the old relative order.
        std::unordered_map<Uuid, EffectLayer> byID;
        // Copies, because the loop below overwrites cards in place. They are taken after the dip,
        // so a moving card carries its faded mix to its old place.
        for (const EffectLayer& c : cards) byID.try_emplace(c.id, c);
        std::vector<std::size_t> slots = cardSlots(cards, oldIDs);
        // Repeated ids can make the two lists differ in length, hence both bounds. at() finds its
        // entry because commonOld holds only ids that also occur in cards.
        for (std::size_t k = 0; k < slots.size() && k < commonOld.size(); ++k)
            cards[slots[k]] = byID.at(commonOld[k]);
    }
    return cards;
}

// Works on one list at a time: at t = 0.25 an arriving card has a quarter of its mix and a leaving
// one three quarters. A card that changed lists counts as leaving in one and arriving in the
// other, so it is present twice under the same id meanwhile. Cards on in both looks, or off in
// both, keep their blended mix.
std::vector<EffectLayer> crossfadeCards(std::vector<EffectLayer> cards,
                                        const std::vector<EffectLayer>& otherCards, double t) {
    CardLookup other;
    for (const EffectLayer& o : otherCards) other.try_emplace(o.id, &o);
    std::unordered_set<Uuid> ids;
    for (const EffectLayer& c : cards) ids.insert(c.id);

    for (EffectLayer& c : cards) {
        auto it = other.find(c.id);
        if (it == other.end()) {
            c.mix *= t;
        } else if (!it->second->enabled && c.enabled) {
            c.mix *= t;
        } else if (it->second->enabled && !c.enabled) {
            // blended took enabled from the target, where this card is off; it has to be on for
            // its falling mix to count.
            c.enabled = true;
            c.mix *= 1 - t;
        }
    }
    // Leaving cards return to their old index. Going upwards, the earlier ones are already back:
    // old A X B over target A B puts X at 1 and gives A X B. An index beyond the end appends.
    for (std::size_t j = 0; j < otherCards.size(); ++j) {
        const EffectLayer& o = otherCards[j];
        if (ids.count(o.id) || !o.enabled) continue;
        EffectLayer fading = o;
        fading.mix *= 1 - t;
        if (cards.size() < j)
            cards.push_back(std::move(fading));
        else
            cards.insert(cards.begin() + static_cast<std::ptrdiff_t>(j), std::move(fading));
    }
    return cards;
}

const MediaLayer* firstMedia(const std::vector<MediaLayer>& list, const Uuid& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const MediaLayer& m) { return m.id == id; });
    return it == list.end() ? nullptr : &*it;
}

}  // namespace

bool EffectLayer::optionDiffers(int i, const EffectLayer& old, const EffectLayer& target) {
    const std::vector<ParamSpec>& ps = params(target.kind);
    if (i < 0) return false;
    auto index = static_cast<std::size_t>(i);
    if (index >= old.values.size() || index >= target.values.size() || index >= ps.size()) return false;
    return ps[index].scale.isOptions() && old.values[index] != target.values[index];
}

// Starts from a copy of the target, so a field not set below, such as enabled, has the target's
// value at any t. Values of different kinds do not correspond, so the target is then returned
// whole.
EffectLayer EffectLayer::blended(const EffectLayer& old, const EffectLayer& target, double t) {
    if (old.kind != target.kind || t >= 1) return target;
    EffectLayer r = target;
    const std::vector<ParamSpec>& ps = params(target.kind);
    // Entries beyond the kind's parameters (a card that skipped the upgrade) have no scale: they lerp.
    for (std::size_t i = 0; i < r.values.size() && i < old.values.size(); ++i) {
        bool choice = i < ps.size() && ps[i].scale.isOptions();
        r.values[i] =
            choice ? (t < 0.5 ? old.values[i] : target.values[i]) : lerp(old.values[i], target.values[i], t);
    }
    for (std::size_t i = 0; i < r.reach.size() && i < old.reach.size(); ++i)
        r.reach[i] = lerp(old.reach[i], target.reach[i], t);
    r.amount = lerp(old.amount, target.amount, t);

    bool dips = old.blend != target.blend || old.region != target.region || old.made != target.made;
    for (int i = 0; !dips && i < static_cast<int>(target.values.size()); ++i)
        dips = optionDiffers(i, old, target);
    double m = lerp(old.mix, target.mix, t);
    // The dip multiplies the glide of the mix: from 0.8 to 0.4 at t = 0.25, m is 0.7 and the
    // result 0.35. It reaches 0 at one half, just where the options and the fields below switch
    // over.
    r.mix = dips ? m * dip(t) : m;

    r.spread = lerp(old.spread, target.spread, t);
    r.mixReach = lerp(old.mixReach, target.mixReach, t);
    r.spreadReach = lerp(old.spreadReach, target.spreadReach, t);
    r.pointX = lerp(old.pointX, target.pointX, t);
    r.pointY = lerp(old.pointY, target.pointY, t);
    if (t < 0.5) {
        if (old.reacts.size() == target.reacts.size()) r.reacts = old.reacts;
        r.pulse = old.pulse;
        r.feel = old.feel;
        r.step = old.step;
        r.blend = old.blend;
        r.blendSteps = old.blendSteps;
        r.region = old.region;
        r.made = old.made;
        r.mixReacts = old.mixReacts;
        r.spreadReacts = old.spreadReacts;
    }
    return r;
}

Stack Stack::glided(const Stack& from, const Stack& to, double t) {
    if (t >= 1) return to;
    // Holds pointers into `from`, which must stay unchanged while the lookup is in use.
    CardLookup oldByID;
    from.forEachCard([&](const EffectLayer& c) { oldByID.try_emplace(c.id, &c); });

    Stack r;
    r.source = to.source;
    r.groups = to.groups;
    r.layers = glideOrder(blendCards(to.layers, oldByID, t), from.layers, t);
    r.finish = glideOrder(blendCards(to.finish, oldByID, t), from.finish, t);
    r.upper.reserve(to.upper.size());
    for (MediaLayer m : to.upper) {
        m.cards = blendCards(std::move(m.cards), oldByID, t);
        if (const MediaLayer* o = firstMedia(from.upper, m.id)) {
            m.cards = glideOrder(std::move(m.cards), o->cards, t);
            m.mix = lerp(o->mix, m.mix, t);
            if (o->blend != m.blend) m.mix *= dip(t);
            if (t < 0.5) m.blend = o->blend;
        }
        r.upper.push_back(std::move(m));
    }
    return r;
}

Stack Stack::crossfaded(const Stack& a, const Stack& b, double t) {
    // glided walks only b's upper layers, so one that only a has is absent throughout. Even at t =
    // 1 leaving cards are still in the lists, at mix 0.
    Stack g = glided(a, b, t);
    g.layers = crossfadeCards(std::move(g.layers), a.layers, t);
    g.finish = crossfadeCards(std::move(g.finish), a.finish, t);
    for (MediaLayer& m : g.upper)
        if (const MediaLayer* o = firstMedia(a.upper, m.id))
            m.cards = crossfadeCards(std::move(m.cards), o->cards, t);
    return g;
}

}  // namespace tessaron
