// The Pin key's state and help against a real model, and the undo countdown's dots over a notice's life.
#include "window/stage/pin_key.h"

#include <gtest/gtest.h>

#include "column_fixture.h"

namespace tessaron {
namespace {

using PinKeyTest = testkit::ColumnFixture;

// Walks one model through each condition: a song playing with no shelf, playing with a current
// scene, the same scene with the song stopped, then playing again with no scene current. Slots
// count from 0 and the help text from 1, so slot 2 reads as scene 3.
TEST_F(PinKeyTest, PinsOnlyWhileASongPlaysAndAScenesIsCurrent) {
    const std::string off = "Pins the current scene at the playhead (M). Play a song and pick a scene first.";
    SceneBook book = m().book.get();
    book.shelves.clear();
    m().book.set(book);
    player->playing = true;
    EXPECT_FALSE(PinKey::enabled(m()));  // no shelf
    EXPECT_EQ(PinKey::helpText(m()), off);
    saveSlot(2);
    setCurrent(2);
    EXPECT_TRUE(PinKey::enabled(m()));
    EXPECT_EQ(PinKey::helpText(m()), "Pin scene 3 at the playhead, so it comes in here every time (M)");
    EXPECT_EQ(PinKey::opacity(true), 1.0);
    player->playing = false;
    EXPECT_FALSE(PinKey::enabled(m()));
    EXPECT_EQ(PinKey::helpText(m()), off);
    EXPECT_EQ(PinKey::opacity(false), 0.4);
    player->playing = true;
    setCurrent(std::nullopt);
    EXPECT_FALSE(PinKey::enabled(m()));
}

TEST_F(PinKeyTest, AClickOnTheDisabledKeyPinsNothing) {
    const SceneBook before = m().book.get();
    h.frame([&] {
        ImGui::SetCursorScreenPos({20, 20});
        PinKey::show(m());
    });
    // Press and release each get a frame of their own, so the key is offered a whole click; the
    // point lies 10 right of and 14 below its corner.
    h.pointer({30, 34}, true);
    h.frame([&] {
        ImGui::SetCursorScreenPos({20, 20});
        PinKey::show(m());
    });
    h.pointer({30, 34}, false);
    h.frame([&] {
        ImGui::SetCursorScreenPos({20, 20});
        PinKey::show(m());
    });
    EXPECT_EQ(m().book.get().markers, before.markers);
}

TEST(UndoCountdown, SixDotsGoOutOneBySecondFromTheRight) {
    const UndoCountdown c{.since = 100, .life = 6};
    struct Case {
        double after;
        int lit;
    };
    // The results are the seconds left, rounded up and held to 0 to 6: 0.25 s in leaves 5.75, so 6
    // dots; 3.1 s in leaves 2.9, so 3. A clock reading before the start still gives 6.
    const Case cases[] = {{0, 6}, {0.25, 6}, {1, 5}, {2, 4}, {3.1, 3}, {5.75, 1}, {6, 0}, {60, 0}, {-5, 6}};
    for (const Case& k : cases) EXPECT_EQ(c.lit(100 + k.after), k.lit) << k.after;
}

}  // namespace
}  // namespace tessaron
