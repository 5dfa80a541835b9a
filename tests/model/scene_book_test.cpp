/*
 * Checks the book of saved scenes: shelves of slots, the current slot on each, and markers kept
 * per song. Reading happens in two steps, where fromJSON accepts or refuses the whole text and
 * normalise then fits the shelves and upgrades old stacks. Later tests fill slots through the
 * scope, store a stage into the current slots, and save and load through the settings store. A
 * book that cannot be read must be reported and its content kept in a file.
 */
#include "model/scene_book.h"

#include <gtest/gtest.h>

#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

namespace {

// The smallest scene that reads: the layers list may be empty but must be there, since a stack
// without it fails the book.
const std::string kScene = R"({"stack":{"layers":[]}})";

// A shelf object with the given slots (a scene or null each) and optional current.
std::string shelf(const std::vector<bool>& filled, std::string current = "") {
    std::string s = R"({"scenes":[)";
    for (std::size_t i = 0; i < filled.size(); ++i) s += (i ? "," : "") + (filled[i] ? kScene : "null");
    s += "]";
    // The text goes in as it stands, so callers can pass numbers or null. An empty string leaves
    // the key out.
    if (!current.empty()) s += R"(,"current":)" + current;
    return s + "}";
}

SceneBook loadedFrom(const std::string& text) {
    std::optional<SceneBook> b = SceneBook::fromJSON(*parseJson(text));
    EXPECT_TRUE(b) << text;
    // The check above does not stop the test, so an empty book is returned here to avoid reading
    // an empty optional.
    if (!b) return {};
    b->normalise();
    return *b;
}

}  // namespace

TEST(SceneBook, LoadFitsShelvesAndDropsBadCurrentSlots) {
    // Three slots grow to eight with empty ones and ten are cut to eight. Current 2 points at a
    // filled slot and stays; current 9 falls beyond the cut and is cleared.
    SceneBook b = loadedFrom(R"({"shelves":{"base":)" + shelf({true, false, true}, "2") + R"(,"mix":)" +
                             shelf(std::vector<bool>(10, true), "9") + "}}");
    ASSERT_EQ(b.shelves.size(), 2u);
    const SceneShelf& base = b.shelves["base"];
    ASSERT_EQ(base.scenes.size(), 8u);
    EXPECT_TRUE(base.scenes[0] && !base.scenes[1] && base.scenes[2] && !base.scenes[3] && !base.scenes[7]);
    EXPECT_EQ(base.current, 2);
    EXPECT_EQ(b.shelves["mix"].scenes.size(), 8u);
    EXPECT_FALSE(b.shelves["mix"].current);
    EXPECT_EQ(b.scope, "base");
    // Slot 5 exists but is empty, while -1 and 8 lie outside the eight slots; each ends as no
    // current slot, just like null.
    for (const char* current : {"5", "-1", "8", "null"}) {
        SceneBook c = loadedFrom(R"({"shelves":{"base":)" +
                                 shelf({true, true, true, true, true, false}, current) + "}}");
        EXPECT_FALSE(c.shelves["base"].current) << current;
    }
}

TEST(SceneBook, LoadUpgradesEveryStoredStack) {
    // The old bloom source turns into a poppies card placed before the stored grain card, so one
    // layer becomes two. The grain card's empty values grow to three and its amount of 2 is
    // limited to 1.
    SceneBook b = loadedFrom(
        R"({"shelves":{"base":{"scenes":[{"stack":{"source":{"kind":"bloom"},"layers":[
            {"id":"00000000-0000-4000-8000-000000000001","kind":"grain","values":[],"reacts":[],"pulse":0,"amount":2}]}}]}}})");
    const Stack& s = b.shelves["base"].scenes[0]->stack;
    ASSERT_EQ(s.layers.size(), 2u);
    EXPECT_EQ(s.layers[0].kind, EffectKind::poppies);
    EXPECT_EQ(s.layers[1].values.size(), 3u);
    EXPECT_EQ(s.layers[1].amount, 1.0);
}

TEST(SceneBook, ReadsTheOlderSingleShelfForm) {
    SceneBook old = loadedFrom(R"({"scenes":[)" + kScene + R"(,null],"current":0})");
    // Scenes at the top level, with their current slot, become the "base" shelf.
    ASSERT_EQ(old.shelves.size(), 1u);
    const SceneShelf& base = old.shelves["base"];
    EXPECT_EQ(base.scenes.size(), 8u);
    EXPECT_TRUE(base.scenes[0]);
    EXPECT_EQ(base.current, 0);
    EXPECT_TRUE(old.markers.empty());
    // "shelves" with a member wins; the older keys are ignored, even when they would not read.
    SceneBook both = loadedFrom(R"({"shelves":{"mix":)" + shelf({true}) + R"(},"scenes":7,"current":"x"})");
    EXPECT_EQ(both.shelves.size(), 1u);
    EXPECT_TRUE(both.shelves.count("mix"));
    // An empty "shelves" object does not count as the newer form, so the older scenes are still
    // read.
    SceneBook emptyShelves = loadedFrom(R"({"shelves":{},"scenes":[)" + kScene + "]}");
    EXPECT_TRUE(emptyShelves.shelves.count("base"));
}

