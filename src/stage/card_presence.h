// Card presence: cards never pop on or off the stage. A card switched on or off fades in or out; a card
// removed from its list keeps being drawn where it stood, with the settings it had, while it fades out
// (a ghost); a card added fades in. The fades ease with a time constant of 0.1 s, or two fifths of a
// running scene glide.
//
// One CardPresence belongs to one renderer and is used on its thread; it takes no locks.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "model/effect_layer.h"
#include "platform/core/uuid.h"

namespace tessaron {

class CardPresence {
public:
    // One card to draw on this frame, with its strength (the smoothstep of its eased presence).
    struct Entry {
        EffectLayer layer;
        double presence = 0;  // 0…1
    };

    // A card of a list as it stood: the card and its position in the list.
    struct Placed {
        EffectLayer layer;
        int index = 0;
    };

    // The cards of one list to draw on this frame, in order: every card whose eased presence is above 0,
    // and the ghosts of removed cards still fading out, each put back at its old position. `key` names
    // the list (the base or finish list key, or a picture layer's id); `dt` is the frame's step in
    // seconds; `glideSeconds` the running scene glide's length, none when none runs.
    std::vector<Entry> layerPresence(const std::vector<EffectLayer>& cards, const Uuid& key, double dt,
                                     std::optional<double> glideSeconds);

    // Sorts ghost entries by their old index, ascending; equal indices keep their order.
    static void sortGhosts(std::vector<std::pair<Uuid, Placed>>& entries);

    // Whether the renderer has drawn its first frame: before it, a new card is present at once.
    bool started() const { return m_started; }
    void setStarted(bool started) { m_started = started; }

    // Keeps the eased presences of the cards in `drawn` only.
    void prune(const std::set<Uuid>& drawn);

    // The eased presence of a card (before smoothstep), none when it has no entry.
    std::optional<double> presence(const Uuid& card) const;

private:
    // Whether `card` stands in a list other than `key` as that list was last drawn.
    bool listedElsewhere(const Uuid& card, const Uuid& key) const;

    std::map<Uuid, double> m_presence;                  // shared by all lists
    std::map<Uuid, std::map<Uuid, Placed>> m_previous;  // list key → its cards on the last frame
    std::map<Uuid, std::map<Uuid, Placed>> m_ghosts;    // list key → its removed cards still fading
    bool m_started = false;
};

}  // namespace tessaron
