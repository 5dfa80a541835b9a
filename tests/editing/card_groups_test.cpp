// Card groups: grouping with the card below, picking and grouping the picked cards, grouping by a held
// drop, leaving and dissolving groups, and the group's fields and its rename — which group each card
// ends in, where the cards stand, the steps recorded and the notices shown.
#include <gtest/gtest.h>

#include "editing/editing_fixture.h"

namespace tessaron {
namespace {

class CardGroupsTest : public EditingTest {
protected:
    // Base: a (Halftone), b, c, d in group "Trio", e (Dither) and f (CRT) in group "Duo", g (Riso) on
    // its own. The mix keeps its grain card.
    void startWithGroups() {
        startWithLook();
        trio = CardGroup{Uuid::random(), "Trio"};
        duo = CardGroup{Uuid::random(), "Duo"};
        const EffectKind kinds[] = {EffectKind::halftone, EffectKind::bloom,  EffectKind::swirl,
                                    EffectKind::ascii,    EffectKind::dither, EffectKind::crt,
                                    EffectKind::riso};
        std::vector<EffectLayer> cards;
        for (EffectKind kind : kinds) cards.emplace_back(kind);
        cards[1].group = cards[2].group = cards[3].group = trio.id;
        cards[4].group = cards[5].group = duo.id;
        for (std::size_t i = 0; i < cards.size(); ++i) ids[i] = cards[i].id;
        model->stack.modify([&](Stack& s) {
            s.layers = cards;
            s.groups = {trio, duo};
        });
    }
    Uuid id(char name) const { return ids[static_cast<std::size_t>(name - 'a')]; }
    std::string order() const {
        std::string out;
        for (const EffectLayer& c : model->stack.get().layers) {
            for (std::size_t i = 0; i < 7; ++i) {
                if (ids[i] == c.id) out += static_cast<char>('a' + i);
            }
        }
        return out;
    }
    std::optional<Uuid> groupOf(char name) const { return card(id(name)).group; }
    const CardGroup* group(const Uuid& gid) const {
        for (const CardGroup& g : model->stack.get().groups) {
            if (g.id == gid) return &g;
        }
        return nullptr;
    }

