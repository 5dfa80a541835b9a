// The library's records: their JSON, the file "Exports.json" (limit, damaged records, keeping an unreadable
// file aside), loudness values, sizes and first frames of outputs, finding moved files, display texts.
#include "export/export_record.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>

#include "audio/song_analysis.h"
#include "platform/core/bookmark.h"
#include "platform/core/file_io.h"
#include "platform/core/folders.h"
#include "platform/core/guarded_file.h"
#include "platform/core/json.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Fills each key that the live record below must leave out, so a field lost in toJSON or fromJSON
// makes the records unequal. A new optional field belongs here and in that key list.
ExportRecord fullRecord() {
    ExportRecord r;
    r.made = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14) + 5h + 21min;
    r.title = "Night Drive";
    r.artist = "Kite";
    r.scene = "Neon";
    r.song = "/music/night drive.flac";
    r.start = 12;
    r.end = 90;
    r.part = StoredPair{0.1, 0.75};
    r.framings = {{"reel", {0.25, 0.5}}, {"square", {0.5, 0.5}}};
    r.quality = "hd";
    r.kind = "hevc";
    r.stillAt = 42;
    r.sound = true;
    // The length 7 is given because the bookmark holds a zero byte: built from the literal alone,
    // the string would end after four characters.
    r.videos = {{"/videos/Night Drive.mov", std::string("TSB1\0\x01\xff", 7), "reel", 1080, 1920, 30}};
    r.levels = std::vector<float>{0.0f, 0.5f, 1.0f};
    r.number = 7;
    r.tape = "rainbow";
    return r;
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string readText(const fs::path& file) {
    std::string text;
    readFile(file, text);
    return text;
}

TEST(ExportRecordJson, RoundTripsEveryFieldAndLeavesOutAbsentOnes) {
    const ExportRecord full = fullRecord();
    const Json json = full.toJSON();
    EXPECT_EQ(json["made"], "2026-12-14T05:21:00Z");
    EXPECT_EQ(json["id"], full.id.text());
    EXPECT_EQ(ExportRecord::fromJSON(json), full);

    // A live recording: nothing optional is written, not even as null.
    ExportRecord live;
    live.title = "Live";
    live.sound = true;
    const Json liveJson = live.toJSON();
    for (const char* key : {"artist", "scene", "song", "start", "end", "part", "quality", "kind", "stillAt",
                            "levels", "number", "tape"})
        EXPECT_FALSE(liveJson.contains(key)) << key;
    EXPECT_FALSE(liveJson["videos"].is_null());
    EXPECT_EQ(ExportRecord::fromJSON(liveJson), live);

    ExportSongSetup setup{"part", StoredPair{0.2, 0.4}, {{"stage", {0.5, 0.5}}}};
    EXPECT_EQ(ExportSongSetup::fromJSON(setup.toJSON()), setup);
    EXPECT_FALSE(ExportSongSetup{}.toJSON().contains("what"));
    EXPECT_EQ(ExportSongSetup::fromJSON(parseJson(R"({"what":"wholeSong"})").value()), std::nullopt);
}

TEST(ExportRecordJson, RequiredKeysMustBeThereAndUnknownOnesAreIgnored) {
    // Unknown keys stand both in the record ("future") and in its video ("extra"), so reading must
    // skip them at both levels.
    const Json good =
        parseJson(R"({"id":"3F2504E0-4F89-41D3-9A0C-0305E82C3301","made":"2026-12-14T06:21:00+01:00",
        "title":"T","framings":{},"sound":false,"videos":[{"path":"/v.mp4","format":"wide","width":1920,
        "height":1080,"fps":60,"extra":1}],"future":{"a":[1]}})")
            .value();
    const std::optional<ExportRecord> read = ExportRecord::fromJSON(good);
    ASSERT_TRUE(read);
    // 06:21 at +01:00 is 05:21 UTC, so the offset must be applied on reading.
    EXPECT_EQ(isoDateText(read->made), "2026-12-14T05:21:00Z");
    EXPECT_EQ(read->artist, std::nullopt);
    EXPECT_EQ(read->levels, std::nullopt);
    EXPECT_EQ(read->tape, std::nullopt);

    for (const char* key : {"id", "made", "title", "framings", "sound", "videos"}) {
        Json bad = good;
        bad.erase(key);
        EXPECT_EQ(ExportRecord::fromJSON(bad), std::nullopt) << key;
    }
    // An optional key may be absent but not malformed: "start" as text, or one text among the
    // levels, refuses the whole record instead of being read as missing.
    const struct {
        const char* key;
        Json value;
    } wrong[] = {{"made", "yesterday"}, {"sound", "yes"}, {"start", "12"}, {"levels", Json::array({"x"})}};
    for (const auto& w : wrong) {
        Json bad = good;
        bad[w.key] = w.value;
        EXPECT_EQ(ExportRecord::fromJSON(bad), std::nullopt) << w.key;
    }
    Json badVideo = good;
    badVideo["videos"][0].erase("fps");
    EXPECT_EQ(ExportRecord::fromJSON(badVideo), std::nullopt);
    badVideo = good;
    // A bookmark may be absent, as in the good record, but once there it must decode as base64, or
    // the whole record is refused.
    badVideo["videos"][0]["bookmark"] = "not base64!";
    EXPECT_EQ(ExportRecord::fromJSON(badVideo), std::nullopt);
}

