// Pad-set operations on the model: stepping through a model's sets with its notice, unique names,
// renaming, making, copying, removing and choosing sets, changing what a part does, and resetting a
// controller; with the book and the keyboard as stored.
#include <gtest/gtest.h>

#include "app/app_model_fixture.h"
#include "platform/core/json.h"
#include "testkit/recording_haptics.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Jobs = ControllerProfile::PadJobs;

const MIDIControlKey padSetsN36 = MIDIControlKey::note(36);
const MIDIControlKey n37 = MIDIControlKey::note(37);

class PadSetsTest : public AppModelTest {
protected:
    AppModel& begin() {
        AppServices s = services();
        s.haptics = &haptics;
        return start(std::move(s));
    }
    std::vector<std::string> names(const std::string& of) const {
        std::vector<std::string> out;
        for (const PadSet& set : model->padSets(of)) out.push_back(set.name);
        return out;
    }
    // The book as the next start reads it.
    PadSetBook storedBook() { return PadSetBook::load(store()); }
    // Marks a light as sent to two controllers.
    void light() {
        for (std::int32_t id : {-1, 4})
            model->liveLit[id] = {{padSetsN36, ControllerLights::Look::on},
                                  {n37, ControllerLights::Look::dim}};
    }

    testkit::RecordingHaptics haptics;
};

TEST_F(PadSetsTest, NextPadSetCyclesWithItsNotice) {
    AppModel& m = begin();
    m.nextPadSet("Tessaron");
    EXPECT_EQ(m.message.get(), "This controller has only the default pad set");
    EXPECT_FALSE(m.padSetShown.get());
    EXPECT_TRUE(haptics.performed.empty());

    const PadSet set = m.newPadSet("Tessaron");
    m.choosePadSet(std::nullopt, "Tessaron");
    m.nextPadSet("Tessaron");
    EXPECT_EQ(m.chosenPadSet("Tessaron"), set);
    ASSERT_TRUE(m.padSetShown.get());
    EXPECT_EQ(m.padSetShown.get()->name, "My pad set");
    EXPECT_EQ(m.padSetShown.get()->index, 1);
    EXPECT_EQ(m.padSetShown.get()->count, 2);

    wait(1.0);
    m.nextPadSet("Tessaron");
    EXPECT_FALSE(m.chosenPadSet("Tessaron"));
    EXPECT_EQ(m.padSetShown.get()->name, "Default");
    EXPECT_EQ(m.padSetShown.get()->index, 0);
    EXPECT_EQ(haptics.performed, std::vector<Haptics::Pattern>(2, Haptics::Pattern::alignment));
    wait(0.7);  // the first notice's time is up; the second stays
    EXPECT_TRUE(m.padSetShown.get());
    wait(0.95);
    EXPECT_FALSE(m.padSetShown.get());
}

TEST_F(PadSetsTest, NamesAreUniquePerModel) {
    AppModel& m = begin();
    m.newPadSet("Tessaron");
    m.newPadSet("Tessaron");
    const PadSet third = m.newPadSet("Tessaron");
    m.newPadSet("LPD8 MK2");
    EXPECT_EQ(names("Tessaron"), (std::vector<std::string>{"My pad set", "My pad set 2", "My pad set 3"}));
    EXPECT_EQ(names("LPD8 MK2"), std::vector<std::string>{"My pad set"});

    struct Case {
        const char* name;
        const char* unique;
    };
    const Case cases[] = {
        {"my PAD set 2", "my PAD set 4"},  // the copy of set 2 takes the next free number
        {"Fresh", "Fresh"},
        {"Default", "Default 2"},
        {"My pad set 10", "My pad set 10"},
        {"my pad set", "my pad set 4"},
    };
    for (const Case& c : cases) EXPECT_EQ(m.uniquePadSetName(c.name, "Tessaron"), c.unique) << c.name;
    EXPECT_EQ(m.uniquePadSetName("My pad set 3", "Tessaron", third.id), "My pad set 3");  // left out
    m.renamePadSet(third.id, "Loud 10");
    EXPECT_EQ(m.uniquePadSetName("Loud 10", "Tessaron"), "Loud 2");
    m.duplicatePadSet(third.id, "Tessaron");
    EXPECT_EQ(names("Tessaron").back(), "Loud 2");

    // A name that is only a number counts on from itself, and a numbered copy keeps to 40 characters.
    m.renamePadSet(third.id, "7");
    EXPECT_EQ(m.uniquePadSetName("7", "Tessaron"), "7 2");
    const std::string forty(40, 'W');
    m.renamePadSet(third.id, forty);
    EXPECT_EQ(m.uniquePadSetName(forty, "Tessaron"), std::string(38, 'W') + " 2");
    m.duplicatePadSet(third.id, "Tessaron");
    EXPECT_EQ(names("Tessaron")[3], std::string(38, 'W') + " 2");  // right after its source
}

