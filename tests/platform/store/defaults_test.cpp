// The settings store: values survive a restart and a killed process, typed reads fall back as the key
// says, a broken file is kept aside while a good one that merely cannot be opened is left alone, values
// that cannot be read are copied aside once, and a store that cannot write keeps working in memory.
#include "platform/store/defaults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "platform/core/file_io.h"
#include "platform/core/json.h"
#include "testkit/files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using testkit::readWhole;
using testkit::TempXdg;

// Drives the settings store through its public calls and checks both what it answers and what lies
// on disk afterwards. The usual path is to open a store in a block, change it, leave the block so
// that it closes, and open the same file again, since only a new object shows what was saved.
// Damage comes from outside the store: files of garbage, rows written straight through SQLite, a
// lock held by another connection, a tight descriptor limit, a folder without write permission.
// Two listing helpers, for files moved aside and for copies kept of single values, let the tests
// count what each opening left behind.
std::vector<fs::path> brokenFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find(".broken-") != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

TEST(Defaults, EveryTypeSurvivesARestart) {
    TempXdg xdg;
    {
        // This reference ends with its block, before the restart, so the reads below have to ask
        // for the store again.
        Defaults& store = Defaults::standard();
        EXPECT_EQ(store.file(), xdg.config() / "tessaron" / "defaults.sqlite3");
        EXPECT_TRUE(store.openResult().ok());
        EXPECT_TRUE(store.set(settings::panelHidden, true).ok());
        EXPECT_TRUE(store.set(settings::videoFPS, 30).ok());
        EXPECT_TRUE(store.set(settings::glideBeats, 2.5).ok());
        EXPECT_TRUE(store.set(settings::theme, "paper \"quoted\" ü").ok());
        EXPECT_TRUE(store.set(settings::playlist, {"/music/a.mp3", "/music/b c.flac"}).ok());
        EXPECT_TRUE(store.set(settings::stack, nlohmann::json{{"layers", {1, 2}}, {"name", "x"}}).ok());
        // Set and then removed: after the restart the key must be absent and read as its fallback
        // 1.0, not as the 1.5 written here.
        EXPECT_TRUE(store.set(settings::miniScale, 1.5).ok());
        EXPECT_TRUE(store.remove(settings::miniScale).ok());
    }
    xdg.restartStore();
    Defaults& store = Defaults::standard();
    EXPECT_TRUE(store.get(settings::panelHidden));
    EXPECT_EQ(store.get(settings::videoFPS), 30);
    EXPECT_DOUBLE_EQ(store.get(settings::glideBeats), 2.5);
    EXPECT_EQ(store.get(settings::theme), "paper \"quoted\" ü");
    EXPECT_EQ(store.get(settings::playlist), (std::vector<std::string>{"/music/a.mp3", "/music/b c.flac"}));
    EXPECT_EQ(store.find(settings::stack), (nlohmann::json{{"layers", {1, 2}}, {"name", "x"}}));
    EXPECT_FALSE(store.contains(settings::miniScale));
    EXPECT_DOUBLE_EQ(store.get(settings::miniScale), 1.0);
}

