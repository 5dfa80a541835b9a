// Card groups: grouping a card with the one below it, the cards picked with a modifier-click, or a card
// held over another card or a group's header during a drag; leaving a group and dissolving one; and the
// group's own switch, mix, fold and name, the name also asked for in an alert. Groups live in the
// stack, so every change here is a step of the look like any card edit, and the stack's own tidy drops
// a group left with a single card.
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "platform/core/modal_alert.h"

namespace tessaron {

namespace {

std::vector<EffectLayer>::iterator appModelCardGroupsFindCard(std::vector<EffectLayer>& cards,
                                                              const Uuid& id) {
    return std::find_if(cards.begin(), cards.end(), [&](const EffectLayer& c) { return c.id == id; });
}

const CardGroup* findGroup(const Stack& stack, const Uuid& id) {
    auto group = std::find_if(stack.groups.begin(), stack.groups.end(),
                              [&](const CardGroup& g) { return g.id == id; });
    return group == stack.groups.end() ? nullptr : &*group;
}

std::string appModelCardGroupsTitleOf(const EffectLayer& card) { return std::string(title(card.kind)); }

CardGroup newGroup(std::string name) {
    CardGroup group;
    group.id = Uuid::random();
    group.name = std::move(name);
    return group;
}

// Stores the list, with `added` appended to the groups first when given, as one change of the stack.
void writeWithGroup(Observable<Stack>& stack, std::vector<EffectLayer> cards, const LayerRef& layer,
                    const std::optional<CardGroup>& added) {
    stack.modify([&](Stack& s) {
        if (added && !findGroup(s, added->id)) s.groups.push_back(*added);
        s.setCards(std::move(cards), layer);
    });
}

}  // namespace

void AppModel::groupWithCardBelow(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = appModelCardGroupsFindCard(cards, id);
    if (card == cards.end() || card + 1 == cards.end()) return;
    auto below = card + 1;
    pushUndo("Group");
    flashSavingInto();
    std::optional<CardGroup> made;
    std::optional<Uuid> group = card->group ? card->group : below->group;
    if (!group) {
        made = newGroup(appModelCardGroupsTitleOf(*card) + " + " + appModelCardGroupsTitleOf(*below));
        group = made->id;
    }
    card->group = group;
    below->group = group;
    writeWithGroup(stack, std::move(cards), *ref, made);
    stackDidChange();
}

void AppModel::toggleSelected(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    std::set<Uuid> picked = selectedCards.get();
    if (!picked.erase(id)) picked.insert(id);
    // Picks only hold within the list on show: one pick after switching lists starts a new choice.
    const std::vector<EffectLayer>& shown = stack.get().cards(shownLayer.get());
    std::erase_if(picked, [&](const Uuid& each) {
        return std::none_of(shown.begin(), shown.end(), [&](const EffectLayer& c) { return c.id == each; });
    });
    selectedCards.set(std::move(picked));
}

void AppModel::groupSelected() {
    TESSARON_ASSERT_MAIN();
    const LayerRef layer = shownLayer.get();
    const std::vector<EffectLayer>& shown = stack.get().cards(layer);
    const std::set<Uuid>& picks = selectedCards.get();
    std::vector<EffectLayer> picked, rest;
    std::size_t first = 0;
    for (const EffectLayer& c : shown) {
        if (picks.count(c.id)) {
            if (picked.empty()) first = rest.size();
            picked.push_back(c);
        } else {
            rest.push_back(c);
        }
    }
    if (picked.size() < 2) return;
    pushUndo("Group");
    flashSavingInto();
    std::string name;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, picked.size()); ++i) {
        name += (i ? " + " : "") + appModelCardGroupsTitleOf(picked[i]);
    }
    if (picked.size() > 3) name += " +";
    const CardGroup made = newGroup(std::move(name));
    for (EffectLayer& c : picked) c.group = made.id;
    const std::size_t count = picked.size();
    // The group stands where its first card stood; the cards that were between the picks follow it.
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(std::min(first, rest.size())), picked.begin(),
                picked.end());
    writeWithGroup(stack, std::move(rest), layer, made);
    selectedCards.set({});
    pruneGroupsByLayer();
    stackDidChange();
    showNotice("Grouped " + std::to_string(count) + " effects");
}

void AppModel::groupCards(const Uuid& id, const CardDropTarget& target, std::optional<CardGroup> pending) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto held = appModelCardGroupsFindCard(cards, id);
    if (held == cards.end()) return;
    EffectLayer dragged = *held;
    cards.erase(held);

    std::optional<CardGroup> made;
    Uuid group;
    std::vector<EffectLayer>::iterator at;
    if (target.which == CardDropTarget::Case::group) {
        if (!findGroup(stack.get(), target.id)) return;
        at = std::find_if(cards.begin(), cards.end(),
                          [&](const EffectLayer& c) { return c.group == target.id; });
        if (at == cards.end()) return;
        group = target.id;
        pushUndo("Group");
        flashSavingInto();
    } else {
        if (target.id == id) return;
        auto onto = appModelCardGroupsFindCard(cards, target.id);
        if (onto == cards.end()) return;
        pushUndo("Group");
        flashSavingInto();
        if (onto->group) {
            group = *onto->group;
        } else {
            made =
                pending
                    ? *pending
                    : newGroup(appModelCardGroupsTitleOf(*onto) + " + " + appModelCardGroupsTitleOf(dragged));
            group = made->id;
            onto->group = group;
        }
        at = onto + 1;
    }
    dragged.group = group;
    cards.insert(at, dragged);
    writeWithGroup(stack, std::move(cards), *ref, made);
    if (previewOrder.get()) previewOrder.set(std::nullopt);
    if (expandedLayers.get().count(id)) toggleCardOpen(id);
    pruneGroupsByLayer();
    stackDidChange();
    const CardGroup* joined = findGroup(stack.get(), group);
    showNotice(appModelCardGroupsTitleOf(dragged) + " joined " +
               (joined ? joined->name : std::string("the group")));
}

