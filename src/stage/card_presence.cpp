/*
 * Eases one presence per card towards 1 while it is enabled and towards 0 once it is disabled or
 * gone from its list, and builds the ordered entries to draw. Each call compares the list with the
 * one kept from the previous call for the same key; cards that vanished become ghosts and are
 * merged back in. The presences carry no list key, so a card that moves between lists keeps its
 * strength.
 */
#include "stage/card_presence.h"

#include <algorithm>
#include <cmath>

namespace tessaron {

namespace {

constexpr double kSnap = 0.002;

double smoothstep(double x) { return x * x * (3 - 2 * x); }

}  // namespace

std::vector<CardPresence::Entry> CardPresence::layerPresence(const std::vector<EffectLayer>& cards,
                                                             const Uuid& key, double dt,
                                                             std::optional<double> glideSeconds) {
    const std::map<Uuid, Placed> previous = m_previous[key];
    std::map<Uuid, Placed>& ghosts = m_ghosts[key];

    // A 2 s glide gives 0.8 s, so about 92 % of a fade (1 − e^−2.5) is done when the glide ends.
    const double tau = glideSeconds ? *glideSeconds / 2.5 : 0.1;
    // A glide of no length (or a broken step) moves at once rather than dividing by zero.
    const double f = tau > 0 && std::isfinite(dt) ? 1 - std::exp(-std::max(dt, 0.0) / tau) : 1.0;

    std::map<Uuid, Placed> current;
    std::vector<Entry> result;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const EffectLayer& card = cards[i];
        current[card.id] = Placed{card, static_cast<int>(i)};
        const double target = card.enabled ? 1.0 : 0.0;
        const auto known = m_presence.find(card.id);
        // A card that returns while it is still a ghost has its entry and eases on from there
        // instead of from 0.
        double p = known != m_presence.end() ? known->second : (m_started ? 0.0 : target);
        p += f * (target - p);
        // Easing alone just creeps closer; landing on exactly 0 is what takes a disabled card out
        // of the result.
        if (std::abs(target - p) < kSnap) p = target;
        m_presence[card.id] = p;
        if (p > 0) result.push_back(Entry{card, smoothstep(std::min(p, 1.0))});
    }

    for (const auto& [id, placed] : previous) {
        if (!current.count(id)) ghosts[id] = placed;
    }
    for (const auto& [id, placed] : current) ghosts.erase(id);
    m_previous[key] = std::move(current);

    std::vector<std::pair<Uuid, Placed>> fading(ghosts.begin(), ghosts.end());
    sortGhosts(fading);
    for (const auto& [id, placed] : fading) {
        // A card moved into another list is that list's card now: it leaves this one without a ghost,
        // so that the two lists do not pull its one presence both ways.
        if (listedElsewhere(id, key)) {
            ghosts.erase(id);
            continue;
        }
        const auto known = m_presence.find(id);
        double p = known != m_presence.end() ? known->second : 0.0;
        p += f * (0 - p);
        if (p < kSnap) {
            ghosts.erase(id);
            // The presence goes with the ghost, so a card that comes back later starts afresh.
            m_presence.erase(id);
            continue;
        }
        m_presence[id] = p;
        // Rising order matters: with A and C gone from A, B, C, D, A goes in at 0 and C at 2,
        // which restores the order; C first would land behind D.
        const auto at =
            std::min<std::size_t>(static_cast<std::size_t>(std::max(placed.index, 0)), result.size());
        result.insert(result.begin() + static_cast<std::ptrdiff_t>(at),
                      Entry{placed.layer, smoothstep(std::clamp(p, 0.0, 1.0))});
    }
    return result;
}

void CardPresence::sortGhosts(std::vector<std::pair<Uuid, Placed>>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second.index < b.second.index; });
}

bool CardPresence::listedElsewhere(const Uuid& card, const Uuid& key) const {
    for (const auto& [list, cards] : m_previous) {
        if (list != key && cards.count(card)) return true;
    }
    return false;
}

void CardPresence::prune(const std::set<Uuid>& drawn) {
    std::erase_if(m_presence, [&](const auto& entry) { return !drawn.count(entry.first); });
}

std::optional<double> CardPresence::presence(const Uuid& card) const {
    const auto found = m_presence.find(card);
    if (found == m_presence.end()) return std::nullopt;
    return found->second;
}

}  // namespace tessaron
