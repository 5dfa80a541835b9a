// Pad sets: reading a set and its entries, the lenient list, the stored book with its first-start move
// from the older job store, the chosen table, saving, and the texts of names.
#include <gtest/gtest.h>

#include "controllers/pad_set.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using Job = ControllerJob;
using Jobs = ControllerProfile::PadJobs;

// Upper case is the form ids are written in. The tests read the same id in lower case and compare
// its text with this one, which shows that reading ignores case and writing does not keep it.
const char* const kId = "3F2504E0-4F89-41D3-9A0C-0305E82C3301";

// For well-formed literals only: the parse result is dereferenced without a check.
Json padSetParsed(const char* text) { return *parseJson(text); }

TEST(PadSets, ReadingASet) {
    struct Case {
        const char* json;
        bool reads;
        Jobs jobs;
    };
    // Name and model are required. An id or jobs that is null or left out is accepted, but one of
    // the wrong type, or an id that is not a UUID, rejects the whole set. Unknown fields are
    // ignored.
    const Case cases[] = {
        {R"({"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","name":"A","model":"M","jobs":{}})", true, {}},
        {R"({"id":null,"name":"A","model":"M"})", true, {}},
        {R"({"name":"A","model":"M","jobs":null,"extra":[1]})", true, {}},
        {R"({"id":"nope","name":"A","model":"M"})", false, {}},
        {R"({"id":7,"name":"A","model":"M"})", false, {}},
        {R"({"name":"A"})", false, {}},
        {R"({"model":"M"})", false, {}},
        {R"({"name":"A","model":"M","jobs":[]})", false, {}},
        {R"(["A"])", false, {}},
        // Entries: null and empty read as "do nothing"; an unknown job or an odd entry is dropped alone.
        {R"({"name":"A","model":"M","jobs":{"n36":{"job":null},"n37":{},"n38":{"job":{"sparkle":{}}},
            "n39":"x","c70":{"job":{"scene":{"_0":2}},"more":1},"n40":{"job":{"freeze":{},"tap":{}}}}})",
         true, Jobs{{"n36", std::nullopt}, {"n37", std::nullopt}, {"c70", Job::scene(2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::optional<PadSet> set = PadSet::Readable::fromJSON(padSetParsed(c.json)).value;
        ASSERT_EQ(set.has_value(), c.reads);
        // A set that was rightly refused has no value to look into, so the checks below are
        // skipped for it.
        if (!set) continue;
        EXPECT_EQ(set->name, "A");
        EXPECT_EQ(set->model, "M");
        // Of the last case's six entries three remain: n36 and n37 as "do nothing" and c70 with
        // its scene, whose extra field is ignored. The unknown job, the bare text and the entry
        // naming two jobs at once are dropped without harming the set.
        EXPECT_EQ(set->jobs, c.jobs);
        EXPECT_FALSE(set->id.isNil());
    }
    // A set without an id takes a new one at every reading.
    const Json noId = padSetParsed(R"({"name":"A","model":"M"})");
    // Such an id is not stable until the set has been saved, so two readings of the same text
    // cannot be matched by id.
    EXPECT_NE(PadSet::fromJSON(noId)->id, PadSet::fromJSON(noId)->id);
    EXPECT_EQ(PadSet::fromJSON(
                  padSetParsed(R"({"id":"3f2504e0-4f89-41d3-9a0c-0305e82c3301","name":"A","model":"M"})"))
                  ->id.text(),
              kId);
}

// An unreadable element costs its own place only, and the rest keep their order. A value that is
// not an array gives an empty list, even a lone valid set or a text that spells an empty array.
TEST(PadSets, TheListSkipsWhatDoesNotRead) {
    const std::vector<PadSet> sets = readPadSetList(
        padSetParsed(R"([{"name":"one","model":"M"},{"name":"two"},{"name":"three","model":"M"},5])"));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "one");
    EXPECT_EQ(sets[1].name, "three");
    for (const char* other : {R"({"name":"one","model":"M"})", "null", R"("[]")"})
        EXPECT_TRUE(readPadSetList(padSetParsed(other)).empty()) << other;
}