// Gives each test its own data folder. xdg is a member, so it is constructed before the
// constructor's body asks for dataFolder().
class ExportLibraryFile : public ::testing::Test {
protected:
    ExportLibraryFile() { fs::create_directories(dataFolder()); }
    testkit::TempXdg xdg;
    fs::path file() const { return dataFolder() / "Exports.json"; }
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dataFolder()))
            if (e.path().filename().string().starts_with("Exports.json.unreadable-"))
                found.push_back(e.path());
        return found;
    }
};

TEST_F(ExportLibraryFile, StoresTheNewestTwoHundredCompactly) {
    EXPECT_EQ(ExportRecord::storeURL(), file());
    EXPECT_TRUE(fs::is_directory(dataFolder()));
    // The list runs from newest to oldest, so the cut falls at its end: of Export 0 to Export 249,
    // store keeps 0 to 199.
    std::vector<ExportRecord> list(250);
    for (std::size_t i = 0; i < list.size(); ++i) list[i].title = "Export " + std::to_string(i);
    ExportRecord::store(list);
    EXPECT_EQ(readText(file()).find('\n'), std::string::npos);

    const std::vector<ExportRecord> read = ExportRecord::load();
    ASSERT_EQ(read.size(), 200u);
    EXPECT_EQ(read.front(), list.front());
    EXPECT_EQ(read.back().title, "Export 199");
    EXPECT_TRUE(asideFiles().empty());
}

TEST_F(ExportLibraryFile, ASongNamedInAnotherEncodingCostsTheOthersNothing) {
    std::vector<ExportRecord> list(2);
    list[0].title = "Caf\u00e9";
    list[0].song = "/music/caf\xe9 latin1.mp3";  // a Latin-1 file name
    list[1].title = "Export 1";
    EXPECT_TRUE(ExportRecord::store(list));

    const std::vector<ExportRecord> read = ExportRecord::load();
    ASSERT_EQ(read.size(), 2u);
    // The lone byte 0xe9 is not valid UTF-8, which JSON text needs, so it comes back as U+FFFD.
    // The song then differs from the one stored, which is why list[0] is compared by field and not
    // as a whole.
    EXPECT_EQ(read[0].song, "/music/caf\uFFFD latin1.mp3");
    EXPECT_EQ(read[0].title, list[0].title);
    EXPECT_EQ(read[1], list[1]);
}

TEST_F(ExportLibraryFile, ADamagedRecordCostsOnlyItselfAndTheOldFileIsKeptAside) {
    std::vector<ExportRecord> list(3);
    for (std::size_t i = 0; i < list.size(); ++i) list[i].title = "Export " + std::to_string(i);
    // Built from toJSON instead of by store, so that one record can be broken first. Breaking the
    // middle one shows that reading goes on past it.
    Json array = Json::array();
    for (const ExportRecord& r : list) array.push_back(r.toJSON());
    array[1].erase("videos");
    const std::string damaged = jsonText(array, JsonStyle::compact).value();
    writeText(file(), damaged);

    std::vector<ExportRecord> read = ExportRecord::load();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], list[0]);
    EXPECT_EQ(read[1], list[2]);
    EXPECT_EQ(readText(file()), damaged);  // nothing is touched until the library is stored

    // The new export goes in at the front, as the newest. This store replaces the damaged file, so
    // the old bytes must be set aside first or the broken record would be lost for good.
    read.insert(read.begin(), ExportRecord{});
    ExportRecord::store(read);
    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readText(aside[0]), damaged);
    EXPECT_EQ(ExportRecord::load(), read);

    ExportRecord::store(read);  // kept aside once only
    EXPECT_EQ(asideFiles().size(), 1u);
}

