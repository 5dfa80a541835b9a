// Card actions: switching a whole list, resetting, duplicating, copying and moving a card to another
// list, copying and pasting, and which card the Effects menu acts on — the steps they record, where the
// cards land, what happens to groups, the panel and the solo, and the lines they show.
#include <gtest/gtest.h>

#include "editing/editing_fixture.h"

namespace tessaron {
namespace {

class CardActionsTest : public EditingTest {
protected:
    // The look, with halftone and glow in the group "Pair" and a third base card, dither.
    void startWithPair() {
        startWithLook();
        pair = CardGroup{Uuid::random(), "Pair"};
        EffectLayer dither(EffectKind::dither);
        ditherID = dither.id;
        model->stack.modify([&](Stack& s) {
            s.layers[0].group = pair.id;
            s.layers[1].group = pair.id;
            s.layers.push_back(dither);
            s.groups = {pair};
        });
    }
    std::vector<Uuid> ids(const LayerRef& layer) const {
        std::vector<Uuid> out;
        for (const EffectLayer& c : model->stack.get().cards(layer)) out.push_back(c.id);
        return out;
    }
    const EffectLayer& at(const LayerRef& layer, std::size_t i) const {
        return model->stack.get().cards(layer).at(i);
    }

    CardGroup pair;
    Uuid ditherID;
};

TEST_F(CardActionsTest, AllEffectsSwitchesEveryCardOnceAndCountsThem) {
    startWithPair();
    const LayerRef base = LayerRef::base(), media = LayerRef::upper(mediaID);
    EXPECT_EQ(model->layerCards(base), (AppModel::CardCount{3, 2}));
    EXPECT_EQ(model->layerCards(LayerRef::upper(Uuid::random())), (AppModel::CardCount{0, 0}));

    // Nothing to change: already all on, an empty list, a list the stack lacks.
    model->setAllEffects(true, media);
    model->stack.modify([](Stack& s) { s.finish.clear(); });
    model->setAllEffects(false, LayerRef::all());
    model->setAllEffects(false, LayerRef::upper(Uuid::random()));
    EXPECT_TRUE(model->undoSteps.get().empty());
    EXPECT_FALSE(model->savingInto.get());

    // Grouped cards switch with the others; the group stays.
    model->setAllEffects(false, base);
    EXPECT_EQ(model->layerCards(base), (AppModel::CardCount{3, 0}));
    EXPECT_EQ(card(halftoneID).group, pair.id);
    EXPECT_TRUE(card(swirlID).enabled);
    model->setAllEffects(false, base);  // all off now: no second step
    model->setAllEffects(true, base);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Turn All Effects Off", "Turn All Effects On"}));
    EXPECT_EQ(model->layerCards(base), (AppModel::CardCount{3, 3}));
    EXPECT_TRUE(model->savingInto.get());
    EXPECT_TRUE(model->pendingSave);
}

TEST_F(CardActionsTest, ResetLeavesTheGroupKeepsOnOffAndFoldsIntoTheCardsEdit) {
    startWithPair();
    model->stack.modify([](Stack& s) { s.layers[0].enabled = false; });
    model->setMix(halftoneID, 0.3);
    wait(0.5);
    model->resetCard(halftoneID);

    EffectLayer expected(EffectKind::halftone);
    expected.id = halftoneID;
    expected.enabled = false;
    EXPECT_EQ(card(halftoneID), expected);  // blend, ink, mix back; no group
    EXPECT_EQ(card(glowID).group, std::nullopt);
    EXPECT_TRUE(model->stack.get().groups.empty());
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Halftone"});
    EXPECT_EQ(lastKey(), "layer " + halftoneID.text());

    // One undo brings back the state before both edits.
    model->undo();
    EXPECT_EQ(card(halftoneID).mix, 1.0);
    EXPECT_EQ(card(halftoneID).blend, BlendMode::multiply);
    EXPECT_EQ(card(glowID).group, pair.id);

    // Later on it is a step of its own; a card already at its defaults or gone records nothing.
    wait(2.0);
    model->resetCard(halftoneID);
    model->resetCard(ditherID);
    model->resetCard(Uuid::random());
    EXPECT_EQ(labels(), std::vector<std::string>{"Reset (Halftone)"});
}

TEST_F(CardActionsTest, DuplicateLandsByPositionAndGroup) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> position;
        bool giveGroup;
        std::size_t expectedAt;
        bool grouped;
    };
    const Case cases[] = {
        {"menu: just under, in its group", std::nullopt, false, 1, true},
        {"drop past the end: last, given group", 99, true, 3, true},
        {"drop before the start: first, no group", -1, false, 0, false},
    };
    startWithPair();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->duplicateCard(halftoneID, c.position, c.giveGroup ? std::optional(pair.id) : std::nullopt);
        const std::vector<EffectLayer>& base = model->stack.get().layers;
        ASSERT_EQ(base.size(), 4u);
        const EffectLayer& copy = base[c.expectedAt];
        EXPECT_NE(copy.id, halftoneID);
        EXPECT_EQ(copy.kind, EffectKind::halftone);
        EXPECT_EQ(copy.inkColour, card(halftoneID).inkColour);
        EXPECT_EQ(copy.group, c.grouped ? std::optional(pair.id) : std::nullopt);
        EXPECT_EQ(card(halftoneID).group, pair.id);
        EXPECT_EQ(labels(), std::vector<std::string>{"Duplicate Halftone"});
        EXPECT_EQ(lastKey(), "none");
        model->undo();
    }
    model->duplicateCard(Uuid::random());
    EXPECT_TRUE(model->undoSteps.get().empty());
}