TEST(SceneBook, AnyBadPartFailsTheWholeBook) {
    const std::string marker = R"({"id":"00000000-0000-4000-8000-000000000001","time":1.5,"scene":2})";
    // The complete marker must read first; otherwise the entry below without a time could be
    // failing for some other reason.
    EXPECT_TRUE(SceneBook::fromJSON(*parseJson(R"({"markers":{"/a.mp3":[)" + marker + "]}}")));
    const std::string bad[] = {
        R"({"shelves":{"base":{"current":1}}})",
        R"({"markers":{"/a.mp3":[{"id":"00000000-0000-4000-8000-000000000001","scene":2}]}})",
        R"({"shelves":{"base":{"scenes":[{"stack":{}}]}}})",
        R"({"shelves":{"base":{"scenes":[{}]}}})",
        R"({"shelves":{"base":{"scenes":[]}},"markers":[]})",
        R"({"shelves":{"base":{"scenes":[],"current":"1"}}})",
        R"({"scenes":[{"stack":{"layers":[{"kind":"grain"}]}}]})",
        "[]",
    };
    for (const std::string& text : bad) EXPECT_FALSE(SceneBook::fromJSON(*parseJson(text))) << text;
}

TEST(SceneBook, EncodesExactlyWhatIsKept) {
    EXPECT_EQ(jsonText(SceneBook{}.toJSON(), JsonStyle::compact), R"({"shelves":{},"markers":{}})");
    SceneBook b;
    b.scope = "mix";
    SceneSlots slots(8);
    slots[1] = SavedScene{Stack::starter()};
    b.setScenes(slots);
    b.markers["/song.mp3"] = {Marker{Uuid::random(), 12.5, 1, std::nullopt},
                              Marker{Uuid::random(), 30, 0, std::string("mix")}};
    Json j = b.toJSON();
    EXPECT_FALSE(j["shelves"]["mix"].contains("current"));
    // Empty slots are written as null, so the scene in slot 1 keeps its position.
    EXPECT_TRUE(j["shelves"]["mix"]["scenes"][0].is_null());
    EXPECT_FALSE(j["markers"]["/song.mp3"][0].contains("layer"));
    // The scope is not saved, and a book that has been read starts again at "base".
    EXPECT_FALSE(j.contains("scope"));
    SceneBook back = *SceneBook::fromJSON(j);
    back.normalise();
    b.scope = "base";
    EXPECT_EQ(back.shelves, b.shelves);
    EXPECT_EQ(back.markers, b.markers);
}

TEST(SceneBook, ScopedSlotsAndStoringTheStage) {
    SceneBook b;
    // A scope without a shelf reads as eight empty slots and no current one.
    EXPECT_EQ(b.scenes(), SceneSlots(8));
    EXPECT_FALSE(b.current());
    b.scope = "mix";
    SceneSlots three(3);
    b.setScenes(three);
    ASSERT_TRUE(b.shelves.count("mix"));
    EXPECT_EQ(b.shelves["mix"].scenes.size(), 3u);  // stored as given
    EXPECT_FALSE(b.current());
    b.scope = "base";
    b.setCurrent(2);
    // Setting a current slot creates the missing shelf at its full eight slots.
    EXPECT_EQ(b.shelves["base"].scenes.size(), 8u);

    b.shelves["wide"].current = 9;  // outside its slots: skipped
    Stack s = Stack::starter();
    b.storeInCurrentScenes(s);
    // The stage goes into the current slot of a shelf only if that slot exists. Here that is slot
    // 2 of "base"; "mix" has no current slot and stays empty.
    EXPECT_EQ(b.shelves["base"].scenes[2], SavedScene{s});
    EXPECT_EQ(b.shelves["mix"].scenes, SceneSlots(3));
    EXPECT_EQ(b.shelves["wide"].scenes, SceneSlots(8));
    EXPECT_EQ(b.shelves.size(), 3u);
}

TEST(SceneBookStore, SavesLoadsAndKeepsAnUnreadableBookAside) {
    testkit::TempXdg xdg;
    Defaults& store = Defaults::standard();
    Loaded<SceneBook> nothing = SceneBook::load(store);
    // Nothing stored gives no value and is not called unreadable, which tells a first start from a
    // damaged book.
    EXPECT_FALSE(nothing.value);
    EXPECT_FALSE(nothing.unreadable);

    SceneBook b;
    // Storing needs a current slot, so this comes first; without it the book would have no scene
    // to save.
    b.setCurrent(0);
    b.storeInCurrentScenes(Stack::starter());
    b.markers["/a.mp3"] = {Marker{Uuid::random(), 1, 0, std::nullopt}};
    ASSERT_TRUE(b.save(store).ok());
    xdg.restartStore();
    Loaded<SceneBook> back = SceneBook::load(Defaults::standard());
    ASSERT_TRUE(back.value);
    EXPECT_EQ(back.value->shelves, b.shelves);
    EXPECT_EQ(back.value->markers, b.markers);

    // The shelf lacks its scenes, which fails the whole book although the markers would read.
    nlohmann::json broken =
        nlohmann::json::parse(R"({"shelves":{"base":{"current":1}},"markers":{"/a.mp3":[]}})");
    ASSERT_TRUE(Defaults::standard().set(settings::scenes, broken).ok());
    Loaded<SceneBook> bad = SceneBook::load(Defaults::standard());
    EXPECT_FALSE(bad.value);
    EXPECT_TRUE(bad.unreadable);
    std::string kept;
    ASSERT_TRUE(readFile(bad.keptAt, kept).ok());
    // Both sides are compared as parsed JSON, so the layout of the kept file does not matter.
    EXPECT_EQ(nlohmann::json::parse(kept), broken);
}

}  // namespace tessaron
