// Removing, moving and dropping cards, and the tidy of groups by layer: the steps they record, the
// groups they keep or dissolve, the panel state they repair and the notices they show.
#include <gtest/gtest.h>

#include "editing/editing_fixture.h"

namespace tessaron {
namespace {

class CardMovesTest : public EditingTest {
protected:
    // Base: a, b (both in group "Pair"), c, d. An unused group "Spare" is listed too.
    void startWithPair() {
        start();
        pair = CardGroup{Uuid::random(), "Pair"};
        spare = CardGroup{Uuid::random(), "Spare"};
        EffectLayer ca(EffectKind::halftone), cb(EffectKind::bloom), cc(EffectKind::grain),
            cd(EffectKind::swirl);
        ca.group = pair.id;
        cb.group = pair.id;
        model->stack.set(Stack{});
        model->stack.modify([&](Stack& s) {
            s.layers = {ca, cb, cc, cd};
            s.groups = {pair, spare};
        });
        a = ca.id;
        b = cb.id;
        c = cc.id;
        d = cd.id;
    }
    std::vector<Uuid> order() const {
        std::vector<Uuid> ids;
        for (const EffectLayer& card : model->stack.get().layers) ids.push_back(card.id);
        return ids;
    }
    std::optional<Uuid> groupOf(const Uuid& id) const { return card(id).group; }
    bool listsGroup(const Uuid& id) const {
        const std::vector<CardGroup>& groups = model->stack.get().groups;
        return std::any_of(groups.begin(), groups.end(), [&](const CardGroup& g) { return g.id == id; });
    }

