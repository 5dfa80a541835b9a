// Learned links as values: what a trigger reads as, which triggers and actions are the same, the keys
// links may not use, and the stored list: its exact form, and a damaged link costing only itself.
#include "controllers/control_mapping.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using Trigger = ControlMapping::Trigger;
using Action = ControlMapping::Action;

// Checks ControlMapping first as plain values, then through the settings store. The value tests
// compare triggers and actions and ask a link what it drives and what it clashes with. The
// StoredLinks tests write either through saveAll or as raw JSON, and read back through loadAll.
// Between them they fix the rule that equality looks at what a link means, while reading drops
// what it cannot understand and keeps the rest in order.
TEST(ControlMapping, TriggerLabelsAndWhichTriggersAndActionsAreTheSame) {
    EXPECT_EQ(Trigger::ofKey("k").label(), "K");
    EXPECT_EQ(Trigger::ofKey(" ").label(), " ");
    // A label is a key's capital, but ß stays as it is and does not grow into SS.
    EXPECT_EQ(Trigger::ofKey("ß").label(), "ß");
    EXPECT_EQ(Trigger::note(9, 36).label(), "Note 36");
    EXPECT_EQ(Trigger::control(0, 74).label(), "Knob 74");
    // The trigger keeps the channel and number and drops the last value: velocity 90 leaves no
    // trace, and a control change of value 0 still gives a control trigger.
    EXPECT_EQ(Trigger::of(MIDIMessage::note(3, 60, 90)), Trigger::note(3, 60));
    EXPECT_EQ(Trigger::of(MIDIMessage::control(3, 60, 0)), Trigger::control(3, 60));

    const Uuid card = Uuid::random();
    struct Case {
        const char* what;
        bool same;
    };
    // Each row pairs the expected answer with the comparison already worked out. The param counts
    // for cardSetting, where 2 and 3 differ, but not for cardOn, where a stray 4 changes nothing.
    // Keys compare by exact case, so folding has to happen beforehand.
    const std::pair<Case, bool> cases[] = {
        {{"note 60 on channels 0 and 1", false}, Trigger::note(0, 60) == Trigger::note(1, 60)},
        {{"note 60 and control 60", false}, Trigger::note(0, 60) == Trigger::control(0, 60)},
        {{"key a twice", true}, Trigger::ofKey("a") == Trigger::ofKey("a")},
        {{"key a and A", false}, Trigger::ofKey("a") == Trigger::ofKey("A")},
        {{"setting 2 and 3 of a card", false}, Action::cardSetting(card, 2) == Action::cardSetting(card, 3)},
        {{"card and layer of one id", false}, Action::cardOn(card) == Action::layerOn(card)},
        {{"a card's switch, param aside", true},
         Action{Action::Kind::cardOn, card, 4} == Action::cardOn(card)},
    };
    for (const auto& [c, result] : cases) EXPECT_EQ(result, c.same) << c.what;

    const ControlMapping link{Uuid::random(), Trigger::note(0, 36), Action::cardSetting(card, 1)};
    EXPECT_TRUE(link.drives(card));
    EXPECT_FALSE(link.drives(Uuid::random()));
    // One shared side is enough for a clash: here the trigger is the same, in the next line the
    // action. The third differs in both, by channel 1 against 0 and by setting 2 against 1.
    EXPECT_TRUE(link.clashes(Trigger::note(0, 36), Action::layerOn(card)));
    EXPECT_TRUE(link.clashes(Trigger::control(0, 1), Action::cardSetting(card, 1)));
    EXPECT_FALSE(link.clashes(Trigger::note(1, 36), Action::cardSetting(card, 2)));
}

TEST(ControlMapping, ReservedKeysAreTheApplicationsOwnAndCompareLowerCased) {
    for (const char* key : {"f", "b", "c", "m", ",", ".", "[", "]", " ", "1", "8"})
        EXPECT_TRUE(ControlMapping::reservedKeys().contains(key)) << key;
    for (const char* key : {"a", "9", "0", "/"})
        EXPECT_FALSE(ControlMapping::reservedKeys().contains(key)) << key;
    // The set holds lower-case keys, so a typed key goes through lowerKey before the lookup.
    EXPECT_TRUE(ControlMapping::reservedKeys().contains(ControlMapping::lowerKey("F")));
}

// Each test has a TempXdg of its own, built before the test body first asks for the store.
class StoredLinks : public ::testing::Test {
protected:
    Defaults& store() { return Defaults::standard(); }
    // Goes round saveAll so that a test can store lists saveAll would not write. The text itself
    // must be valid JSON, or parse throws.
    void storeText(const std::string& text) {
        ASSERT_TRUE(store().set(settings::mappings, nlohmann::json::parse(text)).ok());
    }
    testkit::TempXdg xdg;
};