TEST_F(CardActionsTest, DuplicateOpensTheCopyOfAnOpenCardOnly) {
    startWithPair();
    model->expandedLayers.set({halftoneID});
    model->expandedLayer.set(halftoneID);

    model->duplicateCard(glowID);  // closed
    const Uuid closedCopy = at(LayerRef::base(), 2).id;
    EXPECT_EQ(model->expandedLayers.get(), std::set<Uuid>{halftoneID});
    EXPECT_EQ(model->expandedLayer.get(), halftoneID);
    EXPECT_EQ(model->arrivals.get().at(closedCopy), AppModel::Arrival::added);

    model->duplicateCard(halftoneID);  // open
    const Uuid openCopy = at(LayerRef::base(), 1).id;
    EXPECT_EQ(model->expandedLayers.get(), (std::set<Uuid>{halftoneID, openCopy}));
    EXPECT_EQ(model->expandedLayer.get(), openCopy);
    EXPECT_EQ(model->arrivals.get().at(openCopy), AppModel::Arrival::added);
    wait(1.1);
    EXPECT_TRUE(model->arrivals.get().empty());
}

TEST_F(CardActionsTest, CopyToAListAppendsAFreshUngroupedCard) {
    startWithPair();
    model->expandedLayers.set({halftoneID});
    const std::string base = model->layerName(LayerRef::base());

    model->copyCard(halftoneID, LayerRef::base());  // its own list
    ASSERT_EQ(model->stack.get().layers.size(), 4u);
    const EffectLayer& copy = at(LayerRef::base(), 3);
    EXPECT_NE(copy.id, halftoneID);
    EXPECT_EQ(copy.group, std::nullopt);
    EXPECT_EQ(copy.blend, BlendMode::multiply);
    EXPECT_EQ(card(halftoneID).group, pair.id);
    EXPECT_EQ(labels(), std::vector<std::string>{"Copy Halftone to " + base});
    EXPECT_EQ(model->notice.get(), "Copied Halftone to " + base);
    EXPECT_FALSE(model->expandedLayers.get().count(copy.id));
    EXPECT_TRUE(model->arrivals.get().empty());

    model->copyCard(swirlID, LayerRef::all());
    EXPECT_EQ(at(LayerRef::all(), 1).kind, EffectKind::swirl);
    EXPECT_EQ(model->notice.get(), "Copied Swirl to Mix");
    EXPECT_EQ(model->stack.get().upper[0].cards.size(), 1u);

    // A list or card that is not there: nothing, not even the notice cleared.
    model->copyCard(halftoneID, LayerRef::upper(Uuid::random()));
    model->copyCard(Uuid::random(), LayerRef::base());
    EXPECT_EQ(model->undoSteps.get().size(), 2u);
    EXPECT_EQ(model->notice.get(), "Copied Swirl to Mix");
}

