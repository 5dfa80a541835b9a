// Learned key and MIDI links: learning a trigger (and what it refuses), replacing clashing links,
// carrying links out from keys, notes and knobs, what Live mode keeps for itself, the words for links
// whose target is gone, and the list surviving a restart.
#include <gtest/gtest.h>

#include "editing/editing_fixture.h"
#include "platform/store/defaults.h"

namespace tessaron {
namespace {

using Trigger = ControlMapping::Trigger;
using Action = ControlMapping::Action;

class LinksTest : public EditingTest {
protected:
    void startLinking() {
        AppServices s = services();
        s.liveModeClaims = [this](const AppModel&, const MIDIMessage& m) { return claims && m.number == 74; };
        s.loadMappings = [this] { return ControlMapping::loadAll(store()); };
        startWithLook(std::move(s));
    }
    void learn(const Action& action, const Trigger& trigger) {
        model->learning.set(action);
        model->learnTrigger(trigger);
    }
    std::vector<Trigger> triggers() const {
        std::vector<Trigger> out;
        for (const ControlMapping& m : model->mappings.get()) out.push_back(m.trigger);
        return out;
    }

    bool claims = false;
};

TEST_F(LinksTest, LearningTakesTheRightTriggerAndSaysWhatItLinked) {
    startLinking();
    const std::string setting = "A setting follows a MIDI knob or fader. Move one, or press Esc.";

    // A setting follows only a knob: a note or a key is refused and learning stays for the next knob.
    model->learning.set(Action::cardSetting(halftoneID, 1));
    model->handleMIDIMessage(MIDIMessage::note(0, 36, 100));
    EXPECT_EQ(model->message.get(), setting);
    model->message.set(std::nullopt);
    EXPECT_TRUE(model->learnKey("q"));
    EXPECT_EQ(model->message.get(), setting);
    EXPECT_TRUE(model->learning.get());
    model->handleMIDIMessage(MIDIMessage::control(2, 21, 5));
    EXPECT_FALSE(model->learning.get());
    EXPECT_EQ(triggers(), std::vector<Trigger>{Trigger::control(2, 21)});
    const std::string halftone(title(card(halftoneID).kind));
    EXPECT_EQ(model->message.get(), "Knob 21 → " + halftone + " " + params(card(halftoneID).kind)[1].name);
    EXPECT_TRUE(model->undoSteps.get().empty());  // learning moves nothing

    // The application's own keys are refused (shifted too), and count as used.
    model->learning.set(Action::cardOn(glowID));
    for (const char* key : {"F", "f", "1"}) {
        EXPECT_TRUE(model->learnKey(key));
        EXPECT_EQ(model->message.get(), ControlMapping::lowerKey(key) == "f"
                                            ? "F is already Tessaron's. Try another key."
                                            : "1 is already Tessaron's. Try another key.");
    }
    EXPECT_TRUE(model->learning.get());
    EXPECT_TRUE(model->learnKey("A"));
    EXPECT_EQ(model->message.get(), "A → Glow on and off");
    learn(Action::cardOn(glowID), Trigger::ofKey("a"));  // A and a are one link
    EXPECT_EQ(triggers(), (std::vector<Trigger>{Trigger::control(2, 21), Trigger::ofKey("a")}));
    EXPECT_EQ(model->mappings.get().back().trigger.label(), "A");

    // A trigger in use moves to the new action; an action's old link gives way to its new trigger; the
    // same note on another channel is another trigger.
    learn(Action::layerOn(mediaID), Trigger::note(0, 36));
    learn(Action::layerMix(mediaID), Trigger::control(2, 21));
    learn(Action::layerOn(mediaID), Trigger::note(1, 36));
    learn(Action::cardOn(swirlID), Trigger::note(0, 36));
    learn(Action::cardOn(grainID), Trigger::control(0, 74));
    EXPECT_EQ(model->message.get(), "Knob 74 → " + std::string(title(card(grainID).kind)) + " on and off");
    std::vector<ControlMapping> expected = model->mappings.get();
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[0].action, Action::cardOn(glowID));
    EXPECT_EQ(expected[1],
              (ControlMapping{expected[1].id, Trigger::control(2, 21), Action::layerMix(mediaID)}));
    EXPECT_EQ(expected[2], (ControlMapping{expected[2].id, Trigger::note(1, 36), Action::layerOn(mediaID)}));
    EXPECT_EQ(expected[3], (ControlMapping{expected[3].id, Trigger::note(0, 36), Action::cardOn(swirlID)}));