TEST(Defaults, TypedReadsFallBackOnMissingOrOtherTypes) {
    TempXdg xdg;
    Defaults store(xdg.config() / "t.sqlite3");
    // Nothing stored: the key's fallback, and find() gives none.
    EXPECT_TRUE(store.get(settings::cardPreviews));
    // With nothing stored, get() must give the fallback that the key itself carries, while find()
    // gives an empty optional, which is how a caller tells a missing value from one that equals
    // the fallback.
    EXPECT_EQ(store.get(settings::videoFPS), 60);
    EXPECT_DOUBLE_EQ(store.get(settings::panelWidth), 560.0);
    EXPECT_EQ(store.get(settings::theme), "dusk");
    EXPECT_TRUE(store.get(settings::pictures).empty());
    EXPECT_FALSE(store.find(settings::cardPreviews).has_value());
    EXPECT_FALSE(store.find(settings::listenInput).has_value());

    // Keys of one name read through another type, as a changed type of a stored key would.
    constexpr JsonKey raw{"tessaron.test.raw"};
    // All these keys share one name and so read the same row; only the type asked for and the
    // fallback differ.
    constexpr BoolKey asBool{"tessaron.test.raw", true};
    constexpr IntKey asInt{"tessaron.test.raw", 7};
    constexpr DoubleKey asDouble{"tessaron.test.raw", 0.25};
    constexpr StringKey asString{"tessaron.test.raw", "none"};
    constexpr StringListKey asList{"tessaron.test.raw"};
    // Each optional holds what find() must give for that type; an empty one means that the stored
    // JSON does not count as that type.
    struct Case {
        nlohmann::json stored;
        std::optional<bool> b;
        std::optional<std::int64_t> i;
        std::optional<double> d;
        std::optional<std::string> s;
        bool isList;
    };
    // A number reads as an integer only when it is whole and fits: 60.0 gives 60, while 2.5 has a
    // fraction and 1e300 lies far past the 64-bit range of about 9.2e18. Booleans and numbers do
    // not stand in for each other, and a list counts only when its elements are all strings, so
    // ["a", 1] is refused whole.
    const Case cases[] = {
        {true, true, {}, {}, {}, false},
        {1, {}, 1, 1.0, {}, false},
        {60.0, {}, 60, 60.0, {}, false},
        {2.5, {}, {}, 2.5, {}, false},
        {1e300, {}, {}, 1e300, {}, false},
        {"yes", {}, {}, {}, "yes", false},
        {nlohmann::json::array({"a", "b"}), {}, {}, {}, {}, true},
        {nlohmann::json::array({"a", 1}), {}, {}, {}, {}, false},
        {nlohmann::json::object({{"a", 1}}), {}, {}, {}, {}, false},
        {nullptr, {}, {}, {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        ASSERT_TRUE(store.set(raw, c.stored).ok());
        EXPECT_EQ(store.find(asBool), c.b);
        EXPECT_EQ(store.find(asInt), c.i);
        EXPECT_EQ(store.find(asDouble), c.d);
        EXPECT_EQ(store.find(asString), c.s);
        EXPECT_EQ(store.find(asList).has_value(), c.isList);
        // get() has to agree with find(): a stored 2.5 asked for as an integer gives the fallback
        // 7, not 2.
        EXPECT_EQ(store.get(asInt), c.i.value_or(7));
        EXPECT_EQ(store.get(asString), c.s.value_or("none"));
        // A raw read takes every kind of JSON, so even the stored null, which no typed read
        // accepts, has to come back as a value that is present.
        EXPECT_EQ(store.find(raw), c.stored);
    }
}

TEST(Defaults, RefusesNumbersThatAreNotFinite) {
    TempXdg xdg;
    Defaults store(xdg.config() / "t.sqlite3");
    // The 8.0 is what a refused write has to leave in place; scenes starts absent and must stay
    // absent.
    ASSERT_TRUE(store.set(settings::glideBeats, 8.0).ok());
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(store.set(settings::glideBeats, bad).failure, StoreFailure::value);
        // Here the bad number sits in an array inside an object, so a look at the outermost value
        // would miss it. JSON has no form for such numbers, and nlohmann::json would write null in
        // their place.
        EXPECT_EQ(store.set(settings::scenes, nlohmann::json{{"beats", {1.0, bad}}}).failure,
                  StoreFailure::value);
    }
    EXPECT_DOUBLE_EQ(store.get(settings::glideBeats), 8.0);
    EXPECT_FALSE(store.contains(settings::scenes));
}

// A child writes a burst of values and reports each one whose set returned; it is killed midway. Every
// reported value must be in the store the parent opens afterwards.
TEST(Defaults, KillDuringABurstKeepsEveryReturnedWrite) {
    TempXdg xdg;
    const fs::path file = Defaults::standardPath();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only by _exit or by the kill, so it never returns into the test framework
    // and never runs the destructors it inherited from the parent, such as that of xdg.
    if (child == 0) {
        close(fds[0]);
        Defaults store(file);
        for (int i = 0;; ++i) {
            std::string name = "tessaron.test.burst." + std::to_string(i);
            if (!store.set(IntKey{name}, i * 3).ok()) _exit(2);
            // The index is sent only after set() has returned success, so each number in the pipe
            // stands for a finished write. Four bytes are far below the size up to which pipe
            // writes are atomic, so the kill cannot leave half a number.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
        }
    }
    // As long as the parent held a write end too, the draining loop below would never see the end
    // of the pipe and would block.
    close(fds[1]);
    // The highest index heard of, -1 for none. Indices arrive in order, so a 40 means that 0 to
    // 40, which is 41 writes, had returned.
    int reported = -1;
    int value;
    while (reported < 40 && read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    kill(child, SIGKILL);
    // Writes reported after the decision to kill count too: drain the pipe to its end.
    while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Tells the kill from an exit of the child's own: 2 stands for a set() that failed, 3 for a
    // report that did not get through.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with " << WEXITSTATUS(status);
    ASSERT_GE(reported, 40);

    Defaults store(file);
    EXPECT_TRUE(store.openResult().ok());
    // The child may have saved one more value without getting to report it, so only the reported
    // indices are checked.
    for (int i = 0; i <= reported; ++i) {
        std::string name = "tessaron.test.burst." + std::to_string(i);
        ASSERT_EQ(store.find(IntKey{name}), std::optional<std::int64_t>(i * 3)) << name;
    }
    EXPECT_TRUE(store.set(settings::welcomeSeen, true).ok());
}

TEST(Defaults, UnreadableFilesAreMovedAsideAndAFreshStoreMade) {
    TempXdg xdg;
    const fs::path folder = xdg.config() / "tessaron";
    const fs::path file = folder / "defaults.sqlite3";
    ASSERT_TRUE(makeFolders(folder).ok());

    // A valid SQLite file whose defaults table lacks the key and value columns. SQLite itself
    // opens it without complaint, so the damage shows only when the table is used or its shape is
    // looked at.
    auto tableOfWrongShape = [&] {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE defaults (a INTEGER); INSERT INTO defaults VALUES (5);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    };
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"garbage bytes",
         [&] { ASSERT_TRUE(writeFileAtomically(file, std::string(5000, '\x5a') + "not a store").ok()); }},
        {"a table of another shape", tableOfWrongShape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Leftovers of the case before are removed, so that the single broken file counted at the
        // end belongs to this case.
        for (const auto& old : brokenFiles(folder)) fs::remove_all(old);
        fs::remove_all(file);
        c.make();
        // Read before the store sees the file, to prove later that moving it aside changed no
        // byte.
        const std::string before = readWhole(file);
        {
            testing::internal::CaptureStderr();
            Defaults store(file);
            std::string log = testing::internal::GetCapturedStderr();
            EXPECT_NE(log.find("Tessaron: "), std::string::npos);
            // The result goes on telling of the corrupt file although a fresh store has taken its
            // place, as the set() further down shows.
            EXPECT_EQ(store.openResult().failure, StoreFailure::corrupt);
            ASSERT_FALSE(store.movedAside().empty());
            EXPECT_EQ(store.movedAside().parent_path(), folder);
            EXPECT_TRUE(readWhole(store.movedAside()) == before)
                << "the kept file differs from what was there";
            EXPECT_FALSE(store.contains(settings::theme));
            EXPECT_TRUE(store.set(settings::theme, "night").ok());
        }
        // A second opening has to find the fresh store in order: it reports success, reads the
        // value back and moves nothing more, so the count of broken files stays at one.
        Defaults reopened(file);
        EXPECT_TRUE(reopened.openResult().ok());
        EXPECT_EQ(reopened.get(settings::theme), "night");
        EXPECT_EQ(brokenFiles(folder).size(), 1u);
    }
}

TEST(Defaults, StaleLogOfABrokenStoreMovesAsideWithIt) {
    TempXdg xdg;
    const fs::path folder = xdg.config() / "tessaron";
    const fs::path file = folder / "defaults.sqlite3";
    ASSERT_TRUE(makeFolders(folder).ok());
    ASSERT_TRUE(
        writeFileAtomically(file, "garbage, not a database at all, long enough to have a header").ok());
    // SQLite finds a write-ahead log by adding -wal to the database's path, so a log left here
    // would lie beside the fresh store as if it belonged to it.
    ASSERT_TRUE(writeFileAtomically(fs::path(file.string() + "-wal"), "old log").ok());
    Defaults store(file);
    ASSERT_FALSE(store.movedAside().empty());
    // The log takes the new name of its database plus the same ending, so the two still belong
    // together where they are kept.
    EXPECT_EQ(readWhole(store.movedAside().string() + "-wal"), "old log");
    EXPECT_TRUE(store.set(settings::listenOn, true).ok());
    EXPECT_TRUE(store.get(settings::listenOn));
}

TEST(Defaults, WithoutAFileValuesLiveInMemoryAndTheFailureIsLoggedOnce) {
    TempXdg xdg;
    // The store's folder would have to be made inside a plain file.
    ASSERT_TRUE(writeFileAtomically(xdg.root() / "plain", "x").ok());
    testing::internal::CaptureStderr();
    {
        Defaults store(xdg.root() / "plain" / "defaults.sqlite3");
        EXPECT_EQ(store.openResult().failure, StoreFailure::open);
        // The value is taken into memory, yet the result still says that it was not saved and
        // carries a nonzero code.
        StoreResult first = store.set(settings::exportKind, "gif");
        EXPECT_EQ(first.failure, StoreFailure::write);
        EXPECT_NE(first.code, 0);
        EXPECT_EQ(store.set(settings::exportKind, "png").failure, StoreFailure::write);
        EXPECT_EQ(store.remove(settings::exportKind).failure, StoreFailure::write);
        EXPECT_TRUE(store.set(settings::exportSound, false).failure == StoreFailure::write);
        EXPECT_FALSE(store.get(settings::exportSound));
    }
    // The store is gone by now, so anything its destructor printed counts as well. Three failed
    // sets and a failed remove follow the failed opening and may give only one message between
    // them.
    std::string log = testing::internal::GetCapturedStderr();
    size_t saves = 0;
    for (size_t at = log.find("Tessaron: could not save"); at != std::string::npos;
         at = log.find("Tessaron: could not save", at + 1)) {
        ++saves;
    }
    EXPECT_EQ(saves, 1u) << log;
}

// A store that opened and then cannot be written (here another connection holds the write lock) tells
// once, until a write goes through again; one that never opened does not tell at all.
TEST(Defaults, WritesThatStartFailingTellOnce) {
    TempXdg xdg;
    const fs::path file = xdg.config() / "tessaron" / "defaults.sqlite3";
    ASSERT_TRUE(makeFolders(file.parent_path()).ok());
    int told = 0;
    testing::internal::CaptureStderr();
    {
        Defaults store(file);
        store.onWriteFailing([&] { ++told; });
        ASSERT_TRUE(store.set(settings::theme, "night").ok());
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        // An exclusive transaction on a second connection keeps the store from writing until the
        // COMMIT below.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        // Two failures in a row with no success between them: the callback runs for the first
        // alone.
        EXPECT_FALSE(store.set(settings::theme, "dusk").ok());
        EXPECT_FALSE(store.set(settings::theme, "paper").ok());
        EXPECT_EQ(told, 1);
        // Whoever asks while writes fail is told at once (the start's own writes can fail first).
        int toldLate = 0;
        // From here on a counter of its own is used, so `told` keeps the value 1 for the check at
        // the end.
        store.onWriteFailing([&] { ++toldLate; });
        EXPECT_EQ(toldLate, 1);
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        // The write that goes through ends the failing state, so the callback registered next is
        // not run at once and toldLate stays at 1.
        EXPECT_TRUE(store.set(settings::theme, "slate").ok());
        store.onWriteFailing([&] { ++toldLate; });
        EXPECT_EQ(toldLate, 1);
    }
    {
        ASSERT_TRUE(writeFileAtomically(xdg.root() / "plain", "x").ok());
        Defaults store(xdg.root() / "plain" / "defaults.sqlite3");
        store.onWriteFailing([&] { ++told; });
        EXPECT_FALSE(store.set(settings::theme, "night").ok());
    }
    testing::internal::GetCapturedStderr();
    // The one call came from the locked store; the store that never opened added none, although
    // its write failed too.
    EXPECT_EQ(told, 1);
}

TEST(Defaults, AnotherThreadMayWriteWhileTheMainThreadReads) {
    TempXdg xdg;
    Defaults store(xdg.config() / "t.sqlite3");
    // The single writer only counts upwards, so the reader may miss values but must never see one
    // smaller than the last it saw.
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) store.set(settings::playlistIndex, i);
    });
    std::int64_t last = 0;
    for (int i = 0; i < 2000; ++i) {
        std::int64_t now = store.get(settings::playlistIndex);
        EXPECT_GE(now, last);
        last = now;
    }
    // Joined before the last check, as the final value 199 is certain to be written only once the
    // thread has ended.
    writer.join();
    EXPECT_EQ(store.get(settings::playlistIndex), 199);
}

