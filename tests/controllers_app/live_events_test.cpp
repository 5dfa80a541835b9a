// Live mode's event path on the model: the part that answers a controller's key performs its job, the
// own controller's layout stands in for unknown and unlisted controllers, an open sheet drops presses
// but lets releases through, and the question of the learned links whether a job claims a message.
#include <gtest/gtest.h>

#include "controllers_app/live_fixture.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Jobs = ControllerProfile::PadJobs;

MIDIControlKey note(int n) { return MIDIControlKey::note(static_cast<std::uint8_t>(n)); }
MIDIControlKey cc(int n) { return MIDIControlKey::cc(static_cast<std::uint8_t>(n)); }

class LiveEventsTest : public LiveTest {
protected:
    AppModel& live() {
        AppModel& m = begin();
        look(3);
        m.liveMode.set(true);
        return m;
    }
    // Chooses a new pad set of `model` holding these jobs (none: the part does nothing).
    void padSet(const std::string& of, const Jobs& jobs) {
        model->newPadSet(of);
        for (const auto& [key, job] : jobs) {
            const int number = std::stoi(key.substr(1));
            model->putPadSetJob(PadSet::Chosen{job}, key[0] == 'n' ? note(number) : cc(number), of);
        }
    }
    void event(std::int32_t id, MIDIControlKey key, bool down, double value) {
        model->controllerEvent(id, key, down, value);
    }
};

TEST_F(LiveEventsTest, ThePartThatAnswersPerformsItsJob) {
    AppModel& m = live();
    plug({kLpd8, kUnknown});
    m.liveMode.set(false);
    event(kLpd8.id, note(36), true, 1);  // outside Live mode: nothing
    EXPECT_FALSE(m.frozen.get());

    m.liveMode.set(true);
    event(kLpd8.id, note(36), true, 1);  // the LPD8's first pad holds the freeze
    EXPECT_TRUE(m.frozen.get());
    event(kLpd8.id, note(36), false, 0);
    EXPECT_FALSE(m.frozen.get());

    // A controller the watch does not list, or of a model not known, plays the own controller's layout.
    event(99, note(45), true, 1);
    EXPECT_TRUE(m.frozen.get());
    event(kUnknown.id, note(46), true, 1);
    EXPECT_TRUE(m.blackout.get());
    event(kUnknown.id, cc(71), true, 0.25);
    EXPECT_EQ(m.liveIntensity.get(), 0.25);

    // No part, or a part without a job: nothing.
    m.releaseHolds();
    event(kLpd8.id, note(60), true, 1);
    padSet("LPD8 MK2", {{"n36", std::nullopt}});
    event(kLpd8.id, note(36), true, 1);
    EXPECT_FALSE(m.frozen.get());
}

TEST_F(LiveEventsTest, AnOpenSheetDropsPressesButLetsReleasesThrough) {
    for (const bool templates : {false, true}) {
        SCOPED_TRACE(templates ? "templates" : "settings");
        AppModel& m = live();
        plug({kLpd8, kLaunchpad});
        padSet("Launchpad Mini MK3", {{"c92", Job(Job::Kind::freeze)}});
        const auto sheet = [&](bool open) { (templates ? m.templatesOpen : m.settingsOpen).set(open); };

        // A pad held while the sheet opens lets go on its release.
        event(kLpd8.id, note(36), true, 1);
        sheet(true);
        event(kLpd8.id, note(36), false, 0);
        EXPECT_FALSE(m.frozen.get());
        event(kLpd8.id, note(36), true, 1);
        EXPECT_FALSE(m.frozen.get());

        // A button sending control changes: 127 presses, 0 releases.
        event(kLaunchpad.id, cc(92), true, 1);
        EXPECT_FALSE(m.frozen.get());
        sheet(false);
        event(kLaunchpad.id, cc(92), true, 1);
        EXPECT_TRUE(m.frozen.get());
        sheet(true);
        event(kLaunchpad.id, cc(92), true, 0);
        EXPECT_FALSE(m.frozen.get());

        // Knobs move nothing while it is open.
        event(kLpd8.id, cc(70), true, 0.5);
        EXPECT_EQ(m.liveIntensity.get(), 1.0);
        sheet(false);
        event(kLpd8.id, cc(70), true, 0.5);
        EXPECT_EQ(m.liveIntensity.get(), 0.5);
        model.reset();
    }
}

