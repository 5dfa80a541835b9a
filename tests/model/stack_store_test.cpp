/*
 * Saves stacks to the settings store and loads them back, covering a store with nothing in it, a
 * writer that is killed, a value that cannot be read and a number out of range. Every test sets up
 * a testkit::TempXdg before it first touches Defaults::standard(). The Loaded result keeps three
 * answers apart: the value, whether something unreadable was found, and where a copy of that was
 * kept.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/stack.h"
#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "platform/store/defaults.h"
#include "testkit/temp_xdg.h"

namespace tessaron {

TEST(StackStore, NothingStoredIsNotUnreadable) {
    testkit::TempXdg xdg;
    Loaded<Stack> loaded = Stack::load(Defaults::standard());
    // Both are false when nothing is stored, so a caller can tell an empty store from a damaged
    // one.
    EXPECT_FALSE(loaded.value);
    EXPECT_FALSE(loaded.unreadable);
}

TEST(StackStore, SavedStackComesBackAfterTheProcessIsKilled) {
    testkit::TempXdg xdg;
    // Built before the fork, so parent and child hold the same card and layer ids and the final
    // comparison can be exact.
    Stack s = Stack::starter();
    s.upper.push_back(MediaLayer(SourceSettings{}));
    s.upper[0].mix = 0.25;
    s.finish = {EffectLayer(EffectKind::stutter)};
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = s.save(Defaults::standard()).ok();
        if (!ok) _exit(3);
        // SIGKILL cannot be caught, so no destructor or exit handler gets a chance to finish the
        // write: what loads later was already handed over when save() returned.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that stopped by itself shows its exit code here: 3 for a failed save, 4 for getting
    // past its own kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << WEXITSTATUS(status);
    xdg.restartStore();
    Loaded<Stack> loaded = Stack::load(Defaults::standard());
    ASSERT_TRUE(loaded.value);
    EXPECT_EQ(*loaded.value, s);
}

TEST(StackStore, UnreadableStackIsKeptAsideBeforeAnythingOverwritesIt) {
    testkit::TempXdg xdg;
    Defaults& store = Defaults::standard();
    // A card of a kind this version does not know, as a newer version might write.
    nlohmann::json newer = nlohmann::json::parse(
        R"({"layers":[{"id":"00000000-0000-4000-8000-000000000001","kind":"aurora","values":[],"reacts":[],
             "pulse":0,"amount":0.5}]})");
    ASSERT_TRUE(store.set(settings::stack, newer).ok());
    Loaded<Stack> loaded = Stack::load(store);
    EXPECT_FALSE(loaded.value);
    EXPECT_TRUE(loaded.unreadable);
    ASSERT_FALSE(loaded.keptAt.empty());
    EXPECT_EQ(loaded.keptAt.parent_path(), xdg.data() / "tessaron" / "Unreadable");
    std::string kept;
    ASSERT_TRUE(readFile(loaded.keptAt, kept).ok());
    // Compared as parsed JSON, so spacing and key order in the kept copy do not matter.
    EXPECT_EQ(nlohmann::json::parse(kept), newer);

    // The caller falls back to the starter and saves over it; the kept copy stays.
    ASSERT_TRUE(Stack::starter().save(store).ok());
    EXPECT_TRUE(Stack::load(store).value);
    EXPECT_TRUE(std::filesystem::exists(loaded.keptAt));
    // The same value found again is the same copy; another one in the same second does not replace it.
    ASSERT_TRUE(store.set(settings::stack, newer).ok());
    EXPECT_EQ(Stack::load(store).keptAt, loaded.keptAt);
    // The kind is still unknown, so this value is unreadable too, but its content differs from the
    // copy already kept.
    newer["layers"][0]["amount"] = 0.75;
    ASSERT_TRUE(store.set(settings::stack, newer).ok());
    Loaded<Stack> other = Stack::load(store);
    EXPECT_NE(other.keptAt, loaded.keptAt);
    EXPECT_TRUE(std::filesystem::exists(other.keptAt));
    EXPECT_TRUE(std::filesystem::exists(loaded.keptAt));
}

TEST(StackStore, MediaMixIsClampedOnLoad) {
    testkit::TempXdg xdg;
    Defaults& store = Defaults::standard();
    ASSERT_TRUE(
        store.set(settings::stack, nlohmann::json::parse(R"({"layers":[],"upper":[{"mix":1.8}]})")).ok());
    Loaded<Stack> loaded = Stack::load(store);
    ASSERT_TRUE(loaded.value);
    // The test makes no upgrade() call of its own: load() already hands back 1.8 as 1.
    EXPECT_EQ(loaded.value->upper[0].mix, 1.0);
}

}  // namespace tessaron