    CardGroup pair, spare;
    Uuid a, b, c, d;
};

TEST_F(CardMovesTest, MovesStayInsideTheListAndKeepGroups) {
    startWithPair();
    model->moveCard(a, -1);
    model->moveCard(d, +1);
    model->moveCard(Uuid::random(), 1);
    EXPECT_TRUE(model->undoSteps.get().empty());
    EXPECT_EQ(order(), (std::vector<Uuid>{a, b, c, d}));

    model->moveCard(c, -1);  // past a grouped neighbour
    EXPECT_EQ(order(), (std::vector<Uuid>{a, c, b, d}));
    EXPECT_EQ(groupOf(a), pair.id);
    EXPECT_EQ(groupOf(b), pair.id);
    EXPECT_EQ(groupOf(c), std::nullopt);
    EXPECT_EQ(labels(), std::vector<std::string>{"Move Grain"});
    EXPECT_FALSE(model->notice.get());

    // The open card moves wherever it lives; with none open nothing moves.
    model->expandedLayer.set(std::nullopt);
    model->moveExpandedCard(1);
    EXPECT_EQ(model->undoSteps.get().size(), 1u);
    model->expandedLayer.set(d);
    model->moveExpandedCard(-1);
    EXPECT_EQ(order(), (std::vector<Uuid>{a, c, d, b}));
    EXPECT_EQ(model->undoSteps.get().size(), 2u);  // no key: never folded
}

TEST_F(CardMovesTest, RemovingOneOfAPairDissolvesTheGroup) {
    startWithPair();
    model->removeCard(a);
    EXPECT_EQ(order(), (std::vector<Uuid>{b, c, d}));
    EXPECT_EQ(groupOf(b), std::nullopt);
    EXPECT_FALSE(listsGroup(pair.id));
    EXPECT_EQ(labels(), std::vector<std::string>{"Remove Halftone"});
    EXPECT_EQ(model->notice.get(), "Removed Halftone");
    wait(5.9);
    EXPECT_EQ(model->notice.get(), "Removed Halftone");
    wait(0.2);
    EXPECT_FALSE(model->notice.get());
    model->undo();
    EXPECT_EQ(order(), (std::vector<Uuid>{a, b, c, d}));
    EXPECT_EQ(groupOf(b), pair.id);
    model->removeCard(Uuid::random());
    EXPECT_TRUE(model->undoSteps.get().empty());
}

TEST_F(EditingTest, RemovingRepairsThePanel) {
    startWithLook();
    // The soloed, open card goes; another open card takes the focus.
    model->toggleSolo(halftoneID);
    model->expandedLayers.set({halftoneID, glowID, grainID});
    model->expandedLayer.set(halftoneID);
    model->removeCard(halftoneID);
    EXPECT_EQ(model->soloLayer.get(), std::nullopt);
    EXPECT_EQ(model->expandedLayers.get(), (std::set<Uuid>{glowID, grainID}));
    ASSERT_TRUE(model->expandedLayer.get());
    EXPECT_TRUE(*model->expandedLayer.get() == glowID || *model->expandedLayer.get() == grainID);
    // The last open card goes: nothing is in focus.
    model->expandedLayers.set({glowID});
    model->expandedLayer.set(glowID);
    model->removeCard(glowID);
    EXPECT_EQ(model->expandedLayer.get(), std::nullopt);
    EXPECT_EQ(model->notice.get(), "Removed Glow");
    EXPECT_EQ(labels().back(), "Remove Glow");

    // The last mix card with a media layer: the mix stays shown.
    model->openLayer(LayerRef::all());
    model->removeCard(grainID);
    EXPECT_EQ(model->shownLayer.get(), LayerRef::all());
    // Without a media layer the panel goes back to base.
    model->stack.modify([](Stack& s) {
        s.upper.clear();
        s.finish = {EffectLayer(EffectKind::grain)};
    });
    model->removeCard(model->stack.get().finish[0].id);
    EXPECT_EQ(model->shownLayer.get(), LayerRef::base());
    EXPECT_EQ(model->book.get().scope, "base");
}

TEST_F(CardMovesTest, PruningByLayerDropsOnlyWhatNoLayerHolds) {
    startWithPair();
    const std::vector<EffectLayer> cards = model->stack.get().layers;
    model->pruneGroupsByLayer();
    EXPECT_EQ(model->stack.get().layers, cards);
    EXPECT_EQ(model->stack.get().groups, std::vector<CardGroup>{pair});

    // A pair split over two lists is dissolved in both.
    model->stack.modify([&](Stack& s) {
        s.groups.push_back(spare);
        s.finish = {s.layers[1]};
        s.layers.erase(s.layers.begin() + 1);
        s.finish[0].id = Uuid::random();
    });
    model->pruneGroupsByLayer();
    EXPECT_EQ(groupOf(a), std::nullopt);
    EXPECT_EQ(model->stack.get().finish[0].group, std::nullopt);
    EXPECT_TRUE(model->stack.get().groups.empty());
}

TEST_F(CardMovesTest, Drops) {
    struct Case {
        const char* what;
        std::vector<int> order;  // places among the four base cards; 9 is a card of another list
        int dragged;
        std::optional<int> slotGroup;  // 0: the pair, 1: a group the stack lacks
        std::vector<int> after;
        std::optional<std::string> notice;  // none: no notice; "" no step either
    };
    const Case cases[] = {
        {"back in its place", {0, 1, 2, 3}, 2, std::nullopt, {0, 1, 2, 3}, ""},
        {"in its place, into the pair's run", {0, 1, 2, 3}, 2, 0, {0, 1, 2, 3}, "Grain joined Pair"},
        {"out of the pair", {1, 2, 0, 3}, 0, std::nullopt, {1, 2, 0, 3}, "Halftone left Pair"},
        {"to a new place, no group change", {3, 0, 1, 2}, 3, std::nullopt, {3, 0, 1, 2}, std::nullopt},
        {"only some cards named", {3, 1}, 3, std::nullopt, {3, 1, 0, 2}, std::nullopt},
        {"another list's card named", {9, 1, 0, 3, 2}, 0, 0, {1, 0, 3, 2}, std::nullopt},
        {"into a group the stack lacks", {0, 1, 3, 2}, 3, 1, {0, 1, 3, 2}, "Swirl joined the group"},
    };
    const Uuid missingGroup = Uuid::random();
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        startWithPair();
        EffectLayer elsewhere(EffectKind::crt);
        model->stack.modify([&](Stack& s) { s.finish = {elsewhere}; });
        const std::vector<Uuid> ids{a, b, c, d};
        const std::vector<CardGroup> groupsBefore = model->stack.get().groups;
        std::vector<Uuid> dropOrder, expected;
        for (int place : each.order) dropOrder.push_back(place == 9 ? elsewhere.id : ids[place]);
        for (int place : each.after) expected.push_back(ids[place]);
        std::optional<Uuid> slot;
        if (each.slotGroup) slot = *each.slotGroup == 0 ? pair.id : missingGroup;
        model->previewOrder.set(dropOrder);

        model->dropCard(dropOrder, ids[each.dragged], slot);

        EXPECT_EQ(model->previewOrder.get(), std::nullopt);
        EXPECT_EQ(order(), expected);
        EXPECT_EQ(model->stack.get().finish, std::vector<EffectLayer>{elsewhere});
        if (each.notice && each.notice->empty()) {
            EXPECT_TRUE(model->undoSteps.get().empty());
            EXPECT_FALSE(model->notice.get());
            restart();
            continue;
        }
        const std::string title(tessaron::title(card(ids[each.dragged]).kind));
        EXPECT_EQ(labels(), std::vector<std::string>{"Move " + title});
        EXPECT_EQ(model->notice.get(), each.notice);
        restart();
    }
}

TEST_F(CardMovesTest, ACardDraggedOutOfAPairLeavesNeitherInTheGroup) {
    startWithPair();
    model->dropCard({b, c, a, d}, a, std::nullopt);
    EXPECT_EQ(groupOf(a), std::nullopt);
    EXPECT_EQ(groupOf(b), std::nullopt);
    EXPECT_FALSE(listsGroup(pair.id));
    EXPECT_FALSE(listsGroup(spare.id));  // the tidy drops every group no card carries
    model->undo();
    EXPECT_EQ(groupOf(a), pair.id);
    EXPECT_TRUE(listsGroup(pair.id));

    // Dropped into the pair's run, a third card joins it.
    model->dropCard({a, c, b, d}, c, pair.id);
    EXPECT_EQ(groupOf(c), pair.id);
    EXPECT_TRUE(listsGroup(pair.id));
    model->dropCard({a, c, b, d}, Uuid::random(), pair.id);  // a card no list holds
    EXPECT_EQ(model->undoSteps.get().size(), 1u);
}

}  // namespace
}  // namespace tessaron