TEST_F(LiveEventsTest, NextPadSetStepsOncePerPressAndNotWithASheetOpen) {
    AppModel& m = live();
    plug({kLaunchpad});
    const std::string of = "Launchpad Mini MK3";
    padSet(of, {{"c91", Job(Job::Kind::nextPadSet)}});
    const PadSet first = *m.chosenPadSet(of);
    const PadSet second = m.duplicatePadSet(first.id, of);
    m.choosePadSet(first.id, of);

    m.settingsOpen.set(true);
    event(kLaunchpad.id, cc(91), true, 1);
    EXPECT_EQ(m.chosenPadSet(of), first);
    m.settingsOpen.set(false);
    event(kLaunchpad.id, cc(91), true, 1);
    EXPECT_EQ(m.chosenPadSet(of)->id, second.id);
    event(kLaunchpad.id, cc(91), true, 0);  // the release
    EXPECT_EQ(m.chosenPadSet(of)->id, second.id);
    event(kLaunchpad.id, cc(91), true, 1);
    EXPECT_FALSE(m.chosenPadSet(of));  // past the last: the default pad set
}

TEST_F(LiveEventsTest, AFaderAtZeroIsAMoveNotARelease) {
    AppModel& m = live();
    plug({kApc});
    m.liveMaster.set(0.7);
    event(kApc.id, cc(56), true, 0);  // the master fader down
    EXPECT_EQ(m.liveMaster.get(), 0.0);
    event(kApc.id, cc(48), true, 0);  // card 1's fader down: its mix, an undoable change
    EXPECT_EQ(m.stack.get().layers[0].mix, 0.0);
    EXPECT_EQ(labels(), std::vector<std::string>{"Change Grain"});
}

TEST_F(LiveEventsTest, ClaimsHoldForAnyListedControllersJobOnAnyChannel) {
    AppModel& m = live();
    EXPECT_FALSE(m.liveModeClaims(MIDIMessage::note(0, 36, 100)));  // nothing listed

    plug({kUnknown});  // plays the own controller's layout
    struct Case {
        MIDIMessage message;
        bool claimed;
    };
    const std::vector<Case> own = {
        {MIDIMessage::note(0, 36, 100), true},   {MIDIMessage::note(9, 51, 1), true},
        {MIDIMessage::note(0, 60, 100), false},  {MIDIMessage::control(3, 70, 0), true},
        {MIDIMessage::control(0, 73, 64), true}, {MIDIMessage::control(0, 74, 64), false},
    };
    for (const Case& c : own) EXPECT_EQ(m.liveModeClaims(c.message), c.claimed) << int(c.message.number);

    // The first controller's part has no job (or there is none): a later controller's job still claims.
    plug({kApc, kUnknown});
    EXPECT_FALSE(m.liveModeClaims(MIDIMessage::note(0, 100, 100)));  // the APC's button has no job
    padSet("APC mini MK2", {{"n44", std::nullopt}});
    EXPECT_TRUE(m.liveModeClaims(MIDIMessage::note(0, 44, 100)));  // the own controller's tap
    padSet("Tessaron", {{"n44", std::nullopt}});
    EXPECT_FALSE(m.liveModeClaims(MIDIMessage::note(0, 44, 100)));
    plug({kLpd8, kUnknown});
    EXPECT_TRUE(m.liveModeClaims(MIDIMessage::note(0, 45, 100)));  // no LPD8 part: the own freeze

    // The learned link on a claimed note stays quiet in Live mode, and plays outside it.
    const Uuid card = m.stack.get().layers[0].id;
    m.mappings.set({ControlMapping{Uuid::random(), ControlMapping::Trigger::note(0, 36),
                                   ControlMapping::Action::cardOn(card)}});
    m.handleMIDIMessage(MIDIMessage::note(0, 36, 100));
    EXPECT_TRUE(m.stack.get().layers[0].enabled);
    m.liveMode.set(false);
    m.handleMIDIMessage(MIDIMessage::note(0, 36, 100));
    EXPECT_FALSE(m.stack.get().layers[0].enabled);
}

}  // namespace
}  // namespace tessaron