void AppModel::leaveGroup(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::optional<LayerRef> ref = stack.get().ref(id);
    if (!ref) return;
    std::vector<EffectLayer> cards = stack.get().cards(*ref);
    auto card = appModelCardGroupsFindCard(cards, id);
    if (card == cards.end() || !card->group) return;
    pushUndo("Leave Group");
    flashSavingInto();
    card->group.reset();
    stack.modify([&](Stack& s) { s.setCards(std::move(cards), *ref); });
    pruneGroupsByLayer();
    stackDidChange();
}

void AppModel::ungroup(const Uuid& group) {
    TESSARON_ASSERT_MAIN();
    pushUndo("Ungroup");
    flashSavingInto();
    // Every list, not only the shown one: a group's cards may have been spread by a scene or a move.
    std::vector<LayerRef> lists{LayerRef::base()};
    for (const MediaLayer& m : stack.get().upper) lists.push_back(LayerRef::upper(m.id));
    lists.push_back(LayerRef::all());
    for (const LayerRef& layer : lists) {
        std::vector<EffectLayer> cards = stack.get().cards(layer);
        bool freed = false;
        for (EffectLayer& c : cards) {
            if (c.group == group) {
                c.group.reset();
                freed = true;
            }
        }
        if (freed) stack.modify([&](Stack& s) { s.setCards(std::move(cards), layer); });
    }
    stack.modify(
        [&](Stack& s) { std::erase_if(s.groups, [&](const CardGroup& g) { return g.id == group; }); });
    stackDidChange();
}

// ---- The group's own fields -------------------------------------------------------------------------

namespace {

// The one edit of a group's fields: finds the group, changes a copy and, when it differs, records the
// caller's label folding under the group's key and stores it.
template <class Change>
void editGroup(AppModel& model, const Uuid& id, std::string label, Change&& change) {
    const CardGroup* found = findGroup(model.stack.get(), id);
    if (!found) return;
    CardGroup edited = *found;
    change(edited);
    if (edited == *found) return;
    model.pushUndo(std::move(label), "group " + id.text());
    model.flashSavingInto();
    model.stack.modify([&](Stack& s) {
        for (CardGroup& g : s.groups) {
            if (g.id == id) g = edited;
        }
    });
    model.stackDidChange();
}

}  // namespace

void AppModel::setGroupMix(const Uuid& group, std::string label, double mix) {
    TESSARON_ASSERT_MAIN();
    editGroup(*this, group, std::move(label), [&](CardGroup& g) { g.mix = mix; });
}

void AppModel::resetGroupMix(const Uuid& group, std::string label) {
    setGroupMix(group, std::move(label), 1.0);
}

void AppModel::setGroupEnabled(const Uuid& group, std::string label, bool on) {
    TESSARON_ASSERT_MAIN();
    editGroup(*this, group, std::move(label), [&](CardGroup& g) { g.enabled = on; });
}

void AppModel::toggleGroupEnabled(const Uuid& group, std::string label) {
    TESSARON_ASSERT_MAIN();
    editGroup(*this, group, std::move(label), [](CardGroup& g) { g.enabled = !g.enabled; });
}

void AppModel::toggleGroupFolded(const Uuid& group, std::string label) {
    TESSARON_ASSERT_MAIN();
    editGroup(*this, group, std::move(label), [](CardGroup& g) { g.folded = !g.folded; });
}

void AppModel::setGroupName(const Uuid& group, std::string label, std::string name) {
    TESSARON_ASSERT_MAIN();
    editGroup(*this, group, std::move(label), [&](CardGroup& g) { g.name = std::move(name); });
}

void AppModel::renameGroup(const Uuid& group) {
    TESSARON_ASSERT_MAIN();
    const CardGroup* found = findGroup(stack.get(), group);
    if (!found) return;
    ModalAlert::Request request;
    request.message = "Rename Group";
    request.field = ModalAlert::TextField{
        .placeholder = "", .text = found->name, .focus = true, .width = 260, .height = 24};
    request.buttons = {"Rename", "Cancel"};
    // The answer comes on a later frame, when the group may have gone; the name's edit looks it up again.
    m_services.alert->show(std::move(request), [model = weak(), group](ModalAlert::Answer answer) {
        AppModel* m = model.lock();
        if (!m || !answer.first()) return;
        std::string name = answer.trimmedText();
        if (name.empty()) return;  // a blank name keeps the old one
        m->setGroupName(group, "Rename Group", std::move(name));
    });
}

}  // namespace tessaron