class PadSetBookTest : public ::testing::Test {
protected:
    // Asks for the standard store at each use instead of holding a reference across
    // restartStore().
    Defaults& store() { return Defaults::standard(); }
    void putOlder(const char* json) { store().set(settings::controllerJobs, nlohmann::json::parse(json)); }
    // A missing key comes back as the text "absent", which cannot be confused with the empty array
    // or object that some tests expect to find written.
    nlohmann::json stored(const JsonKey& key) { return store().find(key).value_or(nlohmann::json("absent")); }

    testkit::TempXdg xdg;
};

// A model with no entries in the older store yields no set, so one set comes out of two models. It
// is also made the chosen one for its model, and both the list and the choice are written during
// the load.
TEST_F(PadSetBookTest, TheFirstStartMovesTheOlderStoreOnce) {
    putOlder(R"({"LPD8 MK2":{},"Tessaron":{"n36":{}}})");
    PadSetBook book = PadSetBook::load(store());
    ASSERT_EQ(book.sets.size(), 1u);
    const PadSet& set = book.sets[0];
    EXPECT_EQ(set.name, "My pad set");
    EXPECT_EQ(set.model, "Tessaron");
    EXPECT_EQ(set.jobs, (Jobs{{"n36", std::nullopt}}));
    EXPECT_EQ(book.chosen, (std::map<std::string, Uuid>{{"Tessaron", set.id}}));
    EXPECT_EQ(stored(settings::controllerPadSetChosen), (nlohmann::json{{"Tessaron", set.id.text()}}));

    // From now on the book is read, never the older store.
    putOlder(R"({"Tessaron":{"n37":{"job":{"freeze":{}}}}})");
    // The moved set has a freshly made id, so equality after a restart proves that the book came
    // from the store. A second move would give another id, and n37 in place of n36.
    xdg.restartStore();
    EXPECT_EQ(PadSetBook::load(store()), book);
}

TEST_F(PadSetBookTest, AnOlderStoreReadsWholeOrNotAtAll) {
    const char* const olders[] = {R"({"A":{"n36":{"job":{"freeze":{}}}},"B":{"n36":{"job":{"sparkle":{}}}}})",
                                  R"({"A":{"n36":{"job":{"freeze":{}}}},"B":{"n36":5}})", R"({"A":[]})", "[]",
                                  nullptr};
    // Unlike a pad set, the older store is strict: one unknown job or odd entry under B also
    // discards the valid entry under A. The null pointer stands for a store where the key does not
    // exist.
    for (const char* older : olders) {
        SCOPED_TRACE(older ? older : "none");
        // The move runs only while this key is absent, and the load below writes it, so it has to
        // be removed again for every case.
        store().remove(settings::controllerPadSets);
        if (older) {
            putOlder(older);
        } else {
            store().remove(settings::controllerJobs);
        }
        EXPECT_TRUE(ControllerJobStore::load(store()).empty());
        EXPECT_EQ(PadSetBook::load(store()), PadSetBook{});
        // Written even though empty, so that the older store is not read again.
        EXPECT_EQ(stored(settings::controllerPadSets), nlohmann::json::array());
        EXPECT_EQ(stored(settings::controllerPadSetChosen), nlohmann::json::object());
    }
    putOlder(R"({"B":{"n36":{"job":{"scene":{"_0":3}}}},"A":{"c70":{"job":null}}})");
    EXPECT_EQ(ControllerJobStore::load(store()),
              (std::map<std::string, Jobs>{{"A", {{"c70", std::nullopt}}}, {"B", {{"n36", Job::scene(3)}}}}));
}