// Writes a row as a damaged or hostile store would hold it, past every check of set().
void putRaw(const fs::path& file, std::string_view key, const std::string& text) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* put = nullptr;
    // The table has to exist already, so a store must have been opened on this file before. A row
    // with the same key is replaced.
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO defaults (key, value) VALUES (?1, ?2)", -1, &put,
                                 nullptr),
              SQLITE_OK);
    // The length is passed because a string_view need not end in a zero byte, and SQLITE_TRANSIENT
    // makes SQLite take its own copy.
    sqlite3_bind_text(put, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(db);
}

// Gives the folder's entries, whatever their names. With an error code passed in, a folder that
// does not exist yields an empty list instead of an exception.
std::vector<fs::path> keptCopies(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) found.push_back(entry.path());
    return found;
}

// Builds a JSON object around a chain of nested ones: nested(2) gives {"layers": [], "zz":
// {"a":{"a":0}}}, so the whole is one level deeper than `levels`.
std::string nested(int levels) {
    std::string text = "{\"layers\": [], \"zz\": ";
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    text += "0";
    text += std::string(static_cast<std::size_t>(levels), '}');
    return text + "}";
}

// Each damaged row is copied aside byte for byte before anything can overwrite it, reads as absent, and
// stays one copy however often the store is opened; the other rows read as before.
TEST(Defaults, UnreadableValuesAreKeptAsideOnceAndReadAsAbsent) {
    TempXdg xdg;
    const fs::path file = Defaults::standardPath();
    {
        // This first opening makes the table that putRaw() needs, and the theme is the intact row
        // that has to survive among the damaged ones.
        Defaults store(file);
        ASSERT_TRUE(store.set(settings::theme, "paper").ok());
    }
    struct Case {
        const char* what;
        std::string_view key;
        std::string text;
    };
    // The padding alone is as long as the cap, so the text around it takes the value over,
    // whatever the cap is.
    const std::string hugeLook = "{\"layers\": [], \"pad\": \"" + std::string(lookValueBytes, 'x') + "\"}";
    // Every case has a key of its own, as a second row under one key would replace the first and
    // spoil the counts below. A filler as long as the cap goes over it through its quotes or
    // brackets: with a cap of 100, a name of 100 characters takes 102 with its quotes. The number
    // is a 1 followed by as many zeros as its cap has bytes, hence one byte too long.
    const Case cases[] = {
        {"a presets list cut short", settings::presets.name, R"([{"id": "halftone.mine", "name": "Mi)"},
        {"a look nested 70,000 levels deep", settings::stack.name, nested(70000)},
        {"a look past its size", settings::scenes.name, hugeLook},
        {"a table nested just too deep", settings::tempo.name,
         std::string(maxJsonDepth + 1, '[') + std::string(maxJsonDepth + 1, ']')},
        // Every other kind of value has its cap too (many links, a playlist, a name, a number).
        {"links past their size", settings::mappings.name,
         "[\"" + std::string(settings::mappings.maxBytes, 'x') + "\"]"},
        {"a playlist past its size", settings::playlist.name,
         "[\"" + std::string(settings::playlist.maxBytes, 'x') + "\"]"},
        {"a name past its size", settings::miniDevice.name,
         "\"" + std::string(settings::miniDevice.maxBytes, 'x') + "\""},
        {"a number past its size", settings::panelWidth.name, "1" + std::string(scalarValueBytes, '0')},
    };
    for (const auto& c : cases) putRaw(file, c.key, c.text);
    // One level less than the table that is refused, so the two together pin the depth limit from
    // both sides. It is not among the cases and must not be listed as unreadable.
    putRaw(file, settings::listenSyncs.name, std::string(maxJsonDepth, '[') + std::string(maxJsonDepth, ']'));

    // The first run makes the copies; the other two meet the same damaged rows and must list them
    // again without adding a file.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Defaults store(file);
        EXPECT_TRUE(store.openResult().ok());
        EXPECT_EQ(store.get(settings::theme), "paper");
        EXPECT_TRUE(store.contains(settings::listenSyncs)) << "a value just within the depth limit reads";
        ASSERT_EQ(store.unreadable().size(), std::size(cases));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A JsonKey takes any type, so false here means that the row counts as absent, not
            // that its type does not fit.
            EXPECT_FALSE(store.contains(JsonKey{c.key}));
            auto it = std::find_if(store.unreadable().begin(), store.unreadable().end(),
                                   [&](const UnreadableValue& u) { return u.key == c.key; });
            ASSERT_NE(it, store.unreadable().end());
            ASSERT_FALSE(it->keptAt.empty());
            EXPECT_EQ(it->keptAt.parent_path(), xdg.data() / "tessaron" / "Unreadable");
            EXPECT_TRUE(readWhole(it->keptAt) == c.text) << "the copy differs from the stored text";
        }
        EXPECT_EQ(keptCopies(xdg.data() / "tessaron" / "Unreadable").size(), std::size(cases));
    }
    // A set replaces the damaged row; a value past its size is refused, leaves the store as it was and
    // is told by its key.
    Defaults store(file);
    std::vector<std::string> refused;
    store.onValueRefused([&](std::string_view key) { refused.emplace_back(key); });
    EXPECT_TRUE(store.set(settings::presets, nlohmann::json::array()).ok());
    // This text is well-formed and shallow, so it parses here, and its size is the only ground for
    // refusing it.
    EXPECT_EQ(store.set(settings::stack, nlohmann::json::parse(hugeLook)).failure, StoreFailure::value);
    EXPECT_FALSE(store.contains(settings::stack));
    EXPECT_EQ(store.set(settings::theme, std::string(settings::theme.maxBytes, 'x')).failure,
              StoreFailure::value);
    EXPECT_EQ(store.get(settings::theme), "paper");
    // Keys are told in the order of the refusals; presets is missing because its set() was
    // accepted.
    EXPECT_EQ(refused, (std::vector<std::string>{std::string(settings::stack.name),
                                                 std::string(settings::theme.name)}));
}