TEST_F(PadSetsTest, Renaming) {
    AppModel& m = begin();
    const PadSet set = m.newPadSet("Tessaron");
    const PadSet other = m.newPadSet("Tessaron");
    std::string fifty, forty, fortyUpper;
    for (int i = 0; i < 50; ++i) fifty += "\xC3\xA9";  // é
    for (int i = 0; i < 40; ++i) forty += "\xC3\xA9";
    for (int i = 0; i < 40; ++i) fortyUpper += "\xC3\x89";  // É
    struct Case {
        std::string given;
        std::string name;
    };
    const Case cases[] = {
        {" default ", "default 2"},       {fifty, forty}, {" \n\t ", forty},  // blank: nothing changes
        {fortyUpper, fortyUpper},                                             // its own name in other letters
        {"my pad set 2", "my pad set 3"},
    };
    for (const Case& c : cases) {
        m.renamePadSet(set.id, c.given);
        EXPECT_EQ(m.padSets("Tessaron")[0].name, c.name) << c.given;
    }
    EXPECT_EQ(storedBook(), m.padBook.get());
    m.renamePadSet(Uuid::random(), "Lost");
    EXPECT_EQ(m.padSets("Tessaron")[1], other);
}

TEST_F(PadSetsTest, MakingCopyingRemovingAndChoosing) {
    AppModel& m = begin();
    const PadSet a = m.newPadSet("Tessaron");
    m.setJob(Job::Kind::freeze, padSetsN36, "Tessaron", Job::scene(1));
    const PadSet b = m.newPadSet("Tessaron");
    const PadSet copy = m.duplicatePadSet(a.id, "Tessaron");
    EXPECT_EQ(copy.name, "My pad set 3");
    EXPECT_EQ(copy.jobs, (Jobs{{"n36", Job::Kind::freeze}}));
    EXPECT_EQ(m.padSets("Tessaron"), (std::vector<PadSet>{m.padSets("Tessaron")[0], copy, b}));
    EXPECT_EQ(m.chosenPadSet("Tessaron"), copy);

    const PadSet orphan = m.duplicatePadSet(Uuid::random(), "Tessaron");
    EXPECT_EQ(orphan.name, "My pad set 4");
    EXPECT_TRUE(orphan.jobs.empty());
    EXPECT_EQ(m.padBook.get().sets.back(), orphan);

    // Choosing another model's set, or the one chosen, changes nothing.
    const PadSet lpd = m.newPadSet("LPD8 MK2");
    light();
    m.choosePadSet(lpd.id, "Tessaron");
    m.choosePadSet(orphan.id, "Tessaron");
    EXPECT_EQ(m.liveLit.at(4).size(), 2u);
    m.choosePadSet(b.id, "Tessaron");
    EXPECT_TRUE(m.liveLit.at(-1).empty());
    EXPECT_TRUE(m.liveLit.at(4).empty());

    m.removePadSet(a.id);  // not chosen
    EXPECT_EQ(m.chosenPadSet("Tessaron"), b);
    m.removePadSet(b.id);
    EXPECT_FALSE(m.chosenPadSet("Tessaron"));
    EXPECT_EQ(names("Tessaron"), (std::vector<std::string>{"My pad set 3", "My pad set 4"}));
    EXPECT_EQ(storedBook(), m.padBook.get());
}

