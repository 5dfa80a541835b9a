// The row of scene keys against a real model: what each key is handed (saved, current, the armed fill,
// the flash, a missing picture), the title and label, and the four actions with their guards.
#include "window/stage/scene_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "column_fixture.h"

namespace tessaron {
namespace {

using SceneKeysTest = testkit::ColumnFixture;

// With no shelf to read, keys() still has to give a full row: numbers from 1 to 8 and nothing set
// on any of them. The book is fetched as a copy, so it is changed and then set back, as in the
// tests below.
TEST_F(SceneKeysTest, NoShelfGivesEightEmptyKeys) {
    SceneBook book = m().book.get();
    book.shelves.clear();
    m().book.set(book);
    const auto keys = SceneKeys::keys(m(), 0);
    for (int i = 0; i < SceneKeys::kKeys; ++i) {
        const SceneKeys::Key& k = keys[static_cast<std::size_t>(i)];
        EXPECT_EQ(k.number, i + 1);
        EXPECT_FALSE(k.saved || k.current || k.missing || k.flashing);
        EXPECT_EQ(k.fill, 0);
    }
}

TEST_F(SceneKeysTest, SavedCurrentFlashingAndAShortShelf) {
    saveSlot(1);
    saveSlot(4);
    setCurrent(4);
    m().flashScene.set(0);
    SceneBook book = m().book.get();
    // Slot 4 was saved and made current before the cut, so its key now lies past the shelf's end:
    // it reads as not saved, yet still as current.
    book.shelves[book.scope].scenes.resize(3);  // a shelf shorter than eight shows empty keys beyond it
    m().book.set(book);
    const auto keys = SceneKeys::keys(m(), 0);
    EXPECT_TRUE(keys[1].saved);
    EXPECT_FALSE(keys[4].saved);
    EXPECT_TRUE(keys[4].current);
    EXPECT_TRUE(keys[0].flashing);
    for (int i = 1; i < 8; ++i) EXPECT_FALSE(keys[static_cast<std::size_t>(i)].flashing);
}

TEST_F(SceneKeysTest, TheArmedKeyFillsAsTheBeatComes) {
    struct Case {
        double from, until, beat, fill;
    };
    // The fill is the share of the way from `from` to `until`, held to 0 to 1: (10.7 - 10.4) / 0.6
    // = 0.5. With no length between them there is nothing to divide by, so the fill jumps from 0
    // to 1 at `until`; an end before its start is also full once passed.
    const Case cases[] = {
        {10.4, 11.0, 10.7, 0.5}, {10.4, 11.0, 10.0, 0},  {10.4, 11.0, 11.3, 1},
        {11.0, 11.0, 10.99, 0},  {11.0, 11.0, 11.01, 1}, {11.0, 10.0, 12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beat);
        m().armedScene.set(2);
        m().armedFrom.set(c.from);
        m().armedUntil.set(c.until);
        const auto keys = SceneKeys::keys(m(), c.beat);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(keys[static_cast<std::size_t>(i)].fill, i == 2 ? c.fill : 0, 1e-9);
    }
    // The two beats are left set: without an armed scene they must not fill any key.
    m().armedScene.set(std::nullopt);
    for (const auto& k : SceneKeys::keys(m(), 10.7)) EXPECT_EQ(k.fill, 0);
}

TEST_F(SceneKeysTest, ADeletedPictureMarksItsKeyUntilRestored) {
    const std::string picture = touch("sky.png");
    saveSlot(3, picture);
    // This file does not exist either; only the source kind, changed below, keeps its key from
    // being marked.
    saveSlot(5, std::string("/nowhere/but/not/a/picture.png"));
    SceneBook book = m().book.get();
    book.shelves[book.scope].scenes[5]->stack.source.kind = SourceKind::aura;  // a path, but not a picture
    m().book.set(book);
    EXPECT_FALSE(SceneKeys::keys(m(), 0)[3].missing);
    std::filesystem::remove(picture);
    // The model has not changed since the last call, only the disk, so keys() must look at the
    // file again each time.
    EXPECT_TRUE(SceneKeys::keys(m(), 0)[3].missing);
    EXPECT_FALSE(SceneKeys::keys(m(), 0)[5].missing);
    touch("sky.png");
    EXPECT_FALSE(SceneKeys::keys(m(), 0)[3].missing);
}

TEST_F(SceneKeysTest, TitlesAndLayerNumbers) {
    Stack stack;
    // A lone layer needs no title, so the label falls back to plain "Scenes".
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::base()), std::nullopt);
    EXPECT_EQ(SceneKeys::accessibilityLabel(stack, LayerRef::all()), "Scenes");
    stack.finish.push_back({});
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::all()), "Mix scenes");
    EXPECT_EQ(SceneKeys::accessibilityLabel(stack, LayerRef::all()), "Mix scenes");
    stack.finish.clear();
    MediaLayer a, b;
    // The upper layers are found by id, so the two need different ones to be told apart.
    a.id = Uuid::random();
    b.id = Uuid::random();
    stack.upper = {a, b};
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::base()), "Layer 1 scenes");
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::upper(a.id)), "Layer 2 scenes");
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::upper(b.id)), "Layer 3 scenes");
    // The base is layer 1 and upper layers count from 2; an id that is not in the stack gets the
    // first upper number.
    EXPECT_EQ(SceneKeys::title(stack, LayerRef::upper(Uuid::random())), "Layer 2 scenes");
}