    CardGroup trio, duo;
    Uuid ids[7];
};

TEST_F(CardGroupsTest, GroupWithCardBelow) {
    startWithGroups();
    model->groupWithCardBelow(id('g'));  // the last card
    model->groupWithCardBelow(Uuid::random());
    EXPECT_TRUE(model->undoSteps.get().empty());

    // In no group, above a card of a group of three: it joins that group.
    model->groupWithCardBelow(id('a'));
    EXPECT_EQ(groupOf('a'), trio.id);
    EXPECT_EQ(labels(), std::vector<std::string>{"Group"});
    EXPECT_EQ(lastKey(), "none");

    // Two cards sharing a group: still a step, nothing else.
    const Stack before = model->stack.get();
    model->groupWithCardBelow(id('b'));
    EXPECT_EQ(model->stack.get(), before);
    EXPECT_EQ(labels().size(), 2u);

    // Different groups: the lower card joins the upper's; its group, left with one card, dissolves.
    model->groupWithCardBelow(id('d'));
    EXPECT_EQ(groupOf('e'), trio.id);
    EXPECT_EQ(groupOf('f'), std::nullopt);
    EXPECT_EQ(group(duo.id), nullptr);

    // Neither grouped: a new group named by both, on, at full mix, open.
    model->groupWithCardBelow(id('f'));
    const std::optional<Uuid> made = groupOf('f');
    ASSERT_TRUE(made);
    EXPECT_EQ(groupOf('g'), made);
    EXPECT_EQ(*group(*made), (CardGroup{*made, "CRT + Riso", true, 1.0, false}));
    EXPECT_EQ(order(), "abcdefg");
}

TEST_F(CardGroupsTest, PicksHoldOnlyInTheShownList) {
    startWithGroups();
    model->toggleSelected(id('a'));
    model->toggleSelected(id('c'));
    model->toggleSelected(id('c'));
    EXPECT_EQ(model->selectedCards.get(), std::set<Uuid>{id('a')});
    model->toggleSelected(grainID);  // not on show
    EXPECT_EQ(model->selectedCards.get(), std::set<Uuid>{id('a')});

    // Shown by a plain set of the shown list (no clearing on the way): the next pick starts afresh.
    model->shownLayer.set(LayerRef::all());
    model->toggleSelected(grainID);
    EXPECT_EQ(model->selectedCards.get(), std::set<Uuid>{grainID});
    EXPECT_TRUE(model->undoSteps.get().empty());
}

TEST_F(CardGroupsTest, GroupingPickedCardsGathersThemWhereTheFirstStood) {
    startWithGroups();
    model->toggleSelected(id('a'));
    model->groupSelected();  // one pick is not enough
    EXPECT_TRUE(model->undoSteps.get().empty());

    // Four picks apart (b, e, f, g): the group stands at b, c and d move below it.
    model->selectedCards.set({});
    for (char c : {'g', 'b', 'e', 'f'}) model->toggleSelected(id(c));
    model->groupSelected();
    EXPECT_EQ(order(), "abefgcd");
    const std::optional<Uuid> made = groupOf('b');
    ASSERT_TRUE(made);
    for (char c : {'e', 'f', 'g'}) EXPECT_EQ(groupOf(c), made);
    EXPECT_EQ(group(*made)->name, "Glow + Dither + CRT +");
    EXPECT_EQ(groupOf('c'), trio.id);  // c and d still make a group of two
    EXPECT_EQ(group(duo.id), nullptr);
    EXPECT_TRUE(model->selectedCards.get().empty());
    EXPECT_EQ(labels(), std::vector<std::string>{"Group"});
    EXPECT_EQ(model->notice.get(), "Grouped 4 effects");

    // Two picks: both titles; the last trio card, left alone, leaves its group.
    model->toggleSelected(id('a'));
    model->toggleSelected(id('c'));
    model->groupSelected();
    EXPECT_EQ(order(), "acbefgd");
    EXPECT_EQ(group(*groupOf('a'))->name, "Halftone + Swirl");
    EXPECT_EQ(groupOf('d'), std::nullopt);
    EXPECT_EQ(group(trio.id), nullptr);
    EXPECT_EQ(model->notice.get(), "Grouped 2 effects");
}

TEST_F(CardGroupsTest, DropsThatFindNoTargetDoNothing) {
    startWithGroups();
    model->previewOrder.set(std::vector<Uuid>{id('b'), id('a')});
    const CardDropTarget nowhere[] = {
        CardDropTarget::card(grainID),         // a card of another list
        CardDropTarget::card(id('a')),         // itself
        CardDropTarget::card(Uuid::random()),  // gone
        CardDropTarget::group(Uuid::random()),
    };
    for (const CardDropTarget& target : nowhere) model->groupCards(id('a'), target, std::nullopt);
    // A group none of whose other cards is in this list.
    model->groupCards(grainID, CardDropTarget::group(trio.id), std::nullopt);
    model->groupCards(Uuid::random(), CardDropTarget::card(id('a')), std::nullopt);
    EXPECT_TRUE(model->undoSteps.get().empty());
    EXPECT_TRUE(model->previewOrder.get());
}

TEST_F(CardGroupsTest, DroppingJoinsTheTargetsGroup) {
    startWithGroups();
    model->previewOrder.set(std::vector<Uuid>{id('g'), id('a')});
    model->expandedLayers.set({id('g')});
    model->expandedLayer.set(id('g'));

    // Onto a group's header: the group's first card.
    model->groupCards(id('g'), CardDropTarget::group(trio.id), std::nullopt);
    EXPECT_EQ(order(), "agbcdef");
    EXPECT_EQ(groupOf('g'), trio.id);
    EXPECT_EQ(model->notice.get(), "Riso joined Trio");
    EXPECT_EQ(labels(), std::vector<std::string>{"Group"});
    EXPECT_FALSE(model->previewOrder.get());
    EXPECT_FALSE(model->expandedLayers.get().count(id('g')));
    EXPECT_EQ(model->expandedLayer.get(), std::nullopt);

    // Onto a grouped card: just after it, in its group; a pending group is no matter then. The duo,
    // left with one card, dissolves.
    const CardGroup pending{Uuid::random(), "Pending"};
    model->groupCards(id('e'), CardDropTarget::card(id('c')), pending);
    EXPECT_EQ(order(), "agbcedf");
    EXPECT_EQ(groupOf('e'), trio.id);
    EXPECT_EQ(groupOf('f'), std::nullopt);
    EXPECT_EQ(group(pending.id), nullptr);

    // Onto an ungrouped card with a pending group: that group, id and name.
    model->groupCards(id('a'), CardDropTarget::card(id('f')), pending);
    EXPECT_EQ(order(), "gbcedfa");
    EXPECT_EQ(groupOf('f'), pending.id);
    EXPECT_EQ(groupOf('a'), pending.id);
    ASSERT_NE(group(pending.id), nullptr);
    EXPECT_EQ(group(pending.id)->name, "Pending");
    EXPECT_EQ(model->notice.get(), "Halftone joined Pending");

    // Without one: a new group named target + dragged.
    model->stack.modify([](Stack& s) { s.layers.push_back(EffectLayer(EffectKind::mirror)); });
    const Uuid mirror = model->stack.get().layers.back().id;
    model->groupCards(mirror, CardDropTarget::card(grainID), std::nullopt);  // another list
    model->leaveGroup(id('a'));
    model->groupCards(mirror, CardDropTarget::card(id('a')), std::nullopt);
    EXPECT_EQ(group(*groupOf('a'))->name, "Halftone + Mirror");
    EXPECT_EQ(model->notice.get(), "Mirror joined Halftone + Mirror");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Group", "Group", "Group", "Leave Group", "Group"}));
}

TEST_F(CardGroupsTest, LeavingAndUngrouping) {
    startWithGroups();
    model->leaveGroup(id('a'));  // in no group
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->leaveGroup(id('c'));  // a trio keeps two
    EXPECT_EQ(groupOf('c'), std::nullopt);
    EXPECT_EQ(groupOf('b'), trio.id);
    model->leaveGroup(id('e'));  // a duo dissolves
    EXPECT_EQ(groupOf('f'), std::nullopt);
    EXPECT_EQ(group(duo.id), nullptr);

    // A group spread over two lists is dissolved in both.
    model->stack.modify([&](Stack& s) { s.finish[0].group = trio.id; });
    model->ungroup(trio.id);
    EXPECT_EQ(groupOf('b'), std::nullopt);
    EXPECT_EQ(groupOf('d'), std::nullopt);
    EXPECT_EQ(card(grainID).group, std::nullopt);
    EXPECT_TRUE(model->stack.get().groups.empty());

    // A group that is gone still leaves its step.
    model->ungroup(Uuid::random());
    EXPECT_EQ(labels(), (std::vector<std::string>{"Leave Group", "Leave Group", "Ungroup", "Ungroup"}));
    model->undo();
    model->undo();
    EXPECT_EQ(groupOf('b'), trio.id);
    EXPECT_EQ(card(grainID).group, trio.id);
}

TEST_F(CardGroupsTest, GroupFieldsFoldUnderTheGroupsKey) {
    startWithGroups();
    const std::string key = "group " + trio.id.text();
    // A two-second drag of the mix is one step.
    for (int i = 1; i <= 5; ++i) {
        model->setGroupMix(trio.id, "Change Group Mix", 1.0 - 0.1 * i);
        wait(0.4);
    }
    EXPECT_DOUBLE_EQ(group(trio.id)->mix, 0.5);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Group Mix"});
    EXPECT_EQ(lastKey(), key);
    EXPECT_TRUE(model->savingInto.get());

    // Fold twice within a second: one step, whose undo gives the state before the first.
    wait(2.0);
    model->toggleGroupFolded(trio.id, "Fold Group");
    wait(0.3);
    model->toggleGroupFolded(trio.id, "Fold Group");
    EXPECT_EQ(labels().back(), "Fold Group");
    EXPECT_EQ(labels().size(), 2u);
    model->setGroupMix(trio.id, "Change Group Mix", 0.25);  // inside the same second and key
    model->undo();
    EXPECT_FALSE(group(trio.id)->folded);
    EXPECT_DOUBLE_EQ(group(trio.id)->mix, 0.5);

    // No change, or a group that is gone: nothing.
    model->setGroupName(trio.id, "Rename Group", "Trio");
    model->resetGroupMix(duo.id, "Change Group Mix");
    model->setGroupEnabled(trio.id, "Turn Group On", true);
    model->toggleGroupEnabled(Uuid::random(), "Turn Group");
    EXPECT_EQ(labels().size(), 1u);

    wait(2.0);
    model->setGroupEnabled(trio.id, "Turn Group Off", false);
    wait(2.0);
    model->toggleGroupEnabled(trio.id, "Turn Group");
    wait(2.0);
    model->resetGroupMix(trio.id, "Change Group Mix");
    model->setGroupName(duo.id, "Rename Group", "Pair");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Change Group Mix", "Turn Group Off", "Turn Group",
                                                  "Change Group Mix", "Rename Group"}));
    EXPECT_EQ(*group(trio.id), (CardGroup{trio.id, "Trio", true, 1.0, false}));
    EXPECT_EQ(group(duo.id)->name, "Pair");
}