TEST_F(ExportLibraryFile, AFileThatIsNoListIsKeptAsideBeforeTheFirstStore) {
    // Valid JSON of the wrong type, a list cut off in the middle, and an empty file. The empty
    // file counts as unreadable, unlike a missing one, which leaves nothing aside.
    for (const char* text : {"{\"not\":\"a list\"}", "[{\"id\":", ""}) {
        for (const fs::path& p : asideFiles()) fs::remove(p);
        writeText(file(), text);
        EXPECT_TRUE(ExportRecord::load().empty()) << text;
        ExportRecord::store({ExportRecord{}});
        const std::vector<fs::path> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(readText(aside[0]), text);
        EXPECT_EQ(ExportRecord::load().size(), 1u);
    }
}

// A library file that is a named pipe, a link to a device or far too large is refused unread (a hang here
// is the fault) and named; one with more records than a store keeps is read up to the newest. Each is
// kept aside whole before the next store replaces it.
TEST_F(ExportLibraryFile, SpecialHugeAndOverfullFilesAreKeptAsideBeforeTheFirstStore) {
    // One record over the limit is the smallest overfull library: load must drop just the last,
    // oldest one.
    std::vector<ExportRecord> many(ExportRecord::maxStored + 1);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].title = "Export " + std::to_string(i);
    Json array = Json::array();
    for (const ExportRecord& r : many) array.push_back(r.toJSON());
    const std::string overfull = jsonText(array, JsonStyle::compact).value();
    struct Case {
        const char* name;
        // An ASSERT in one of these functions returns from that function only, so after a failed
        // make the test still goes on to load.
        std::function<void()> make;
        // Whether load hands the path back through its out parameter. An overfull file is read, so
        // its path stays empty, yet it is still kept aside.
        bool refused;
        std::size_t records;
        // Must not open the kept pipe or device: a pipe without a writer would block, and
        // /dev/zero never ends. Those two cases look at the file type or the link itself.
        std::function<bool(const fs::path&)> keptWhole;
    };
    const std::uint64_t limit = guardedByteLimit(GuardedKind::exportLibrary);
    const Case cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }, true, 0,
         [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
        {"device", [&] { fs::create_symlink("/dev/zero", file()); }, true, 0,
         [](const fs::path& p) { return fs::read_symlink(p) == "/dev/zero"; }},
        {"huge",
         [&] {
             writeText(file(), "[");
             fs::resize_file(file(), limit + 1);
         },
         true, 0, [&](const fs::path& p) { return fs::file_size(p) == limit + 1; }},
        {"overfull", [&] { writeText(file(), overfull); }, false, ExportRecord::maxStored,
         [&](const fs::path& p) { return readText(p) == overfull; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& p : asideFiles()) fs::remove(p);
        // mkfifo and create_symlink fail on an existing path, so the library stored in the round
        // before has to go first.
        fs::remove(file());
        c.make();
        fs::path refused;
        const std::vector<ExportRecord> read = ExportRecord::load(&refused);
        EXPECT_EQ(read.size(), c.records);
        EXPECT_EQ(refused, c.refused ? file() : fs::path());
        if (!read.empty()) {
            EXPECT_EQ(read.front(), many.front());
        }
        ExportRecord::store(read);
        const std::vector<fs::path> aside = asideFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(c.keptWhole(aside[0]));
        EXPECT_EQ(ExportRecord::load().size(), c.records);
    }
}

// A process storing the library without pause is killed with SIGKILL forty times, each time a moment
// after a save wrote its temporary file (every fourth time while it is parked right there, the other
// times at moments spread evenly over the next 400 µs, so the kills fall on every step of the save). The
// library is then always whole, and the next start's clean-up leaves no temporary behind.
int g_savesFd = -1;
bool g_parkInSave = false;

// Runs inside the child's atomic write and acts on one step: the temporary is written but has not
// yet replaced the library.
void noteSave(AtomicWriteStep step) {
    if (step != AtomicWriteStep::tempWritten) return;
    char written = 1;
    // One byte per save tells the parent that the temporary exists. _exit ends the child at once,
    // where exit would run the handlers and flush the buffers copied from the test process.
    if (write(g_savesFd, &written, 1) != 1) _exit(4);
    while (g_parkInSave) pause();
}