// Every key carries a cap, each within the largest a start reads without stalling.
TEST(Defaults, EveryKeyHasAByteCap) {
    for (const SettingsKeyInfo& key : settings::allKeys()) {
        EXPECT_GT(key.maxBytes, 0u) << key.name;
        EXPECT_LE(key.maxBytes, lookValueBytes) << key.name;
    }
}

// A reader that had to drop part of a value keeps the stored value aside, once, and lists it once.
TEST(Defaults, APartlyReadValueIsKeptAsideOnce) {
    TempXdg xdg;
    Defaults store(Defaults::standardPath());
    // Valid JSON that the store itself can read: whether a channel of 300 makes sense is for the
    // reader of the links to judge, who then hands the value to keepUnreadable().
    const nlohmann::json links = nlohmann::json::parse(R"([{"channel": 300}])");
    store.keepUnreadable(settings::mappings.name, links);
    store.keepUnreadable(settings::mappings.name, links);
    ASSERT_EQ(store.unreadable().size(), 1u);
    EXPECT_EQ(store.unreadable()[0].key, settings::mappings.name);
    // Compared as parsed JSON, not byte by byte, because the value was handed over as an object
    // and its spacing may differ in the copy.
    EXPECT_EQ(nlohmann::json::parse(readWhole(store.unreadable()[0].keptAt)), links);
    EXPECT_EQ(keptCopies(xdg.data() / "tessaron" / "Unreadable").size(), 1u);
}

