// Discover's record of unseen features over a temporary store: where counting starts, which features
// count for which running version, marking seen, reaching a place and showing a feature's note.
#include "app/discovery.h"

#include <gtest/gtest.h>

#include "app_model_fixture.h"
#include "platform/store/settings_keys.h"

namespace tessaron {
namespace {

class DiscoveryTest : public AppModelTest {
protected:
    std::vector<std::string> ids(const std::vector<Discover::Entry>& entries) {
        std::vector<std::string> out;
        for (const Discover::Entry& entry : entries) out.push_back(entry.id());
        return out;
    }
};

// The one entry these tests expect after version 1.0 and up to 1.5, tied to the place "effects".
// Another entry in that range, or a change to this id, makes the expected lists below wrong.
const std::string kGroup = "1.5/Hold to group";

// An entry counts when its version is newer than the stored start and not newer than the running
// version. From 1.4 to 1.5 the 1.5 entry counts; with the start at 1.5 it does not, and a running
// 1.4 has not got to it yet.
TEST_F(DiscoveryTest, CountsTheFeaturesAfterTheStartUpToTheRunningVersion) {
    struct Case {
        const char* what;
        bool firstRun;
        std::optional<std::string> since;     // stored before start-up
        std::optional<std::string> lastSeen;  // the release notes last shown
        std::string running;
        std::string expectSince;
        std::vector<std::string> expectUnseen;
    };
    // A stored start stays, even on a first run. Without one, the release notes last shown give
    // the start, and without those the running version does, which leaves nothing unseen.
    const std::vector<Case> cases{
        {"fresh install", true, std::nullopt, std::nullopt, "1.5", "1.5", {}},
        {"update from 1.4", false, std::nullopt, "1.4", "1.5", "1.4", {kGroup}},
        {"1.3 straight to 1.5", false, "1.3", "1.3", "1.5", "1.3", {kGroup}},
        {"running older than the notes", false, "1.0", "1.4", "1.4", "1.0", {}},
        {"no notes seen yet", false, std::nullopt, std::nullopt, "1.5", "1.5", {}},
        {"start is never moved", true, "1.2", "1.5", "1.5", "1.2", {kGroup}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one store, and a start left by the case before would be kept instead of
        // chosen anew.
        store().remove(settings::discoverSince);
        store().remove(settings::whatsNewSeen);
        if (c.since) store().set(settings::discoverSince, *c.since);
        if (c.lastSeen) store().set(settings::whatsNewSeen, *c.lastSeen);
        // Has to run before the Discovery below is built, as it stores the start from which that
        // object counts.
        Discovery::startCounting(c.firstRun, store(), c.running);
        EXPECT_EQ(store().find(settings::discoverSince), c.expectSince);
        Discovery discovery(store(), c.running);
        EXPECT_EQ(ids(discovery.unseen()), c.expectUnseen);
    }
}

// Parts compare as numbers from the left, so 1.10 beats 1.9, and a missing part equals 0. Empty
// parts are skipped: 1..5 reads as 1.5 and beats 1.4, where 1.0.5 would lose. A part that is not a
// number or is too large does not count for its digits: 1.5b loses to 1.4.
TEST(DiscoverVersions, ComparesDotSeparatedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},   {"1.9", "1.10", false},  {"1.5.1", "1.5", true},
        {"1.5", "1.5.0", false}, {"1.5.0", "1.5", false}, {"2", "1.9", true},
        {"1.5b", "1.4", false},  {"1.4", "1.5b", true},   {"1..5", "1.4", true},
        {".1.5.", "1.5", false}, {"", "", false},         {"0.1", "", true},
        {"+2", "1", true},       {"-1", "0", false},      {"99999999999999999999", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Discover::versionIsNewer(c.a, c.b), c.newer);
    }
}

TEST_F(DiscoveryTest, MarkingSeenStoresEachIdOnceSortedAndTakesTheEntryOut) {
    store().set(settings::discoverSince, "1.4");
    // Stored out of order and with an id from a version after the running one: marking has to sort
    // the list and keep what it does not know.
    store().set(settings::discoverSeen, std::vector<std::string>{"1.9/Later", "1.0/Early"});
    Discovery discovery(store(), "1.5");
    ASSERT_EQ(ids(discovery.unseen()), std::vector<std::string>{kGroup});
    EXPECT_EQ(discovery.hint("effects"), "Hold still over a card to group");
    EXPECT_EQ(discovery.hint("elsewhere"), std::nullopt);

    discovery.markSeen({kGroup, "1.0/Early"});
    discovery.markSeen({kGroup});
    EXPECT_EQ(store().get(settings::discoverSeen),
              (std::vector<std::string>{"1.0/Early", kGroup, "1.9/Later"}));
    EXPECT_TRUE(discovery.unseen().empty());
    EXPECT_EQ(discovery.hint("effects"), std::nullopt);
    // Seen stays seen at the next launch.
    EXPECT_TRUE(Discovery(store(), "1.5").unseen().empty());
}

TEST_F(DiscoveryTest, ReachingThePlaceOpensOneNoteOnTheCardOrMarksAUsedFeatureSeen) {
    store().set(settings::discoverSince, "1.4");
    Discovery discovery(store(), "1.5");
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();

    // Moved without grouping, twice within the delay: one note, on the first card, only after the delay.
    discovery.reached(first, false, "effects");
    wait(0.2);
    discovery.reached(second, false, "effects");
    EXPECT_EQ(discovery.note(), std::nullopt);
    // The delay lies between 0.2 and 0.36 s. Here 0.36 s have passed since the first call but only
    // 0.16 s since the second, so an open note shows that the second call did not restart the
    // wait.
    wait(0.16);
    ASSERT_TRUE(discovery.note());
    EXPECT_EQ(discovery.note()->id(), kGroup);
    EXPECT_EQ(discovery.noteCard(), first);
    // Now 0.46 s after the second call: a wait of its own would have run out and moved the note.
    wait(0.3);
    EXPECT_EQ(discovery.noteCard(), first);

    // With a note on show even using the feature changes nothing.
    discovery.reached(second, true, "effects");
    EXPECT_EQ(ids(discovery.unseen()), std::vector<std::string>{kGroup});
    EXPECT_EQ(discovery.next(), std::nullopt);  // the only entry is on show

    discovery.dismissNote();
    EXPECT_EQ(discovery.note(), std::nullopt);
    EXPECT_EQ(discovery.noteCard(), std::nullopt);
    EXPECT_TRUE(discovery.unseen().empty());

    // Grouping marks the feature seen at once, without a note.
    store().remove(settings::discoverSeen);
    Discovery again(store(), "1.5");
    EXPECT_EQ(again.next()->id(), kGroup);
    // No entry belongs to this place, so nothing starts; only the next call, with the feature
    // used, changes the record.
    again.reached(first, false, "elsewhere");
    again.reached(first, true, "effects");
    EXPECT_TRUE(again.unseen().empty());
    EXPECT_EQ(store().get(settings::discoverSeen), std::vector<std::string>{kGroup});
    // Well past the delay, so a note still waiting would have opened by now.
    wait(1);
    EXPECT_EQ(again.note(), std::nullopt);
}

TEST_F(DiscoveryTest, ShowingAPanelFeatureShowsTheHiddenPanelAndItsNoteAtOnce) {
    AppModel& app = start();
    store().set(settings::discoverSince, "1.4");
    Discovery discovery(store(), "1.5");
    const Uuid card = Uuid::random();
    discovery.reached(card, false, "effects");
    wait(0.4);
    ASSERT_EQ(discovery.noteCard(), card);

    app.setPanelHidden(true);
    const Discover::Entry entry = discovery.unseen().front();
    // Unlike reached(), show() needs no wait and replaces the note already on show.
    discovery.show(entry, app);
    EXPECT_FALSE(app.panelHidden());
    ASSERT_TRUE(discovery.note());
    EXPECT_EQ(discovery.note()->id(), kGroup);
    EXPECT_EQ(discovery.noteCard(), std::nullopt);  // raised from the list: the first card carries it
    // Choosing does not mark seen; closing the note does.
    EXPECT_EQ(discovery.unseen().size(), 1u);
    discovery.dismissNote();
    EXPECT_TRUE(discovery.unseen().empty());
}

}  // namespace
}  // namespace tessaron