    // Forgetting removes an action's links and keeps the rest in order; the list survives a restart.
    model->forgetMappings(Action::layerMix(mediaID));
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(model->mappings.get(), expected);
    restart();
    startLinking();
    EXPECT_EQ(model->mappings.get(), expected);
}

TEST_F(LinksTest, KeysNotesAndKnobsCarryLinksOut) {
    startLinking();
    EXPECT_FALSE(model->learnKey("q"));  // no link: the key goes on to its other uses
    // Stored lists may hold two links on one key (and even one of the application's keys).
    model->mappings.set({
        {Uuid::random(), Trigger::ofKey("q"), Action::cardOn(halftoneID)},
        {Uuid::random(), Trigger::note(0, 36), Action::cardOn(halftoneID)},
        {Uuid::random(), Trigger::control(0, 21), Action::cardOn(glowID)},
        {Uuid::random(), Trigger::ofKey("q"), Action::layerOn(mediaID)},
        {Uuid::random(), Trigger::note(0, 40), Action::cardSetting(halftoneID, 0)},
        {Uuid::random(), Trigger::note(0, 40), Action::layerMix(mediaID)},
        {Uuid::random(), Trigger::control(0, 22), Action::cardSetting(halftoneID, 0)},
        {Uuid::random(), Trigger::control(0, 23), Action::layerMix(mediaID)},
        {Uuid::random(), Trigger::control(0, 74), Action::cardOn(swirlID)},
        {Uuid::random(), Trigger::ofKey("f"), Action::cardOn(grainID)},
    });
    const std::string halftone(title(card(halftoneID).kind));

    // Both links of Q, in stored order.
    EXPECT_TRUE(model->learnKey("Q"));
    EXPECT_EQ(labels(), (std::vector<std::string>{"Turn Off (" + halftone + ")", "Turn Layer Off"}));
    EXPECT_FALSE(model->learnKey("f"));
    EXPECT_TRUE(card(grainID).enabled);

    // A note flips on every press; a knob switches on from 64.
    now += 2;
    model->handleMIDIMessage(MIDIMessage::note(0, 36, 100));
    EXPECT_TRUE(card(halftoneID).enabled);
    now += 2;
    model->handleMIDIMessage(MIDIMessage::note(0, 36, 1));
    EXPECT_FALSE(card(halftoneID).enabled);
    model->handleMIDIMessage(MIDIMessage::note(1, 36, 100));  // another channel: no link
    EXPECT_FALSE(card(halftoneID).enabled);
    for (auto [value, on] : {std::pair{64, true}, {63, false}, {127, true}, {0, false}}) {
        model->handleMIDIMessage(MIDIMessage::control(0, 21, static_cast<std::uint8_t>(value)));
        EXPECT_EQ(card(glowID).enabled, on) << value;
    }

    // A note on a setting or a mix does nothing; knobs move them, a drag of a setting being one step.
    const Stack before = model->stack.get();
    model->handleMIDIMessage(MIDIMessage::note(0, 40, 100));
    EXPECT_EQ(model->stack.get(), before);
    now += 2;
    const std::size_t steps = model->undoSteps.get().size();
    for (int value : {10, 40, 127}) {
        model->handleMIDIMessage(MIDIMessage::control(0, 22, static_cast<std::uint8_t>(value)));
        now += 0.5;
    }
    EXPECT_EQ(card(halftoneID).values[0], 1.0);
    EXPECT_EQ(model->undoSteps.get().size(), steps + 1);
    EXPECT_EQ(labels().back(), "Change Setting (" + halftone + ")");
    model->handleMIDIMessage(MIDIMessage::control(0, 23, 0));
    EXPECT_EQ(mediaLayer().mix, 0.0);
    EXPECT_EQ(labels().back(), "Change Mix");

    // What Live mode claims fires nothing, and only while Live mode is on.
    claims = true;
    model->liveMode.set(true);
    model->handleMIDIMessage(MIDIMessage::control(0, 74, 0));
    EXPECT_TRUE(card(swirlID).enabled);
    model->handleMIDIMessage(MIDIMessage::control(0, 23, 127));
    EXPECT_EQ(mediaLayer().mix, 1.0);
    model->liveMode.set(false);
    model->handleMIDIMessage(MIDIMessage::control(0, 74, 0));
    EXPECT_FALSE(card(swirlID).enabled);
}

TEST_F(LinksTest, LinksOfTargetsThatAreGoneDoNothingAndSaySo) {
    startLinking();
    EXPECT_EQ(model->linkLayerName(mediaID), "Layer 2");
    EXPECT_EQ(model->mappingLabel(Action::layerMix(mediaID)), "Layer 2's Mix");
    EXPECT_EQ(model->mappingLabel(Action::cardSetting(halftoneID, 99)), "A setting");

    const Uuid gone = Uuid::random();
    struct Case {
        Action action;
        const char* label;
    };
    const Case cases[] = {
        {Action::cardOn(gone), "An effect on and off"},
        {Action::cardSetting(gone, 0), "A setting"},
        {Action::layerOn(gone), "A layer in and out"},
        {Action::layerMix(gone), "A layer's Mix"},
    };
    const Stack before = model->stack.get();
    for (const Case& c : cases) {
        EXPECT_EQ(model->mappingLabel(c.action), c.label);
        model->performLink(c.action, 1.0, false);
        model->performLink(c.action, 0.0, true);
    }
    EXPECT_EQ(model->stack.get(), before);
    EXPECT_TRUE(model->undoSteps.get().empty());
}

TEST_F(LinksTest, LearningStartsTheMidiInput) {
    int made = 0;
    AppServices s = services();
    s.makeMidiInput = [&](AppModel&) {
        ++made;
        return std::make_unique<MIDIInput>(nullptr);
    };
    start(s);
    model->learning.set(std::nullopt);
    EXPECT_EQ(made, 0);
    model->learning.set(Action::cardOn(Uuid::random()));
    model->learning.set(Action::layerOn(Uuid::random()));
    EXPECT_EQ(made, 1);
    ASSERT_TRUE(model->midi);
}

}  // namespace
}  // namespace tessaron