TEST_F(ExportLibraryFile, KilledStoresLeaveNoTemporaryAfterTheNextStart) {
    std::vector<ExportRecord> list(ExportRecord::maxStored);
    for (std::size_t i = 0; i < list.size(); ++i) list[i].title = "Export " + std::to_string(i);
    constexpr int kills = 40;
    constexpr int parked = kills / 4;
    int leftBehind = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const bool park = kill % 4 == 0;
        // The unparked kills' delays: 0 µs, then evenly up to 400 µs.
        const int unparked = kill - kill / 4 - 1;
        // Ten of the 40 kills are parked, so the other 30 are numbered 0 to 29 and divided by 29:
        // kill 1 waits 0 µs, kill 5 is number 3 and waits 41 µs, kill 39 is number 29 and waits
        // 400 µs. Parked kills do not use the value.
        const auto delay = std::chrono::microseconds(400 * unparked / (kills - parked - 1));
        int saves[2];
        ASSERT_EQ(pipe(saves), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(saves[0]);
            g_savesFd = saves[1];
            g_parkInSave = park;
            setAtomicWriteHookForTesting(noteSave);
            // Without end, so the child cannot return into the test and run the remaining tests a
            // second time.
            for (;;) ExportRecord::store(list);
        }
        // With the parent's write end closed, a child that dies before its first save makes the
        // read below return 0 instead of blocking for ever.
        close(saves[1]);
        char written = 0;
        ASSERT_EQ(read(saves[0], &written, 1), 1);
        if (!park) std::this_thread::sleep_for(delay);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        // Closed only after the kill: a child still saving would otherwise write to a pipe without
        // a reader and could end by SIGPIPE instead.
        close(saves[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        // The file may be missing: kill 0 is parked in the very first store, before any library
        // has taken its place.
        if (fs::exists(file())) {
            EXPECT_EQ(ExportRecord::load().size(), list.size()) << "after kill " << kill;
        }
        leftBehind += removeAtomicWriteLeftovers(dataFolder());
        for (const auto& entry : fs::directory_iterator(dataFolder()))
            ASSERT_EQ(entry.path(), file()) << "left after kill " << kill;
    }
    // Only the ten parked kills are sure to leave a temporary. A timed kill may fall after it has
    // become the library, so the count is a lower bound.
    EXPECT_GE(leftBehind, parked) << "every store parked in its write leaves its temporary";
}

TEST_F(ExportLibraryFile, NoFileIsAnEmptyLibraryWithNothingKeptAside) {
    EXPECT_TRUE(ExportRecord::load().empty());
    ExportRecord::store({});
    EXPECT_EQ(readText(file()), "[]");
    EXPECT_TRUE(asideFiles().empty());
}

TEST(ExportRecordLevels, ReadsTheMiddleOfEachSlice) {
    SongAnalysis a;
    a.frameRate = 10;
    a.offset = 0;
    for (int i = 0; i <= 480; ++i) a.level.push_back(static_cast<float>(i) / 10.0f);  // level = time
    const std::optional<std::vector<float>> values = ExportRecord::levelsOf(&a, 48, 0, 48);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 48u);
    // The slices are one second long. Slice 0 is read at 0.5 s, where the level is 0.5, and
    // dividing by 48, the curve's highest value, gives about 0.0104.
    for (int k = 0; k < 48; ++k) EXPECT_NEAR((*values)[k], (k + 0.5) / 48.0, 1e-5) << k;

    // Held at the curve's ends outside it.
    const std::vector<float> outside = ExportRecord::levelsOf(&a, 2, -100, 100).value();
    // Two slices of 100 s have their middles at -50 s and 50 s, both off the curve. The first
    // takes the curve's first value, 0, the second its last, 48, which scales to 1.
    EXPECT_FLOAT_EQ(outside[0], 0.0f);
    EXPECT_FLOAT_EQ(outside[1], 1.0f);

    SongAnalysis silent;
    silent.level.assign(100, 0.0f);
    // Silence has no peak to divide by, and must still give zeros, not NaN.
    EXPECT_EQ(ExportRecord::levelsOf(&silent, 48, 0, 1), std::vector<float>(48, 0.0f));

    // No analysis, a stretch of no length, a reversed one and an analysis without levels give no
    // values at all. Asking for zero slices is valid and gives an empty list.
    EXPECT_EQ(ExportRecord::levelsOf(nullptr, 48, 0, 48), std::nullopt);
    EXPECT_EQ(ExportRecord::levelsOf(&a, 48, 5, 5), std::nullopt);
    EXPECT_EQ(ExportRecord::levelsOf(&a, 48, 6, 5), std::nullopt);
    EXPECT_EQ(ExportRecord::levelsOf(&a, 0, 0, 48), std::vector<float>{});
    SongAnalysis empty;
    EXPECT_EQ(ExportRecord::levelsOf(&empty, 48, 0, 48), std::nullopt);
}

