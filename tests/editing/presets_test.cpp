// Effect presets on cards: the presets a kind offers, keeping a card as one of the user's presets,
// adding and applying presets (their steps, what the card keeps, groups never carried along), deleting,
// and shuffling a card's settings.
#include <gtest/gtest.h>

#include <set>

#include "editing/editing_fixture.h"
#include "platform/store/defaults.h"

namespace tessaron {
namespace {

class PresetsTest : public EditingTest {
protected:
    // The look with halftone and glow in the group "Pair".
    void startWithPair() {
        startWithLook();
        pair = CardGroup{Uuid::random(), "Pair"};
        model->stack.modify([&](Stack& s) {
            s.layers[0].group = pair.id;
            s.layers[1].group = pair.id;
            s.groups = {pair};
        });
    }
    CardGroup pair;
};

TEST_F(PresetsTest, KeepingACardStoresItOnUnderItsNameAfterTheBuiltInOnes) {
    startWithPair();
    const EffectKind kind = card(halftoneID).kind;
    const std::string title(tessaron::title(kind));
    model->setCardEnabled(halftoneID, false);
    model->setMix(halftoneID, 0.3);
    const std::size_t steps = model->undoSteps.get().size();

    struct Case {
        const char* typed;
        std::string stored;
    };
    const Case cases[] = {{"", "My " + title}, {" \t\n ", "My " + title}, {"  Red Dots \n", "Red Dots"}};
    for (const Case& c : cases) {
        model->savePreset(halftoneID);
        alert.answer(0, c.typed);
        const EffectPreset& kept = model->myPresets.get().back();
        EXPECT_EQ(kept.name, c.stored) << c.typed;
        EXPECT_EQ(model->message.get(), "Saved " + c.stored + ". It's under " + title + " in + Add effect.");
    }
    const EffectPreset& kept = model->myPresets.get().back();
    EXPECT_TRUE(kept.mine);
    EXPECT_EQ(kept.kind, kind);
    EXPECT_TRUE(Uuid::parse(kept.id) && kept.id == Uuid::parse(kept.id)->text());  // upper-case UUID text
    EXPECT_TRUE(kept.card.enabled);  // stored on although the card was off
    EXPECT_EQ(kept.card.mix, 0.3);
    EXPECT_FALSE(kept.card.group);  // its group stays with the look
    EXPECT_EQ(model->undoSteps.get().size(), steps);

    // Listed after the built-in presets of its kind, only there, and stored.
    const std::vector<EffectPreset> offered = model->presets(kind);
    const std::size_t builtIns = EffectPreset::builtIn(kind).size();
    ASSERT_EQ(offered.size(), builtIns + 3);
    EXPECT_FALSE(offered[builtIns - 1].mine);
    EXPECT_EQ(offered.back(), kept);
    EXPECT_EQ(model->presets(EffectKind::grain).size(), EffectPreset::builtIn(EffectKind::grain).size());
    EXPECT_EQ(EffectPreset::loadMine(store()), model->myPresets.get());
}

TEST_F(PresetsTest, SavingAsksForTheNameAndKeepsTheCardAsItIsWhenAnswered) {
    startWithLook();
    const std::string title(tessaron::title(card(halftoneID).kind));
    model->savePreset(Uuid::random());  // no such card: nothing asked
    EXPECT_TRUE(alert.shown.empty());

    model->savePreset(halftoneID);
    ASSERT_EQ(alert.shown.size(), 1u);
    const ModalAlert::Request& asked = alert.shown[0];
    EXPECT_EQ(asked.message, "Save as Preset");
    EXPECT_EQ(asked.informative,
              "This " + title + "'s settings and how the music moves it, to start from again.");
    ASSERT_TRUE(asked.field);
    EXPECT_EQ(asked.field->text, "My " + title);
    EXPECT_TRUE(asked.field->focus);
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Save", "Cancel"}));

    // Cancel and Escape keep nothing; the card is read when the answer comes, and a card gone by then
    // keeps nothing either.
    alert.answer(1, "Kept?");
    model->savePreset(halftoneID);
    alert.answer(std::nullopt, "Kept?");
    EXPECT_TRUE(model->myPresets.get().empty());
    model->savePreset(halftoneID);
    model->setMix(halftoneID, 0.25);
    alert.answer(0);
    ASSERT_EQ(model->myPresets.get().size(), 1u);
    EXPECT_EQ(model->myPresets.get()[0].name, "My " + title);
    EXPECT_EQ(model->myPresets.get()[0].card.mix, 0.25);
    model->savePreset(halftoneID);
    model->removeCard(halftoneID);
    alert.answer(0, "Ghost");
    EXPECT_EQ(model->myPresets.get().size(), 1u);
}

TEST_F(PresetsTest, DeletingRemovesOnlyTheUsersOwn) {
    startWithLook();
    model->keepPreset(halftoneID, "One");
    model->keepPreset(halftoneID, "Two");
    const std::vector<EffectPreset> mine = model->myPresets.get();

    EffectPreset impostor = EffectPreset::builtIn(card(halftoneID).kind).front();
    impostor.id = mine[0].id;  // a built-in preset is never deleted, whatever its id
    model->deletePreset(impostor);
    EXPECT_EQ(model->myPresets.get(), mine);

    model->deletePreset(mine[0]);
    EXPECT_EQ(model->myPresets.get(), std::vector<EffectPreset>{mine[1]});
    EXPECT_EQ(EffectPreset::loadMine(store()), model->myPresets.get());
    EXPECT_TRUE(model->undoSteps.get().empty());
}

TEST_F(PresetsTest, ApplyingKeepsTheCardsSwitchAndPointAndFoldsWithItsEdits) {
    startWithPair();
    const EffectKind kind = card(halftoneID).kind;
    const std::vector<EffectPreset> offered = EffectPreset::builtIn(kind);
    ASSERT_GE(offered.size(), 2u);
    model->keepPreset(glowID, "Soft");  // from a grouped card
    model->setPoint(halftoneID, 0.2, 0.7);
    now += 5;
    const std::size_t steps = model->undoSteps.get().size();

    // A preset of another kind changes nothing.
    model->applyPreset(EffectPreset::builtIn(EffectKind::grain).front(), halftoneID);
    model->applyPreset(offered[0], Uuid::random());
    EXPECT_EQ(model->undoSteps.get().size(), steps);

    model->setCardEnabled(halftoneID, false);
    now += 5;
    model->applyPreset(offered[0], halftoneID);
    now += 0.5;
    model->applyPreset(offered[1], halftoneID);
    EXPECT_EQ(model->undoSteps.get().size(), steps + 2);  // the switch, then both presets in one step
    EXPECT_EQ(labels().back(), offered[0].name + " (" + std::string(title(kind)) + ")");
    const EffectLayer& applied = card(halftoneID);
    EXPECT_EQ(applied.values, offered[1].card.values);
    EXPECT_EQ(applied.blend, offered[1].card.blend);
    EXPECT_FALSE(applied.enabled);
    EXPECT_EQ(applied.pointX, 0.2);
    EXPECT_EQ(applied.pointY, 0.7);
    EXPECT_FALSE(applied.group);  // the preset's group: none

    // A preset kept from a grouped card, laid over a card of the mix, brings no group along.
    EffectLayer glowInMix(card(glowID).kind);
    model->stack.modify([&](Stack& s) { s.finish.push_back(glowInMix); });
    model->applyPreset(model->myPresets.get().back(), glowInMix.id);
    EXPECT_FALSE(card(glowInMix.id).group);
    EXPECT_EQ(card(glowInMix.id).values, model->myPresets.get().back().card.values);
}

TEST_F(PresetsTest, AddingPutsANewCardLastInTheShownListOpen) {
    startWithPair();
    model->keepPreset(glowID, "Soft");  // from a grouped card
    const EffectPreset soft = model->myPresets.get().back();
    model->shownLayer.set(LayerRef::upper(mediaID));
    model->addPreset(soft);
    const EffectPreset grain = EffectPreset::builtIn(EffectKind::grain).front();
    model->addPreset(grain);

    const std::vector<EffectLayer>& cards = model->stack.get().cards(LayerRef::upper(mediaID));
    ASSERT_EQ(cards.size(), 3u);
    const EffectLayer& added = cards[1];
    EXPECT_EQ(added.kind, soft.kind);
    EXPECT_NE(added.id, card(glowID).id);
    EXPECT_TRUE(added.enabled);
    EXPECT_FALSE(added.group);
    EXPECT_EQ(added.values, soft.card.values);
    EXPECT_EQ(cards[2].kind, EffectKind::grain);
    EXPECT_EQ(model->expandedLayer.get(), cards[2].id);
    EXPECT_TRUE(model->expandedLayers.get().contains(added.id));
    EXPECT_TRUE(model->arrivals.get().contains(added.id));
    // Each add is a step of its own.
    const std::vector<std::string> all = labels();
    EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
              (std::vector<std::string>{"Add Soft", "Add " + grain.name}));
}

TEST_F(PresetsTest, ShuffleDrawsEveryParameterAfreshWithinItsScale) {
    // Choices land on their steps, with both ends reachable; other scales stay within 0.1…0.9.
    struct Case {
        ParamScale scale;
        std::set<double> allowed;  // empty: any number in 0.1…0.9
    };
    const Case cases[] = {
        {ParamScale::options({"Square", "Circle", "Bar"}), {0.0, 0.5, 1.0}},
        {ParamScale::options({"Only"}), {0.0}},
        {ParamScale::percent(), {}},
        {ParamScale::count(1, 8), {}},
        {ParamScale::bipolar(), {}},
    };
    for (const Case& c : cases) {
        std::set<double> seen;
        for (int i = 0; i < 300; ++i) {
            const double v = AppModel::shuffledValue(c.scale);
            if (!c.allowed.empty()) {
                EXPECT_TRUE(c.allowed.contains(v)) << v;
                seen.insert(v);
            } else {
                EXPECT_GE(v, 0.1);
                EXPECT_LE(v, 0.9);
            }
        }
        if (!c.allowed.empty()) {
            EXPECT_EQ(seen, c.allowed);
        }
    }

    startWithLook();
    EffectLayer before = card(halftoneID);
    before.values.push_back(0.99);  // a value past the kind's parameters
    before.reacts.assign(before.reacts.size(), true);
    before.mix = 0.4;
    before.pointX = 0.3;
    model->stack.modify([&](Stack& s) { s.layers[0] = before; });
    model->shuffleCard(halftoneID);
    const EffectLayer first = card(halftoneID);
    model->shuffleCard(halftoneID);
    const EffectLayer& second = card(halftoneID);
    EXPECT_NE(first.values, second.values);
    EXPECT_EQ(second.values.back(), 0.99);
    EffectLayer rest = second;
    rest.values = before.values;
    EXPECT_EQ(rest, before);  // reactions, mix, blend, point and colours untouched
    EXPECT_EQ(labels(), std::vector<std::string>{"Shuffle (" + std::string(title(before.kind)) + ")"});
    EXPECT_EQ(lastKey(), "layer " + halftoneID.text());
}

}  // namespace
}  // namespace tessaron
