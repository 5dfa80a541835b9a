// A stack: one whole look of the stage — the background source, the base cards, the picture and video
// layers above them with their own cards, the mix cards over everything, and the card groups. The
// application core holds one current stack; copies live in scenes, templates, undo steps and exports.
// A plain value: every operation here is a pure function of its arguments (any thread, own copies).
#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "model/card_group.h"
#include "model/effect_layer.h"
#include "model/layer_ref.h"
#include "model/media_layer.h"
#include "model/source_settings.h"
#include "model/stored.h"
#include "platform/core/json_fwd.h"
#include "platform/core/uuid.h"

namespace tessaron {

class Defaults;
struct StoreResult;

struct Stack {
    SourceSettings source;            // the background under everything
    std::vector<EffectLayer> layers;  // the base cards, over the source in order ("base")
    std::vector<MediaLayer> upper;    // picture and video layers above the base cards, in order
    std::vector<EffectLayer> finish;  // the mix cards, over everything ("mix")
    std::vector<CardGroup> groups;    // groups named by cards' `group` in any list

    friend bool operator==(const Stack&, const Stack&) = default;

    // --- JSON ---

    // Decodes a stack and tidies its groups. "layers" is required; a wrong type anywhere inside fails the
    // whole stack. Not upgraded: see decodeStored.
    static std::optional<Stack> fromJSON(const Json& json);
    // "source" and "layers" always; "upper", "finish" and "groups" only when not empty.
    Json toJSON() const;

    // A stack as read from storage: decoded, tidied and upgraded; none when it does not decode.
    static std::optional<Stack> decodeStored(const Json& json);

    // --- Bounds ---

    // The most picture and video layers a stack holds (adding one more is refused), and the most cards
    // one list holds (the base cards, a media layer's, the mix): more than anyone adds by hand, few
    // enough that a stored look never takes minutes to draw.
    static constexpr std::size_t maxUpperLayers = 3;
    static constexpr std::size_t maxCardsPerList = 64;
    // The most cards the whole look holds, every list together, as many as one list: on software GL each
    // image card costs about four full-screen copies at 1080p, so 64 of them still draw about a frame a
    // second where the five full lists (320) took five seconds a frame.
    static constexpr std::size_t maxCards = 64;
    // Whether the stack keeps within all three.
    bool withinBounds() const;
    // How many cards the look holds, every list together.
    std::size_t cardCount() const;

    // --- Card lists ---

    // The cards under `ref`; an empty list for a media layer the stack does not have.
    const std::vector<EffectLayer>& cards(const LayerRef& ref) const;
    // Replaces the cards under `ref` (nothing for a missing media layer), then tidies the groups.
    void setCards(std::vector<EffectLayer> cards, const LayerRef& ref);
    // The list holding the card: base cards first, then the mix, then media layers in order.
    std::optional<LayerRef> ref(const Uuid& cardId) const;
    // base and mix always; a media layer when the stack has it.
    bool contains(const LayerRef& ref) const;
    // Every card: the base cards, each media layer's cards in order, the mix cards.
    std::vector<EffectLayer> allCards() const;
    // The card with this id, in whichever list holds it; none when no list does.
    std::optional<EffectLayer> card(const Uuid& cardId) const;
    // The same order without copying: calls f(card) for each.
    template <class F>
    void forEachCard(F&& f) const {
        for (const EffectLayer& c : layers) f(c);
        for (const MediaLayer& m : upper)
            for (const EffectLayer& c : m.cards) f(c);
        for (const EffectLayer& c : finish) f(c);
    }
    template <class F>
    void forEachCard(F&& f) {
        for (EffectLayer& c : layers) f(c);
        for (MediaLayer& m : upper)
            for (EffectLayer& c : m.cards) f(c);
        for (EffectLayer& c : finish) f(c);
    }

    // --- Upkeep ---

    // Brings a stack read from storage up to date: every card upgraded, media mixes clamped to 0 … 1, the
    // sources held to their ranges, and an old bloom background turned into a poppies card in front of the
    // base cards.
    void upgrade();

    // Drops groups named by fewer than two cards (across all lists) and frees their lone cards. Changes
    // nothing, and rewrites no list, when there is nothing to tidy.
    void pruneGroups();

    // The look used when nothing is stored: flow, halftone and grain over an aura.
    static Stack starter();

    // --- Scene recall (pure; any thread) ---

    // The stage with `ref`'s layer taken from `scene`: base → source and base cards; mix → mix cards and
    // the mixing of every media layer both stacks have; a media layer → its source, cards, pace and
    // clip. Scene cards whose id the stage uses in another list are left out; the groups the incoming
    // cards use come with them. Groups are not tidied.
    Stack merging(const Stack& scene, const LayerRef& ref) const;
    // This target with the cards of `ref`'s list re-identified against `other`: a card new to `other`
    // takes the id of a leaving card of the same kind, so a glide turns the one into the other.
    Stack mergingKept(const Stack& other, const LayerRef& ref) const;
    // The cards, same order and settings, where a card whose id `otherIds` lacks takes the id of the
    // first card of `otherCards` of its kind that `cards` does not hold (each such id used once).
    static std::vector<EffectLayer> matchCardIds(std::vector<EffectLayer> cards,
                                                 const std::vector<EffectLayer>& otherCards,
                                                 const std::unordered_set<Uuid>& otherIds);

    // --- Glide and crossfade (pure; any thread) ---

    // The look at fraction t of a glide from `from` to `to`: cards matched by id blend (values lerp,
    // choices and discrete settings switch at one half, where a changed card's mix dips to 0); cards
    // that moved among the common ones keep the old order until one half; at t ≥ 1 exactly `to`.
    static Stack glided(const Stack& from, const Stack& to, double t);
    // The look at crossfade position t between scene a (0) and scene b (1): the glide, plus cards of one
    // scene alone (or on in only one) fading out or in.
    static Stack crossfaded(const Stack& a, const Stack& b, double t);

    // --- The settings store (main thread) ---

    // The stored stack, decoded, tidied and upgraded. Nothing stored: no value and not unreadable (the
    // caller falls back to starter()). Stored but unreadable: no value, `unreadable`, and the data kept
    // aside before anything can overwrite it.
    static Loaded<Stack> load(Defaults& defaults);
    // Writes the stack under its key. A stack that cannot be encoded leaves the stored one as it was
    // (failure `value`).
    StoreResult save(Defaults& defaults) const;
};

}  // namespace tessaron