TEST(ExportRecordFiles, SizesFirstFramesAndMovedFiles) {
    testkit::TempXdg xdg;
    const fs::path root = xdg.home();
    fs::create_directories(root / "empty");
    fs::create_directories(root / "frames" / "deeper");
    writeText(root / "frames" / "000002.png", "22");
    writeText(root / "frames" / "000001.png", "1");
    writeText(root / "frames" / "Sound.m4a", "sound");
    writeText(root / "frames" / "deeper" / "x", "xyz");
    writeText(root / "movie.mp4", "12345");

    EXPECT_EQ(ExportRecord::diskSize(root / "missing"), std::nullopt);
    EXPECT_EQ(ExportRecord::diskSize(root / "empty"), 0u);
    // Files in subfolders count too: 2 + 1 + 5 + 3 bytes.
    EXPECT_EQ(ExportRecord::diskSize(root / "frames"), 11u);
    EXPECT_EQ(ExportRecord::diskSize(root / "movie.mp4"), 5u);

    EXPECT_EQ(ExportRecord::firstFrame(root / "frames"), root / "frames" / "000001.png");
    // Without a frame to pick, the path itself comes back, be it an empty folder or a single file.
    EXPECT_EQ(ExportRecord::firstFrame(root / "empty"), root / "empty");
    EXPECT_EQ(ExportRecord::firstFrame(root / "movie.mp4"), root / "movie.mp4");

    // Renamed in its folder, and moved into another export folder: the bookmark finds it both times.
    ExportRecord::Video video{
        (root / "movie.mp4").string(), makeBookmark(root / "movie.mp4"), "wide", 1920, 1080, 60};
    EXPECT_EQ(ExportRecord::resolveVideo(video), root / "movie.mp4");
    fs::rename(root / "movie.mp4", root / "renamed.mp4");
    EXPECT_EQ(ExportRecord::resolveVideo(video), root / "renamed.mp4");
    fs::rename(root / "renamed.mp4", root / "empty" / "moved.mp4");
    // Outside its old folder the file is found only if the caller names the new folder to search;
    // the bookmark alone gives nullopt.
    EXPECT_EQ(ExportRecord::resolveVideo(video), std::nullopt);
    EXPECT_EQ(ExportRecord::resolveVideo(video, {root / "empty"}), root / "empty" / "moved.mp4");

    // A different file now at the saved path is not the bookmarked one, but the path still answers.
    writeText(root / "movie.mp4", "other");
    EXPECT_EQ(ExportRecord::resolveVideo(video, {root / "empty"}), root / "empty" / "moved.mp4");
    video.bookmark.reset();
    EXPECT_EQ(ExportRecord::resolveVideo(video), root / "movie.mp4");
    video.path = (root / "gone.mp4").string();
    EXPECT_EQ(ExportRecord::resolveVideo(video), std::nullopt);
}

TEST(ExportRecordTexts, SubtitlesAndShapeTitles) {
    auto record = [](std::optional<std::string> kind, std::optional<double> start, std::optional<double> end,
                     std::optional<double> stillAt, std::optional<std::string> scene) {
        ExportRecord r;
        r.kind = std::move(kind);
        r.start = start;
        r.end = end;
        r.stillAt = stillAt;
        r.scene = std::move(scene);
        return r;
    };
    // mp4 adds no kind name, nor does an unknown kind such as "webm". A still shows its own moment
    // instead of the stretch from 0 to 60, and a start without an end counts as no stretch, hence
    // "Recorded live" for the GIF.
    const struct {
        ExportRecord r;
        const char* text;
    } cases[] = {
        {record("hevc", 12, 90, {}, "Neon"), "HEVC  \u00b7  0:12\u20131:30  \u00b7  Neon"},
        {record("mp4", 12, 90, {}, "Neon"), "0:12\u20131:30  \u00b7  Neon"},
        {record("proRes", 0, 5, {}, {}), "ProRes  \u00b7  0:00\u20130:05"},
        {record("frames", 0, 5, {}, {}), "Frames  \u00b7  0:00\u20130:05"},
        {record({}, {}, {}, {}, {}), "Recorded live"},
        {record("still", 0, 60, 42, {}), "Still at 0:42"},
        {record("gif", 12, {}, {}, {}), "GIF  \u00b7  Recorded live"},
        {record("webm", 1, 2, {}, {}), "0:01\u20130:02"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExportRecord::subtitle(c.r), c.text);

    ExportRecord::Video v;
    // An unknown stored format is shown as it stands, so such a record still has a title.
    for (auto [stored, title] : {std::pair{"stage", "Stage"},
                                 {"reel", "Reel"},
                                 {"post", "Post"},
                                 {"square", "Square"},
                                 {"wide", "Wide"},
                                 {"tiktok", "tiktok"}}) {
        v.format = stored;
        EXPECT_EQ(ExportRecord::shapeTitle(v), title);
    }
}

}  // namespace
}  // namespace tessaron