// The sets are saved with nothing chosen, and each case then writes the chosen table straight to
// the store, including tables that save() would not produce.
TEST_F(PadSetBookTest, ChosenEntriesMustNameASetOfTheirModel) {
    const PadSet a{*Uuid::parse(kId), "A", "LPD8 MK2", {}};
    const PadSet b{Uuid::random(), "B", "Tessaron", {}};
    PadSetBook{{a, b}, {}}.save(store());
    struct Case {
        nlohmann::json chosen;
        std::map<std::string, Uuid> kept;
    };
    // Entries are judged singly when their values are text: one naming a set of another model, an
    // unknown set or no UUID at all is dropped. A value of another type spoils the whole table, so
    // in the third case even the valid entry for b is lost.
    const Case cases[] = {
        {{{"LPD8 MK2", "3f2504e0-4f89-41d3-9a0c-0305e82c3301"}, {"Tessaron", b.id.text()}},
         {{"LPD8 MK2", a.id}, {"Tessaron", b.id}}},
        {{{"Tessaron", a.id.text()}, {"MPD218", Uuid::random().text()}, {"LPD8 MK2", "nope"}}, {}},
        {{{"Tessaron", b.id.text()}, {"LPD8 MK2", 5}}, {}},  // one value that is not text drops them all
        {nlohmann::json::array(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.dump());
        store().set(settings::controllerPadSetChosen, c.chosen);
        const PadSetBook book = PadSetBook::load(store());
        EXPECT_EQ(book.chosen, c.kept);
        EXPECT_EQ(book.sets, (std::vector<PadSet>{a, b}));
        // Dropped entries are left out of the loaded book but remain in the store as they were.
        EXPECT_EQ(stored(settings::controllerPadSetChosen), c.chosen);  // loading writes nothing
    }
}

TEST_F(PadSetBookTest, SavingAndLoadingGiveTheSameBook) {
    // Zed stands before Alpha on purpose of the check: a book that sorted its sets by name would
    // not compare equal. The entry without a job is covered too, since it is stored as an empty
    // object and must come back as present but empty.
    const PadSet first{Uuid::random(), "Zed", "Tessaron", {{"n36", std::nullopt}, {"c70", Job::layerMix(2)}}};
    const PadSet second{Uuid::random(), "Alpha", "APC mini MK2", {{"n0", Job::Kind::nextPadSet}}};
    const PadSet third{Uuid::random(), "Été", "Tessaron", {}};
    const PadSetBook book{{first, second, third}, {{"Tessaron", third.id}, {"APC mini MK2", second.id}}};
    ASSERT_TRUE(book.save(store()));
    xdg.restartStore();
    EXPECT_EQ(PadSetBook::load(store()), book);
    EXPECT_EQ(stored(settings::controllerPadSets)[0]["jobs"]["n36"], nlohmann::json::object());

    // A name that cannot be encoded writes nothing at all.
    PadSetBook bad = book;
    // The byte 0xFF never occurs in UTF-8, so the list of sets cannot be encoded. The chosen table
    // is emptied as well, and that part could be written on its own, so the reload would reveal a
    // save that stored one half.
    bad.sets[0].name = "\xff";
    bad.chosen.clear();
    EXPECT_FALSE(bad.save(store()));
    xdg.restartStore();
    EXPECT_EQ(PadSetBook::load(store()), book);
}

// Lengths count code points, not bytes. The letter takes two bytes, so a prefix of 40 must keep 80
// bytes; cutting at 40 bytes would leave 20 letters. A text shorter than the limit is returned
// whole.
TEST(PadSetTexts, CountCodePoints) {
    const std::string e = "\xC3\xA9";  // é
    std::string fifty, forty;
    for (int i = 0; i < 50; ++i) fifty += e;
    for (int i = 0; i < 40; ++i) forty += e;
    EXPECT_EQ(padtext::prefix(fifty, 40), forty);
    EXPECT_EQ(padtext::prefix("abc", 40), "abc");
    EXPECT_EQ(padtext::length(e), 1u);
    EXPECT_EQ(padtext::trimmed(" \t\n default \xE3\x80\x80"), "default");  // an ideographic space too
    EXPECT_EQ(padtext::trimmed("  \n "), "");
    // Lowering reaches beyond ASCII: the accented capital, bytes C3 89, becomes C3 A9, and the
    // space is left alone.
    EXPECT_EQ(padtext::lowered("\xC3\x89T\xC3\x89 Q"), "\xC3\xA9t\xC3\xA9 q");
}

}  // namespace
}  // namespace tessaron