TEST_F(SceneKeysTest, RestPickAndClearGuardTheirOwnSlot) {
    m().previewScene.set(2);
    // The end of a rest on one key must not take down the preview another key has put up; it
    // clears only its own slot.
    SceneKeys::rest(m(), 4, false);
    EXPECT_EQ(m().previewScene.get(), 2);
    SceneKeys::rest(m(), 2, false);
    EXPECT_EQ(m().previewScene.get(), std::nullopt);
    SceneKeys::rest(m(), 6, true);
    EXPECT_EQ(m().previewScene.get(), 6);

    saveSlot(5);
    m().previewScene.set(5);
    // Starts as a value that is not empty, so the check below can only pass on what is read after
    // the pick.
    std::optional<std::int64_t> previewAtSwitch = -1;
    m().book.get();
    SceneKeys::pick(m(), 5);
    previewAtSwitch = m().previewScene.get();
    EXPECT_EQ(previewAtSwitch, std::nullopt);
    EXPECT_EQ(m().book.get().current(), 5);

    // A dissolve that began on another shelf clears nothing.
    saveSlot(3);
    // The shelf's name goes with the call, and the slot is emptied only if that shelf is still the
    // one shown.
    SceneKeys::clear(m(), 3, "mix");
    EXPECT_TRUE(m().book.get().scenes()[3].has_value());
    SceneKeys::clear(m(), 3, m().book.get().scope);
    EXPECT_FALSE(m().book.get().scenes()[3].has_value());
}

// A drag off a key, then a change of the layer shown before the dots have gone: the slot of the
// other layer's shelf stays.
TEST_F(SceneKeysTest, ALayerChangeDuringTheDissolveClearsNothing) {
    saveSlot(2);
    SceneBook book = m().book.get();
    book.scope = "mix";
    // Slot 2 is filled on both shelves, so a clear landing on either would be seen. The scope then
    // goes back to base, where the drag starts.
    book.shelves["mix"].scenes[2] = SavedScene{m().stack.get()};
    book.scope = "base";
    m().book.set(book);

    const ImVec2 row{20, 20};
    // The third key, slot 2: two keys and two gaps along, then 14 to its centre.
    const ImVec2 key3{row.x + 2 * (SceneKey::kSize + SceneKeys::kSpacing) + 14, row.y + 14};
    auto frame = [&](double s = testkit::KitHarness::kFrame) {
        h.frame(
            [&] {
                ImGui::SetCursorScreenPos(row);
                SceneKeys::show(m());
            },
            s);
    };
    frame();
    h.pointer(key3, true);
    frame();
    h.pointer({key3.x, key3.y - 30}, true);
    frame();
    // Let go 30 points up, past the 18 that count as away, which starts the dissolve while base is
    // shown.
    h.pointer({key3.x, key3.y - 30}, false);
    frame();
    book = m().book.get();
    book.scope = "mix";
    m().book.set(book);
    // 0.3 s, well past the 160 ms a dissolve takes, so a clear would have come by now.
    for (int i = 0; i < 6; ++i) frame(0.05);
    EXPECT_TRUE(m().book.get().shelves.at("mix").scenes[2].has_value());
    EXPECT_TRUE(m().book.get().shelves.at("base").scenes[2].has_value());

    // Without the change the dissolve empties the slot.
    h.pointer(key3);
    frame();
    h.pointer(key3, true);
    frame();
    h.pointer({key3.x, key3.y + 30}, true);
    frame();
    h.pointer({key3.x, key3.y + 30}, false);
    frame();
    for (int i = 0; i < 6; ++i) frame(0.05);
    // The scope is still mix, so this drag belongs to the shelf shown and its clear goes through.
    EXPECT_FALSE(m().book.get().shelves.at("mix").scenes[2].has_value());
}

}  // namespace
}  // namespace tessaron
