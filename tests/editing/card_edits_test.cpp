// The card edit and its setters, the media-layer edits and the solo, on the model with its fake clock:
// what an edit records (or leaves alone), its labels and keys, how quick edits fold, and the few
// setters that do more than set a field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "editing/editing_fixture.h"

namespace tessaron {
namespace {

// Runs each edit on a fresh look with a glide under way, then checks every place where an edit
// could leave a mark: the stack, the undo steps, the save slot, the delayed save, the glide and
// the stack's observers. Two kinds of edit must pass without a trace: one that writes the value
// already there, and one whose id or index finds nothing.
TEST_F(EditingTest, AnEditThatChangesNothingLeavesNoTrace) {
    struct Case {
        const char* what;
        // The table is built before the loop first calls startWithLook(), so an edit takes the
        // model and the fixture as arguments and reads ids and cards only when it runs.
        std::function<void(AppModel&, EditingTest&)> edit;
    };
    const Case cases[] = {
        {"a card's mix to its own value", [](AppModel& m, EditingTest& t) { m.setMix(t.halftoneID, 1.0); }},
        {"a media layer's mix to its own value",
         [](AppModel& m, EditingTest& t) { m.changeMediaMix(t.mediaID, 1.0); }},
        {"a colour to the colour it has",
         [](AppModel& m, EditingTest& t) {
             // Red is the ink the look gives this card, so the colour is equal in value although
             // the vector is a new one.
             m.setInkColour(t.halftoneID, std::vector<double>{1, 0, 0});
         }},
        {"a paper colour of none to none",
         [](AppModel& m, EditingTest& t) { m.setPaperColour(t.halftoneID, std::nullopt, "Change Paper"); }},
        {"an unknown card", [](AppModel& m, EditingTest&) { m.toggleCard(Uuid::random()); }},
        {"an unknown media layer", [](AppModel& m, EditingTest&) { m.toggleMediaLayer(Uuid::random()); }},
        {"a value at index -1", [](AppModel& m, EditingTest& t) { m.setCardValue(t.halftoneID, -1, 0.123); }},
        {"a value at the count of values",
         [](AppModel& m, EditingTest& t) {
             // The count is one past the last valid index. Together with the case at -1 it tests
             // both ends of the range. It is read from the card itself, so it holds however many
             // values the card's kind has.
             m.setCardValue(t.halftoneID, static_cast<std::int64_t>(t.card(t.halftoneID).values.size()),
                            0.123);
         }},
        {"a card's id as a media layer's",
         [](AppModel& m, EditingTest& t) {
             // The swirl card lies inside the media layer, but the lookup goes by the layer's own
             // id, so the mix of 0.1 must not reach the layer around the card.
             m.editMediaLayer(t.swirlID, "Change Mix", [](MediaLayer& l) { l.mix = 0.1; });
         }},
        {"a media layer's id as a card's", [](AppModel& m, EditingTest& t) { m.toggleCard(t.mediaID); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWithLook();
        const Stack before = model->stack.get();
        // A glide under way: an edit would end it; an edit of nothing must not.
        Stack gliding = before;
        gliding.layers[0].amount = 0.25;
        model->glide = SceneGlide{before, before, now, 2.0};
        model->glidingStack.set(gliding);
        int told = 0;
        // Observing starts after the look and the glide are set up, so the count holds only what
        // the edit itself causes.
        model->stack.observe([&] { ++told; });

        c.edit(*model, *this);

        EXPECT_EQ(model->stack.get(), before);
        EXPECT_TRUE(model->undoSteps.get().empty());
        EXPECT_FALSE(model->savingInto.get());
        EXPECT_FALSE(model->pendingSave);
        EXPECT_TRUE(model->glide);
        EXPECT_EQ(model->glidingStack.get(), gliding);
        EXPECT_EQ(told, 0);
        // The observer refers to this round's counter, so the next round needs a model that no
        // longer calls it.
        restart();
    }
}

// Fixes the order inside one edit: the undo step is recorded first, then the stack changes and
// tells its observers, and only then does the shelf slot receive the new look. The observer takes
// a snapshot at the moment it is told, because once setMix() has returned the order can no longer
// be seen.
TEST_F(EditingTest, ARecordedEditTellsTheStackOnceBetweenItsStepAndTheShelves) {
    startWithLook();
    const Stack before = model->stack.get();
    std::vector<std::pair<std::size_t, bool>> seen;  // (undo steps, the slot already holds the new stack)
    model->stack.observe([&] {
        // The slot may be empty, so it is tested before its stack is compared. An empty slot and
        // one that still holds the old look both count as false.
        const std::optional<SavedScene>& slot = model->book.get().shelves.at("base").scenes[0];
        seen.emplace_back(model->undoSteps.get().size(), slot && slot->stack == model->stack.get());
    });
    model->setMix(model->stack.get().layers[0].id, 0.4);
    ASSERT_EQ(seen.size(), 1u);
    // One step is already there when the observer runs, and the slot does not yet hold the new
    // look.
    EXPECT_EQ(seen[0], std::pair(std::size_t(1), false));
    EXPECT_EQ(model->undoSteps.get()[0].stack, before);  // the step holds the look before the edit
    EXPECT_EQ(model->book.get().shelves.at("base").scenes[0]->stack, model->stack.get());
    EXPECT_EQ(model->savingInto.get(), 0);
    // At this point the save is only scheduled. The wait below lets it run, and the look is then
    // read back from the store and not from the model.
    ASSERT_TRUE(model->pendingSave);
    EXPECT_DOUBLE_EQ(card(halftoneID).mix, 0.4);

    // The delayed save writes the edited look.
    wait(0.5);
    std::optional<Stack> saved = Stack::load(store()).value;
    ASSERT_TRUE(saved);
    EXPECT_DOUBLE_EQ(saved->layers[0].mix, 0.4);
}

// A flip has no "same value" case, so each call must change the stack and add a step. toggleCard()
// stands first and last in the list, so the card is flipped both ways.
TEST_F(EditingTest, FlipsAlwaysRecordAStep) {
    startWithLook();
    const std::function<void()> flips[] = {
        [&] { model->toggleCard(halftoneID); },        [&] { model->toggleMixReacts(halftoneID); },
        [&] { model->toggleBlendSteps(halftoneID); },  [&] { model->toggleSpreadReacts(halftoneID); },
        [&] { model->toggleSpeedReacts(halftoneID); }, [&] { model->toggleMediaLayer(mediaID); },
        [&] { model->toggleMediaMixReacts(mediaID); }, [&] { model->toggleCard(halftoneID); },
    };
    std::size_t steps = 0;
    for (const auto& flip : flips) {
        const Stack before = model->stack.get();
        flip();
        EXPECT_NE(model->stack.get(), before);
        EXPECT_EQ(model->undoSteps.get().size(), ++steps);
        // The first five flips are all on the halftone card and share its key. Without the wait
        // they would fold into one step and the count would stay at 1.
        wait(1.5);  // past the fold
    }
}

// Cards live in three places: the base list, the cards of a media layer and the finish list. An
// edit finds the card by id alone and must write it back where it was found.
TEST_F(EditingTest, CardsAreWrittenBackIntoTheListThatHoldsThem) {
    startWithLook();
    model->setAmount(swirlID, 0.9);
    EXPECT_DOUBLE_EQ(mediaLayer().cards.at(0).amount, 0.9);
    model->setAmount(grainID, 0.8);
    EXPECT_DOUBLE_EQ(model->stack.get().finish.at(0).amount, 0.8);
    // The unchanged sizes show that neither card was also added to the base list, nor a media
    // layer added.
    EXPECT_EQ(model->stack.get().layers.size(), 2u);
    EXPECT_EQ(model->stack.get().upper.size(), 1u);
    EXPECT_EQ(labels(), (std::vector<std::string>{"Change Swirl", "Change Grain"}));
    model->undo();
    model->undo();
    EXPECT_DOUBLE_EQ(mediaLayer().cards.at(0).amount, card(swirlID).amount);
    EXPECT_NE(card(swirlID).amount, 0.9);
}

// A card edit without a label of its own is called "Change" and the card's title. A given label
// gets the title in brackets, so "Turn On" on glow becomes "Turn On (Glow)". Edits of a media
// layer carry no title.
TEST_F(EditingTest, LabelsAndKeys) {
    struct Case {
        const char* label;
        std::function<void(AppModel&, EditingTest&)> edit;
        bool media;  // keyed by the media layer, else by the edited card
        // "Turn On" needs a card that is off, or nothing would change and no step would be
        // recorded. That case therefore uses glow instead of halftone.
        bool onGlow;
    };
    const Case cases[] = {
        {"Change Halftone", [](AppModel& m, EditingTest& t) { m.setSpread(t.halftoneID, 0.1); }, false,
         false},
        {"Turn On (Glow)", [](AppModel& m, EditingTest& t) { m.setCardEnabled(t.glowID, true, "Turn On"); },
         false, true},
        {"Move Point (Halftone)",
         [](AppModel& m, EditingTest& t) { m.setPoint(t.halftoneID, 0.2, 0.3, "Move Point"); }, false, false},
        {"Reset (Halftone)",
         [](AppModel& m, EditingTest& t) {
             EffectLayer fresh(EffectKind::halftone);
             // A new card comes with an id of its own. Taking over the old one keeps the card
             // reachable by halftoneID and the step's key tied to it.
             fresh.id = t.halftoneID;
             m.replaceCard(t.halftoneID, fresh, "Reset");
         },
         false, false},
        {"Turn Layer Off", [](AppModel& m, EditingTest& t) { m.toggleMediaLayer(t.mediaID); }, true, false},
        {"Turn Layer Off", [](AppModel& m, EditingTest& t) { m.setMediaEnabled(t.mediaID, false); }, true,
         false},
        {"Change Video Loop",
         [](AppModel& m, EditingTest& t) {
             ClipSettings clip;
             clip.end = 0.5;
             m.setMediaClip(t.mediaID, clip);
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        startWithLook();
        c.edit(*model, *this);
        EXPECT_EQ(labels(), std::vector<std::string>{c.label});
        const Uuid& id = c.media ? mediaID : c.onGlow ? glowID : halftoneID;
        const std::string key = lastKey();
        EXPECT_EQ(key, (c.media ? "media layer " : "layer ") + id.text());
        // A UUID as text has 36 characters, 32 hex digits and 4 hyphens, so this cuts off the
        // prefix whichever of the two it is.
        const std::string idText = key.substr(key.size() - 36);
        EXPECT_EQ(Uuid::parse(idText), id);
        // The hex letters in a key are upper case. Keys are compared as text here, so the case of
        // the letters matters.
        EXPECT_TRUE(std::none_of(idText.begin(), idText.end(), [](char ch) { return std::islower(ch); }));
        restart();
    }
    // A layer that is off turns on.
    startWithLook();
    model->setMediaEnabled(mediaID, false);
    // Within the fold time both edits would share the media layer's key, and the step would keep
    // its first label, "Turn Layer Off".
    wait(1.5);
    model->toggleMediaLayer(mediaID);
    EXPECT_EQ(labels().back(), "Turn Layer On");
    EXPECT_TRUE(mediaLayer().enabled);
}

// Edits fold by key and time, not by field: mix and blend of one card become one step, while a
// media layer and a card inside it stay apart. The folded step keeps the label of the first edit
// and the look from before it.
TEST_F(EditingTest, QuickEditsOfOneThingFoldIntoOneStep) {
    struct Case {
        const char* what;
        std::function<void(AppModel&, EditingTest&)> first, second;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"a card's mix, then its blend",
         [](AppModel& m, EditingTest& t) { m.setMix(t.halftoneID, 0.5, "Change Mix"); },
         [](AppModel& m, EditingTest& t) { m.setBlend(t.halftoneID, 1); },
         {"Change Mix (Halftone)"}},
        {"two cards",
         [](AppModel& m, EditingTest& t) { m.setMix(t.halftoneID, 0.5); },
         [](AppModel& m, EditingTest& t) { m.setMix(t.grainID, 0.5); },
         {"Change Halftone", "Change Grain"}},
        {"a media layer's mix, then its blend",
         [](AppModel& m, EditingTest& t) { m.changeMediaMix(t.mediaID, 0.5); },
         [](AppModel& m, EditingTest& t) { m.setMediaBlend(t.mediaID, 0); },
         {"Change Mix"}},
        {"a media layer, then one of its cards",
         [](AppModel& m, EditingTest& t) { m.changeMediaMix(t.mediaID, 0.5); },
         [](AppModel& m, EditingTest& t) { m.setMix(t.swirlID, 0.5); },
         {"Change Mix", "Change Swirl"}},
        {"the ink, then the paper of one card",
         [](AppModel& m, EditingTest& t) {
             m.setInkColour(t.halftoneID, std::vector<double>{0, 1, 0}, "Change Ink");
         },
         [](AppModel& m, EditingTest& t) {
             m.setPaperColour(t.halftoneID, std::vector<double>{1, 1, 1}, "Change Paper");
         },
         {"Change Ink (Halftone)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startWithLook();
        const Stack before = model->stack.get();
        c.first(*model, *this);
        // Short enough to fold, yet longer than the 0.5 after which the delayed save has been
        // written, so a save in between must not end the run.
        wait(0.6);
        c.second(*model, *this);
        EXPECT_EQ(labels(), c.labels);
        // One undo per step brings the whole run back.
        for (std::size_t i = 0; i < c.labels.size(); ++i) model->undo();
        EXPECT_EQ(model->stack.get(), before);
        restart();
    }
}

// None is a value like any other: clearing the red ink is a change and is recorded. The two edits
// are on different cards, so they stay two steps without a wait and take two undos.
TEST_F(EditingTest, AColourBackToNoneIsAnOrdinaryStep) {
    startWithLook();
    model->setInkColour(halftoneID, std::nullopt, "Change Ink");
    EXPECT_FALSE(card(halftoneID).inkColour);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Ink (Halftone)"});
    model->setInk2Colour(glowID, std::vector<double>{0, 0, 1});
    EXPECT_EQ(card(glowID).ink2Colour, (std::vector<double>{0, 0, 1}));
    model->undo();
    model->undo();
    EXPECT_EQ(card(halftoneID).inkColour, (std::vector<double>{1, 0, 0}));
}

TEST_F(EditingTest, BlendsPacesAndFitsAreStoredAsTheirFields) {
    startWithLook();
    for (std::int64_t outside : {9, 12, -1}) {
        // The round before left the card at normal, so another blend is chosen first. Otherwise
        // the check could pass without the outside index doing anything.
        model->setBlend(halftoneID, 2);
        model->setBlend(halftoneID, outside);
        EXPECT_EQ(card(halftoneID).blend, BlendMode::normal) << outside;
    }
    // 8 is the last index that still picks a blend of its own; from 9 on a card gets normal.
    model->setBlend(halftoneID, 8);
    EXPECT_EQ(card(halftoneID).blend, BlendMode::softLight);
    model->setMediaBlend(mediaID, 0);
    // The same outside index leaves a media layer at screen, where a card would be at normal.
    model->setMediaBlend(mediaID, 9);
    EXPECT_EQ(mediaLayer().blend, BlendMode::screen);
    model->setMediaBlend(mediaID, 3);
    EXPECT_EQ(mediaLayer().blend, BlendMode::overlay);
    model->setMediaPace(mediaID, VideoPace::beat);
    EXPECT_EQ(mediaLayer().pace, "beat");
    // The enumerator ends in an underscore because double is a C++ keyword; the stored text has
    // none.
    model->setMediaPace(mediaID, VideoPace::double_);
    EXPECT_EQ(mediaLayer().pace, "double");
    model->setMediaFit(mediaID, 1);
    EXPECT_EQ(mediaLayer().source.fit, 1.0);
}

// A start above 0.5 means a wait of (start - 0.5) * 1.8, at most 0.9, and grownBy may not be less
// than that wait. The field being set wins and the other gives way: a later start raises grownBy,
// a smaller grownBy pulls start back. Start itself is not capped, so 1.5 stays 1.5.
TEST_F(EditingTest, StartAndGrownByKeepTheirBound) {
    struct Case {
        double start, grownBy;  // before
        bool setsStart;         // else sets grownBy
        double value;
        double startAfter, grownByAfter;
    };
    // In the last case start 0.9 means a wait of 0.72, more than the new grownBy of 0.2. Start is
    // therefore worked back from 0.2 / 1.8 + 0.5, about 0.611, where the wait is exactly 0.2.
    const Case cases[] = {
        {0.5, 0.1, true, 0.4, 0.4, 0.1},     // no wait: grownBy kept
        {0.5, 0.1, true, 0.8, 0.8, 0.54},    // a wait of 0.54 raises it
        {0.5, 0.1, true, 1.5, 1.5, 0.9},     // the wait is at most 0.9
        {0.5, 0.7, true, 0.75, 0.75, 0.7},   // above the wait of 0.45: kept
        {1.0, 1.0, false, 0.95, 1.0, 0.95},  // above the wait of 0.9: start kept
        {0.9, 1.0, false, 0.2, 0.2 / 1.8 + 0.5, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.setsStart ? "start " : "grownBy ") << c.value);
        startWithLook();
        // Writing to the stack directly records no step, so the single step expected below is the
        // setter's own. The halftone card is the first of the base list.
        model->stack.modify([&](Stack& s) {
            s.layers[0].start = c.start;
            s.layers[0].grownBy = c.grownBy;
        });
        if (c.setsStart) {
            model->setStart(halftoneID, c.value);
        } else {
            model->setGrownBy(halftoneID, c.value);
        }
        EXPECT_DOUBLE_EQ(card(halftoneID).start, c.startAfter);
        EXPECT_DOUBLE_EQ(card(halftoneID).grownBy, c.grownByAfter);
        ASSERT_EQ(model->undoSteps.get().size(), 1u);
        model->undo();
        EXPECT_EQ(card(halftoneID).start, c.start);  // both fields come back with the one step
        EXPECT_EQ(card(halftoneID).grownBy, c.grownBy);
        restart();
    }
}

// The solo is a matter of viewing, not of the look, so it adds no undo step and schedules no save.
// Toggling another card moves it there, and toggling the same card again ends it.
TEST_F(EditingTest, SoloMovesAndEndsWithoutAStep) {
    startWithLook();
    int told = 0;
    model->soloLayer.observe([&] { ++told; });
    model->toggleSolo(halftoneID);
    EXPECT_EQ(model->soloLayer.get(), halftoneID);
    model->toggleSolo(grainID);
    EXPECT_EQ(model->soloLayer.get(), grainID);
    model->toggleSolo(grainID);
    EXPECT_EQ(model->soloLayer.get(), std::nullopt);
    // Three toggles tell the observers three times: a move from one card to another is a single
    // change, with no empty solo in between.
    EXPECT_EQ(told, 3);
    EXPECT_TRUE(model->undoSteps.get().empty());
    EXPECT_FALSE(model->pendingSave);
}

}  // namespace
}  // namespace tessaron