TEST(Defaults, SaysWhenAnUnreadableValueCouldNotBeKept) {
    TempXdg xdg;
    const fs::path file = Defaults::standardPath();
    { Defaults store(file); }
    putRaw(file, settings::presets.name, "[{");
    ASSERT_TRUE(makeFolders(xdg.data() / "tessaron").ok());
    // A plain file where the folder of copies belongs makes keeping any copy fail.
    ASSERT_TRUE(writeFileAtomically(xdg.data() / "tessaron" / "Unreadable", "a file, not a folder").ok());
    testing::internal::CaptureStderr();
    Defaults store(file);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(store.unreadable().size(), 1u);
    EXPECT_EQ(store.unreadable()[0].key, settings::presets.name);
    // The damaged value is still listed; an empty keptAt is the sign that no copy of it exists.
    EXPECT_TRUE(store.unreadable()[0].keptAt.empty());
    EXPECT_NE(log.find("no copy of it could be kept"), std::string::npos) << log;
}

// What lies in the store's place is never opened unless it is a plain file, and never moved: a pipe
// would block start-up for good, a device would read for ever.
TEST(Defaults, SomethingOtherThanAFileInItsPlaceIsLeftAlone) {
    TempXdg xdg;
    const fs::path folder = xdg.config() / "tessaron";
    const fs::path file = folder / "defaults.sqlite3";
    ASSERT_TRUE(makeFolders(folder).ok());
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a link that leads nowhere", [&] { fs::create_symlink(xdg.root() / "elsewhere", file); }},
        {"a folder", [&] { fs::create_directory(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all does not follow links, so it deletes the link of the case before and not what
        // it points to.
        fs::remove_all(file);
        c.make();
        // symlink_status looks at the entry itself, so a link that had been replaced by a file
        // would show as a change of type.
        const fs::file_status before = fs::symlink_status(file);
        testing::internal::CaptureStderr();
        {
            Defaults store(file);
            EXPECT_EQ(store.openResult().failure, StoreFailure::open);
            EXPECT_TRUE(store.movedAside().empty());
            EXPECT_EQ(store.set(settings::theme, "night").failure, StoreFailure::write);
            EXPECT_EQ(store.get(settings::theme), "night");
        }
        EXPECT_NE(testing::internal::GetCapturedStderr().find("left as it is"), std::string::npos);
        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
        EXPECT_TRUE(brokenFiles(folder).empty());
        // Opening a dangling link in order to create a file would make its target, so the target's
        // absence shows that nothing was written through the link.
        EXPECT_FALSE(fs::exists(xdg.root() / "elsewhere"));
    }
}

// A good store that cannot be opened at the moment stays where it is, byte for byte, and the run goes
// on in memory; the next run that can open it finds every value.
TEST(Defaults, AGoodStoreThatCannotBeOpenedIsLeftUntouched) {
    TempXdg xdg;
    const fs::path folder = xdg.config() / "tessaron";
    const fs::path file = folder / "defaults.sqlite3";
    {
        Defaults store(file);
        ASSERT_TRUE(store.set(settings::theme, "paper").ok());
    }
    // Read once the block has closed the store, so the bytes are settled and can be compared at
    // the end.
    const std::string before = readWhole(file);

    {
        SCOPED_TRACE("no descriptor left");
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
        int lowest = dup(0);  // the lowest free descriptor: a limit there leaves none to open
        ASSERT_GE(lowest, 0);
        close(lowest);
        rlimit tight = old;
        // The limit is one more than the highest number allowed: if dup() gave 7, a limit of 7
        // forbids 7 and everything above it, while the descriptors already open go on working.
        tight.rlim_cur = static_cast<rlim_t>(lowest);
        // Started before the limit drops, because the capture opens a temporary file of its own.
        testing::internal::CaptureStderr();
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        // Results are gathered in locals and judged only after the old limit is back, since checks
        // and their reports may need descriptors themselves.
        StoreFailure failure;
        bool moved = false;
        std::string theme;
        {
            Defaults store(file);
            failure = store.openResult().failure;
            moved = !store.movedAside().empty();
            store.set(settings::theme, "night");
            theme = store.get(settings::theme);
        }
        setrlimit(RLIMIT_NOFILE, &old);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(failure, StoreFailure::open);
        EXPECT_FALSE(moved);
        EXPECT_EQ(theme, "night");
    }
    {
        SCOPED_TRACE("a folder that cannot be written");
        // Root may write anywhere: the child gives up root first, so the folder's mode counts.
        if (geteuid() == 0) {
            // The files are given to the user the child will become, so that it is the folder's
            // mode and not a foreign owner that stops it.
            for (const auto& entry : fs::recursive_directory_iterator(xdg.root()))
                ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
            // The iterator visits what lies below the root but not the root itself.
            ASSERT_EQ(chown(xdg.root().c_str(), 65534, 65534), 0);
        }
        // Without write permission the store can still be found and read, but nothing can be
        // created or renamed beside it.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The group goes first: once the user id is given up, the process may no longer change
            // its group.
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
            // Each failed check sets a bit of its own, so an exit code of 3 means that both
            // failed; 100 stands for not getting rid of root.
            int code = 0;
            {
                Defaults store(file);
                if (!store.movedAside().empty()) code |= 1;
                store.set(settings::theme, "night");
                if (store.get(settings::theme) != "night") code |= 2;
            }
            // _exit runs no destructors, so the block above has to close the store first.
            _exit(code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Write permission comes back before the first check that could end the test, so the
        // folder is not left locked whatever the child did.
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: moved aside, 2: the value was not kept in memory";
    }
    // Covers both attempts at once: neither may have moved the file or changed a byte, and "night"
    // must have stayed in the memory of those runs.
    EXPECT_TRUE(brokenFiles(folder).empty());
    EXPECT_TRUE(readWhole(file) == before) << "the store changed";
    Defaults store(file);
    EXPECT_TRUE(store.openResult().ok());
    EXPECT_EQ(store.get(settings::theme), "paper");
}

}  // namespace
}  // namespace tessaron
