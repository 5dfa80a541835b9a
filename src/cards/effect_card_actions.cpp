// The card's tests, its header words and its actions menu: plain functions of the card and the model.
// Every run keeps a copy of the card and the model's address and acts by the card's id, so a run on a
// card that has gone meanwhile finds nothing and the operation does nothing.
#include <algorithm>

#include "cards/animate_card.h"
#include "cards/discover_hooks.h"
#include "cards/effect_card.h"
#include "model/effect_kind.h"
#include "model/effect_preset.h"
#include "model/layer_enums.h"
#include "panel/stack_reorder.h"

namespace tessaron {

// [SECTION] Tests on the card

bool EffectCard::isLifted() const {
    // A ghost is lifted by definition, so this answer needs no reorder pointer. For other cards a
    // null pointer means not lifted.
    if (ghost) return true;
    // A drag that copies leaves the original where it stands: while copying is set, even the card
    // with the dragged id is not lifted.
    return reorder && reorder->draggingID.get() == layer.id && !reorder->copying.get();
}

// A sample never reads as soloed, even if its id equals the one in soloLayer.
bool EffectCard::isSoloed() const { return !sample && model && model->soloLayer.get() == layer.id; }

// Open means that the id is in the model's set, so several cards can be open at once. Without a
// model the card is closed.
bool EffectCard::isOpen() const { return model && model->expandedLayers.get().count(layer.id) != 0; }

bool EffectCard::isLive() const { return model && model->cardIsLive(layer); }

bool EffectCard::movesWithMusic() const {
    // One reacting parameter is enough. An empty list gives false and leaves the answer to the
    // flags below.
    const bool any = std::any_of(layer.reacts.begin(), layer.reacts.end(), [](bool r) { return r; });
    // The last test makes a grown kind count as moving with the music even when none of its
    // switches is on.
    return any || layer.mixReacts || layer.spreadReacts || layer.blendSteps || layer.speedReacts ||
           isGrown(layer.kind);
}

std::optional<std::string> EffectCard::discoverAnchor() const {
    // Neither a ghost nor a sample may carry the anchor, so they can't claim the name "effects"
    // beside a card of the stack.
    if (ghost || sample) return std::nullopt;
    const std::optional<Uuid> note = DiscoverHooks::shared().note();
    // With a note, the card it names is the anchor at whatever index it stands; the first card is
    // used only when there is no note. A note whose id matches no card therefore leaves them all
    // without an anchor.
    if (note ? *note == layer.id : index == 0) return std::string("effects");
    return std::nullopt;
}

EffectCard::Trail EffectCard::trail(bool hovering) const {
    const bool dragged = isLifted();
    // The order of these tests is the priority of the trails. A lifted card shows the hint only
    // while hintAt gives one for "effects"; otherwise it falls through to the buttons, like a
    // hovered card.
    if (dragged && !ghost && !sample && DiscoverHooks::shared().hintAt("effects")) return Trail::hint;
    if (hovering || dragged) return Trail::buttons;
    // Reached only when the card is neither hovered nor lifted, so the buttons take the place of
    // the solo mark under the pointer.
    if (isSoloed()) return Trail::solo;
    // An open card shows no pulse, unless it is a sample, which shows it open or closed.
    if (movesWithMusic() && layer.enabled && (sample || !isOpen())) return Trail::pulse;
    return Trail::none;
}

// [SECTION] Header words

bool EffectCard::isHeavy(EffectKind kind) {
    // The default takes every kind not listed, so a new kind counts as not heavy until it is named
    // here.
    switch (kind) {
        case EffectKind::poppies:
        case EffectKind::mycelium:
        case EffectKind::colony:
        case EffectKind::flock:
        case EffectKind::frost:
        case EffectKind::bloom:
        case EffectKind::trails:
        case EffectKind::slitscan:
        case EffectKind::flower:
            return true;
        default:
            return false;
    }
}

std::string_view EffectCard::pulseName(Pulse pulse) { return title(pulse); }

std::vector<ControlMapping> EffectCard::links() const {
    std::vector<ControlMapping> found;
    if (!model) return found;
    for (const ControlMapping& m : model->mappings.get()) {
        // Only the id is compared, so links to the card's switch and links to its settings are
        // both found, in the model's order. The result holds copies and doesn't change with the
        // mappings.
        if (m.action.id == layer.id) found.push_back(m);
    }
    return found;
}

std::string EffectCard::linkWords(const ControlMapping& link) const {
    // Without a model the words stop after the colon: a trigger labelled "K" gives "K: ".
    return link.trigger.label() + ": " + (model ? model->mappingLabel(link.action) : std::string());
}

std::string EffectCard::linkBadge() const {
    if (sample) return {};
    std::string text;
    for (const ControlMapping& m : links()) {
        // The separator waits until the text holds something, so the labels "K" and "M" give "K ·
        // M" with nothing at either end.
        if (!text.empty()) text += " · ";
        text += m.trigger.label();
    }
    return text;
}

std::string EffectCard::linkHelp() const {
    std::string text;
    for (const ControlMapping& m : links()) {
        // One link to a line. Unlike the badge, this help is not held back for a sample.
        if (!text.empty()) text += "\n";
        text += linkWords(m);
    }
    return text;
}

std::string EffectCard::pictureHelp() const {
    return std::string(layer.enabled ? "Turn off" : "Turn on") + ". Alt-click to see it on its own.";
}

// [SECTION] The actions menu

std::vector<ActionSection> EffectCard::actionSections() const {
    if (!model) return {};
    // The pointer doesn't keep the model alive, so the runs may be called only while the model
    // exists. Remove's inner step is the one that asks a weak handle first.
    AppModel* m = model;
    const Uuid id = layer.id;
    const std::string kindTitle(title(layer.kind));
    // Read only while the menu is built. No run captures it, because the stack may have changed by
    // the time an item is chosen.
    const Stack& stack = m->stack.get();
    // Wraps an operation so that the model changes inside the quick spring. The inner lambda
    // borrows m and op by reference, so it relies on animateCard calling it before returning.
    auto quick = [m](std::function<void(AppModel&)> op) {
        return [m, op] { animateCard(CardAnimation::kQuick, [&] { op(*m); }); };
    };
    // The same wrapper on the slower spring, used by Duplicate, Move to and the two group items.
    auto slower = [m](std::function<void(AppModel&)> op) {
        return [m, op] { animateCard(CardAnimation::kSlower, [&] { op(*m); }); };
    };

    ActionSection card{.title = "This card"};
    // The words are fixed when the menu is built, while the run calls a toggle, which goes by the
    // card's state at the moment it is chosen.
    card.items.push_back({.title = layer.enabled ? "Turn Off" : "Turn On",
                          .detail = "Leave it where it is, drawn or not.",
                          .icon = "Glow",
                          .run = quick([id](AppModel& a) { a.toggleCard(id); })});
    card.items.push_back({.title = isSoloed() ? "Stop Solo" : "Solo",
                          .detail = "See it on its own, every other effect off.",
                          .icon = "Point",
                          .run = quick([id](AppModel& a) { a.toggleSolo(id); })});
    card.items.push_back({.title = "Duplicate",
                          .detail = "A copy just under it, settings and all.",
                          .icon = "Over it",
                          .keys = "Ctrl+D",
                          .run = slower([id](AppModel& a) { a.duplicateCard(id); })});
    card.items.push_back({.title = "Copy",
                          .detail = "To paste on any layer with Paste Effect.",
                          .icon = "Over it",
                          .keys = "Ctrl+Alt+C",
                          .run = [m, id] { m->copyEffect(id); }});
    card.items.push_back({.title = "Reset",
                          .detail = "Back to how it was when it was added.",
                          .icon = "Spin",
                          .run = quick([id](AppModel& a) { a.resetCard(id); })});

    ActionSection look{.title = "Look"};
    // Presets is left out when the kind has none. Save as Preset and Shuffle come either way, so
    // Look is never empty.
    if (const std::vector<EffectPreset> presets = m->presets(layer.kind); !presets.empty()) {
        CardAction item{
            .title = "Presets", .detail = "Start from one of " + kindTitle + "'s looks.", .icon = "Palette"};
        for (const EffectPreset& preset : presets) {
            // Each run owns a copy of its preset, because the list it comes from is gone once this
            // block ends.
            item.choices.push_back({.title = preset.name,
                                    .mine = preset.mine,
                                    .run = quick([preset, id](AppModel& a) { a.applyPreset(preset, id); })});
        }
        look.items.push_back(std::move(item));
    }
    look.items.push_back({.title = "Save as Preset",
                          .detail = "Keep these settings to start from again.",
                          .icon = "Palette",
                          .run = [m, id] { m->savePreset(id); }});
    look.items.push_back({.title = "Shuffle",
                          .detail = "New settings, picked at random.",
                          .icon = "Grain",
                          .run = quick([id](AppModel& a) { a.shuffleCard(id); })});

    ActionSection arrange{.title = "Arrange"};
    // Empty when the stack has no layer for this id. Then no target is struck out below, and the
    // list of cards stays empty, so grouping isn't offered.
    const std::optional<LayerRef> own = stack.ref(id);
    std::vector<LayerRef> targets = m->layerRefs();
    // The card's own layer is no target: of layers A, B and the mix, a card on B is offered A and
    // the mix.
    if (own) std::erase(targets, *own);
    if (!targets.empty()) {
        CardAction copyTo{
            .title = "Copy to", .detail = "A copy on another layer, or on the mix.", .icon = "Media"};
        CardAction moveTo{
            .title = "Move to", .detail = "Take it to another layer, or the mix.", .icon = "Media"};
        for (const LayerRef& target : targets) {
            const std::string name = m->layerName(target);
            copyTo.choices.push_back({.title = name, .run = [m, id, target] { m->copyCard(id, target); }});
            moveTo.choices.push_back(
                {.title = name, .run = slower([id, target](AppModel& a) { a.moveCardToLayer(id, target); })});
        }
        arrange.items.push_back(std::move(copyTo));
        arrange.items.push_back(std::move(moveTo));
    }
    const std::vector<EffectLayer> list = own ? stack.cards(*own) : std::vector<EffectLayer>{};
    const auto at = std::find_if(list.begin(), list.end(), [&](const EffectLayer& c) { return c.id == id; });
    // The test against the end must come first, since nothing may be added to the end iterator. Of
    // three cards, those at 0 and 1 get the item; the one at 2 has none below it.
    if (at != list.end() && at + 1 != list.end()) {
        arrange.items.push_back(
            {.title = "Group with Card Below",
             .detail = "One switch and one Mix for both. Or Ctrl-click cards, then Group.",
             .icon = "Kind",
             .run = slower([id](AppModel& a) { a.groupWithCardBelow(id); })});
    }
    if (layer.group) {
        arrange.items.push_back({.title = "Leave Group",
                                 .detail = "Back to a card on its own.",
                                 .icon = "Kind",
                                 .run = slower([id](AppModel& a) { a.leaveGroup(id); })});
    }

    ActionSection live{.title = "Live"};
    // The run makes no link itself: it starts MIDI input, then puts the action into the model's
    // learning.
    auto learn = [m](ControlMapping::Action action) {
        return [m, action] {
            m->startMIDIInput();
            m->learning.set(action);
        };
    };
    CardAction assign{.title = "Assign Key or MIDI",
                      .detail = "A key or note switches it; a MIDI knob drives a setting.",
                      .icon = "Tremor"};
    assign.choices.push_back({.title = "On and Off", .run = learn(ControlMapping::Action::cardOn(id))});
    const std::vector<ParamSpec>& specs = params(layer.kind);
    for (std::size_t i = 0; i < specs.size(); ++i) {
        // Options settings are passed over but still count in i, because the action names a
        // setting by its place in params. If the second of three is an options setting, the
        // choices carry 0 and 2.
        if (specs[i].scale.isOptions()) continue;
        assign.choices.push_back(
            {.title = specs[i].name,
             .run = learn(ControlMapping::Action::cardSetting(id, static_cast<std::int64_t>(i)))});
    }
    live.items.push_back(std::move(assign));
    if (const std::vector<ControlMapping> mine = links(); !mine.empty()) {
        CardAction remove{.title = "Remove Links", .icon = "Tremor"};
        for (const ControlMapping& link : mine) {
            if (!remove.detail.empty()) remove.detail += ", ";
            remove.detail += linkWords(link);
            // The run hands over the action, not the trigger. Two triggers linked to one action
            // give two choices that make the same call.
            remove.choices.push_back({.title = link.trigger.label(),
                                      .run = [m, action = link.action] { m->forgetMappings(action); }});
        }
        live.items.push_back(std::move(remove));
    }

    ActionSection last;
    last.items.push_back({.title = "Remove",
                          .detail = "Take it off. Undo brings it back.",
                          .destructive = true,
                          .run = [card = *this, weak = m->weak(), id] {
                              // The card is held by copy, so the run doesn't need the object that
                              // built the menu. The removal is handed to removeWithLeaving as a
                              // callback, and the weak handle is locked only there: if the model
                              // has gone by then, nothing is removed.
                              card.removeWithLeaving([weak, id] {
                                  if (AppModel* a = weak.lock()) a->removeCard(id);
                              });
                          }});

    std::vector<ActionSection> sections;
    // This is the order on the menu. Only Arrange can be empty, for a card outside any group with
    // no other layer to go to and no card below it. The sections are moved out, so they must not
    // be read after this loop.
    for (ActionSection* s : {&card, &look, &arrange, &live, &last}) {
        if (!s->items.empty()) sections.push_back(std::move(*s));
    }
    return sections;
}

}  // namespace tessaron