// A list holds as many cards as a stored look may hold and still be read, and so does the whole look:
// each way of adding one to a full list, or to a full look, leaves it, with no step recorded, and says
// so; a card moved between lists of a full look keeps its count and moves.
TEST_F(CardActionsTest, AFullListTakesNoMoreCards) {
    struct Case {
        const char* what;
        std::size_t base, finish;  // grain cards filled in
        std::string message;
    };
    // The look holds a swirl in its picture layer beside the base and mix cards.
    const Case cases[] = {
        {"a full list", Stack::maxCardsPerList, 0, "A layer holds at most 64 cards."},
        {"a full look", 60, Stack::maxCards - 60 - 1,
         "A look holds at most " + std::to_string(Stack::maxCards) + " cards."},
    };
    for (const Case& c : cases) {
        startWithPair();
        model->stack.modify([&](Stack& s) {
            while (s.layers.size() < c.base) s.layers.emplace_back(EffectKind::grain);
            while (s.finish.size() < c.finish) s.finish.emplace_back(EffectKind::grain);
        });
        const std::size_t count = model->stack.get().cardCount();
        model->copyEffect(halftoneID);
        const LayerRef into = c.finish ? LayerRef::all() : LayerRef::base();
        model->shownLayer.set(into);
        const std::pair<const char*, std::function<void()>> adds[] = {
            {"add", [&] { model->addEffect(EffectKind::swirl); }},
            {"preset", [&] { model->addPreset(EffectPreset::builtIn(EffectKind::flow).front()); }},
            {"duplicate", [&] { model->duplicateCard(halftoneID); }},
            {"paste", [&] { model->pasteCard(); }},
            {"copy", [&] { model->copyCard(swirlID, into); }},
        };
        for (const auto& [name, add] : adds) {
            model->message.set(std::nullopt);
            add();
            EXPECT_EQ(model->stack.get().cardCount(), count) << c.what << ": " << name;
            EXPECT_EQ(model->message.get(), c.message) << c.what << ": " << name;
        }
        EXPECT_TRUE(model->undoSteps.get().empty()) << c.what;
        model->message.set(std::nullopt);
        model->moveCardToLayer(swirlID, into);
        EXPECT_EQ(model->stack.get().ref(swirlID) == into, c.finish > 0)
            << c.what << ": a move keeps the count";
        EXPECT_EQ(model->stack.get().cardCount(), count) << c.what;
    }
}