TEST_F(PadSetsTest, SettingAJob) {
    AppModel& m = begin();
    // The first change on the default pad set makes and chooses a set holding that change alone.
    m.setJob(Job::Kind::tap, padSetsN36, "Tessaron", Job::scene(1));
    ASSERT_TRUE(m.chosenPadSet("Tessaron"));
    EXPECT_EQ(m.chosenPadSet("Tessaron")->name, "My pad set");
    EXPECT_EQ(m.chosenPadSet("Tessaron")->jobs, (Jobs{{"n36", Job::Kind::tap}}));
    m.setJob(Job::Kind::tap, padSetsN36, "LPD8 MK2", std::nullopt);
    EXPECT_EQ(m.chosenPadSet("LPD8 MK2")->name, "My pad set");

    struct Case {
        std::optional<Job> job;
        std::optional<Job> role;
        std::optional<PadSet::Chosen> entry;  // none: no entry
    };
    const Case cases[] = {
        {Job::scene(1), Job::scene(1), std::nullopt},     // back to its default role
        {std::nullopt, Job::scene(1), PadSet::Chosen{}},  // told to do nothing
        {std::nullopt, std::nullopt, std::nullopt},       // nothing by default either
        {Job::card(2), Job::scene(1), PadSet::Chosen{Job::card(2)}},
        {Job::card(2), std::nullopt, PadSet::Chosen{Job::card(2)}},
    };
    for (const Case& c : cases) {
        m.putPadSetJob(PadSet::Chosen{Job::Kind::bypass}, n37, "Tessaron");  // something else first
        m.setJob(c.job, n37, "Tessaron", c.role);
        const Jobs jobs = m.chosenPadSet("Tessaron")->jobs;
        const auto entry = jobs.find("n37");
        EXPECT_EQ(entry != jobs.end(), c.entry.has_value());
        if (entry != jobs.end() && c.entry) {
            EXPECT_EQ(entry->second, c.entry->job);
        }
    }

    // The same job as in effect: nothing, not even a light; a change forgets that part's light alone.
    light();
    m.setJob(Job::card(2), n37, "Tessaron", Job::scene(1));
    EXPECT_EQ(m.liveLit.at(4).size(), 2u);
    m.setJob(Job::card(3), n37, "Tessaron", Job::scene(1));
    EXPECT_EQ(m.liveLit.at(4),
              (std::map<MIDIControlKey, ControllerLights::Look>{{padSetsN36, ControllerLights::Look::on}}));
    EXPECT_EQ(storedBook(), m.padBook.get());
}

TEST_F(PadSetsTest, ResetKeepsTheEmptiedSetChosenAndDropsTheKeys) {
    AppModel& m = begin();
    m.setJob(Job::Kind::tap, padSetsN36, "Tessaron", Job::scene(1));
    m.setComputerKey("z", padSetsN36, "Tessaron");
    m.setComputerKey("x", padSetsN36, "LPD8 MK2");
    const PadSet set = *m.chosenPadSet("Tessaron");
    light();
    m.resetController("Tessaron");
    EXPECT_EQ(m.chosenPadSet("Tessaron")->id, set.id);
    EXPECT_EQ(m.chosenPadSet("Tessaron")->name, set.name);
    EXPECT_TRUE(m.chosenPadSet("Tessaron")->jobs.empty());
    EXPECT_TRUE(m.liveLit.at(4).empty());
    EXPECT_EQ(m.padKeys("Tessaron").at("n36"), "1");
    EXPECT_EQ(store().find(settings::controllerKeyboard), (nlohmann::json{{"LPD8 MK2", {{"n36", "x"}}}}));
    EXPECT_EQ(storedBook(), m.padBook.get());

    m.resetController("MPD218");  // no set chosen: the book is left alone
    EXPECT_EQ(storedBook(), m.padBook.get());
}

TEST_F(PadSetsTest, TheBookIsLoadedAtStartUp) {
    AppModel& m = begin();
    EXPECT_EQ(store().find(settings::controllerPadSets), nlohmann::json::array());
    m.setJob(Job::Kind::tap, padSetsN36, "Tessaron", Job::scene(1));
    const PadSetBook book = m.padBook.get();
    restart();
    EXPECT_EQ(begin().padBook.get(), book);
}

}  // namespace
}  // namespace tessaron