TEST_F(StoredLinks, TheStoredFormRoundTrips) {
    EXPECT_TRUE(ControlMapping::loadAll(store()).empty());
    ASSERT_TRUE(ControlMapping::saveAll({}, store()).ok());
    // Saving no links writes an empty array; it does not remove the setting. Both a missing
    // setting and an empty array load as no links.
    EXPECT_EQ(store().find(settings::mappings), nlohmann::json::array());
    EXPECT_TRUE(ControlMapping::loadAll(store()).empty());

    // Setting 2 of a card from controller 21 on channel 0, and one link of every other kind.
    const Uuid card = *Uuid::parse("3F2504E0-4F89-41D3-9A0C-0305E82C3301");
    // Channel 200 and number 255 lie beyond MIDI's 15 and 127, yet must come back unchanged:
    // reading does not clamp to the MIDI ranges.
    const std::vector<ControlMapping> links{
        {Uuid::random(), Trigger::control(0, 21), Action::cardSetting(card, 2)},
        {Uuid::random(), Trigger::ofKey("q"), Action::cardOn(card)},
        {Uuid::random(), Trigger::note(15, 127), Action::layerOn(card)},
        {Uuid::random(), Trigger::control(200, 255), Action::layerMix(card)},
    };
    ASSERT_TRUE(ControlMapping::saveAll(links, store()).ok());
    const nlohmann::json stored = *store().find(settings::mappings);
    // A trigger or action is an object whose one member names the case. Channel and number have
    // names of their own, while an unnamed value goes under "_0".
    EXPECT_EQ(stored[0]["trigger"], nlohmann::json::parse(R"({"control":{"channel":0,"number":21}})"));
    EXPECT_EQ(
        stored[0]["action"],
        nlohmann::json::parse(R"({"cardSetting":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","param":2}})"));
    EXPECT_EQ(stored[0]["id"], links[0].id.text());
    EXPECT_EQ(stored[1]["trigger"], nlohmann::json::parse(R"({"key":{"_0":"q"}})"));
    EXPECT_EQ(stored[3]["action"],
              nlohmann::json::parse(R"({"layerMix":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"}})"));
    // Vector equality covers ids and order as well as triggers and actions.
    EXPECT_EQ(ControlMapping::loadAll(store()), links);
}

TEST_F(StoredLinks, ADamagedLinkCostsOnlyItself) {
    const std::string good =
        R"({"id":"11111111-2222-3333-4444-555555555555","trigger":{"note":{"channel":0,"note":36}},)"
        R"("action":{"cardOn":{"_0":"3f2504e0-4f89-41d3-9a0c-0305e82c3301"}}})";
    struct Case {
        const char* what;
        std::string link;
        bool reads;
    };
    // Two known cases in one trigger are refused, while unknown members beside a known case are
    // passed over. Channel 256 is one more than a byte holds; the round trip above shows 255 to be
    // readable.
    const Case cases[] = {
        {"a trigger with both a note and a control",
         R"({"id":"11111111-2222-3333-4444-555555555556","trigger":{"note":{"channel":0,"note":1},"control":{"channel":0,"number":1}},"action":{"layerOn":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"}}})",
         false},
        {"a channel of 256",
         R"({"id":"11111111-2222-3333-4444-555555555556","trigger":{"note":{"channel":256,"note":1}},"action":{"layerOn":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"}}})",
         false},
        {"no id",
         R"({"trigger":{"note":{"channel":0,"note":1}},"action":{"layerOn":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"}}})",
         false},
        {"an action id that is no UUID",
         R"({"id":"11111111-2222-3333-4444-555555555556","trigger":{"key":{"_0":"x"}},"action":{"layerOn":{"_0":"card"}}})",
         false},
        {"a setting without its index",
         R"({"id":"11111111-2222-3333-4444-555555555556","trigger":{"key":{"_0":"x"}},"action":{"cardSetting":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"}}})",
         false},
        {"no link object at all", R"("link")", false},
        {"members naming no case beside the case, and beside the link's own",
         R"({"id":"11111111-2222-3333-4444-555555555556","extra":1,"trigger":{"pitch":{},"key":{"_0":"x"}},"action":{"layerOn":{"_0":"3F2504E0-4F89-41D3-9A0C-0305E82C3301"},"colour":"red"}})",
         true},
    };
    for (const Case& c : cases) {
        // The link under test stands between two good ones, so the count shows whether reading
        // goes on past it: 2 when it is dropped, 3 when it reads. The two good links share an id,
        // and both are kept.
        storeText("[" + good + "," + c.link + "," + good + "]");
        const std::vector<ControlMapping> read = ControlMapping::loadAll(store());
        EXPECT_EQ(read.size(), c.reads ? 3u : 2u) << c.what;
        EXPECT_EQ(read.front().trigger, Trigger::note(0, 36)) << c.what;
    }
    // An object where the list belongs reads as no links.
    storeText(R"({"links":[]})");
    EXPECT_TRUE(ControlMapping::loadAll(store()).empty());
}

}  // namespace
}  // namespace tessaron