TEST_F(CardGroupsTest, RenamingAsksInAnAlertAndTakesTheTrimmedName) {
    startWithGroups();
    model->renameGroup(Uuid::random());  // no such group: nothing asked
    EXPECT_TRUE(alert.shown.empty());

    model->renameGroup(trio.id);
    ASSERT_EQ(alert.shown.size(), 1u);
    const ModalAlert::Request& asked = alert.shown[0];
    EXPECT_EQ(asked.message, "Rename Group");
    ASSERT_TRUE(asked.field);
    EXPECT_EQ(asked.field->text, "Trio");
    EXPECT_TRUE(asked.field->focus);
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Rename", "Cancel"}));
    EXPECT_TRUE(model->undoSteps.get().empty());  // nothing before the answer
    alert.answer(0, " \t Lead\n ");
    EXPECT_EQ(group(trio.id)->name, "Lead");
    EXPECT_EQ(labels(), std::vector<std::string>{"Rename Group"});
    EXPECT_EQ(lastKey(), "group " + trio.id.text());

    // Answers that change nothing.
    struct Case {
        const char* name;
        std::optional<std::size_t> button;
        std::string text;
    };
    const Case unchanged[] = {
        {"the same name", 0, "Lead"},
        {"blanks", 0, " \n\t "},
        {"cancel", 1, "Other"},
        {"escape", std::nullopt, "Other"},
    };
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.name);
        wait(2.0);
        model->renameGroup(trio.id);
        alert.answer(c.button, c.text);
        EXPECT_EQ(group(trio.id)->name, "Lead");
        EXPECT_EQ(labels().size(), 1u);
    }

    // The group is looked up again when the answer comes: gone by then, nothing happens.
    model->renameGroup(duo.id);
    model->ungroup(duo.id);
    alert.answer(0, "Pair");
    EXPECT_EQ(group(duo.id), nullptr);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Rename Group", "Ungroup"}));
}

}  // namespace
}  // namespace tessaron