TEST_F(CardActionsTest, MoveToAListKeepsTheIdLeavesTheGroupAndMindsTheSolo) {
    startWithPair();
    model->moveCardToLayer(halftoneID, LayerRef::base());
    EXPECT_TRUE(model->undoSteps.get().empty());

    model->toggleSolo(halftoneID);
    model->moveCardToLayer(halftoneID, LayerRef::all());  // the shown list is base: the solo ends
    EXPECT_EQ(ids(LayerRef::all()), (std::vector<Uuid>{grainID, halftoneID}));
    EXPECT_EQ(ids(LayerRef::base()), (std::vector<Uuid>{glowID, ditherID}));
    EXPECT_EQ(card(halftoneID).group, std::nullopt);
    EXPECT_EQ(card(glowID).group, std::nullopt);  // left alone: the group dissolves
    EXPECT_TRUE(model->stack.get().groups.empty());
    EXPECT_EQ(model->soloLayer.get(), std::nullopt);
    EXPECT_EQ(labels(), std::vector<std::string>{"Move Halftone to Mix"});
    EXPECT_EQ(model->notice.get(), "Moved Halftone to Mix");

    // Into the list on show the solo stays.
    model->toggleSolo(swirlID);
    model->moveCardToLayer(swirlID, LayerRef::base());
    EXPECT_EQ(ids(LayerRef::base()).back(), swirlID);
    EXPECT_EQ(model->soloLayer.get(), swirlID);
    EXPECT_EQ(model->notice.get(), "Moved Swirl to " + model->layerName(LayerRef::base()));

    model->undo();
    model->undo();
    EXPECT_EQ(card(halftoneID).group, pair.id);
    EXPECT_EQ(ids(LayerRef::all()), std::vector<Uuid>{grainID});
}

TEST_F(CardActionsTest, CopyAndPaste) {
    startWithPair();
    model->pasteCard();
    EXPECT_TRUE(model->undoSteps.get().empty());

    const EffectLayer original = card(halftoneID);
    model->copyEffect(halftoneID);
    EXPECT_EQ(model->copiedEffect.get(), original);
    EXPECT_EQ(model->message.get(), "Copied Halftone. Paste it on any layer.");
    EXPECT_TRUE(model->undoSteps.get().empty());
    EXPECT_FALSE(model->savingInto.get());

    // The copy is what the card was when copied, even after it changed and went.
    model->setMix(halftoneID, 0.2);
    model->removeCard(halftoneID);
    const std::size_t before = model->undoSteps.get().size();

    // The focus in the shown list: right after it.
    model->expandedLayers.set({glowID});
    model->expandedLayer.set(glowID);
    model->pasteCard();
    ASSERT_EQ(model->stack.get().layers.size(), 3u);
    EffectLayer pasted = at(LayerRef::base(), 1);
    EXPECT_NE(pasted.id, halftoneID);
    EffectLayer expected = original;
    expected.id = pasted.id;
    expected.group.reset();
    EXPECT_EQ(pasted, expected);
    EXPECT_EQ(model->expandedLayer.get(), pasted.id);
    EXPECT_TRUE(model->expandedLayers.get().count(pasted.id));
    EXPECT_EQ(model->arrivals.get().at(pasted.id), AppModel::Arrival::added);
    EXPECT_EQ(labels().back(), "Paste Halftone");

    // The focus in another list: at the end; the held card stays for more pastes, each a new id.
    model->expandedLayer.set(grainID);
    model->pasteCard();
    ASSERT_EQ(model->stack.get().layers.size(), 4u);
    const EffectLayer& again = at(LayerRef::base(), 3);
    EXPECT_EQ(again.kind, EffectKind::halftone);
    EXPECT_NE(again.id, pasted.id);
    EXPECT_EQ(model->copiedEffect.get(), original);
    EXPECT_EQ(model->undoSteps.get().size(), before + 2);
}

TEST_F(CardActionsTest, TheCommandCardIsInTheShownList) {
    startWithLook();
    EXPECT_EQ(model->commandCard(), std::nullopt);
    model->expandedLayer.set(glowID);
    EXPECT_EQ(model->expandedCard()->id, glowID);
    model->hoveredCard.set(grainID);  // a card of another list under the pointer
    EXPECT_EQ(model->commandCard()->id, glowID);
    model->hoveredCard.set(halftoneID);
    EXPECT_EQ(model->commandCard()->id, halftoneID);
    // The focus in another list is no command card.
    model->hoveredCard.set(std::nullopt);
    model->expandedLayer.set(grainID);
    EXPECT_EQ(model->expandedCard(), std::nullopt);
    EXPECT_EQ(model->commandCard(), std::nullopt);
}

}  // namespace
}  // namespace tessaron
