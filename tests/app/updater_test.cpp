/*
 * Tests the updater without a network: the feed reader is passed in, the clock is set by hand and
 * waiting updates are reported through willInstallOnQuit. The updater makes its results visible on
 * the shared main queue, so a test drains it before looking, and the fixture drains it before and
 * after each test so that nothing is carried over. Release notes travel as Base64 JSON inside an
 * HTML comment. The helpers here build such texts and Updater::notesFrom reads them back, giving
 * no notes at all when a part is malformed or over a limit.
 */
#include "app/updater.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

// "tessaron-whats-new:" notes for the JSON text `json`, Base64 encoded.
std::string notesComment(const std::string& json) {
    // Three bytes make 24 bits, cut into four indexes of six bits each. A rest of one byte gives
    // two characters and "==", a rest of two gives three and "=": "Hi" becomes "SGk=".
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < json.size(); i += 3) {
        // The casts matter for bytes above 0x7F, such as those of the override character used
        // further down: a signed char would turn negative and push the index outside the alphabet.
        const unsigned v =
            (unsigned char)json[i] << 16 | (unsigned char)json[i + 1] << 8 | (unsigned char)json[i + 2];
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    if (json.size() - i == 1) {
        const unsigned v = (unsigned char)json[i] << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (json.size() - i == 2) {
        const unsigned v = (unsigned char)json[i] << 16 | (unsigned char)json[i + 1] << 8;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return "<p>Fixes</p><!-- tessaron-whats-new: " + out + " -->";
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() { MainQueue::shared().drain(); }
    ~UpdaterTest() override { MainQueue::shared().drain(); }
};

TEST_F(UpdaterTest, WithoutFeedNothingCanBeCheckedOrInstalled) {
    // An empty address, plain http, a local file and https without a host: none of them counts as
    // a feed, so canCheck stays false and the reader is not called.
    for (const std::string& feed : {std::string(), std::string("http://example.org/feed.xml"),
                                    std::string("file:///tmp/feed.xml"), std::string("https://")}) {
        int reads = 0;
        Updater updater(feed, [&](const std::string&) {
            ++reads;
            return std::optional<Updater::FeedItem>();
        });
        EXPECT_FALSE(updater.canCheck.get()) << feed;
        updater.checkForUpdates();
        updater.installUpdate();  // nothing waits: nothing happens
        MainQueue::shared().drain();
        EXPECT_EQ(reads, 0) << feed;
        EXPECT_FALSE(updater.ready.get().has_value()) << feed;
    }
    Updater plain;
    EXPECT_FALSE(plain.canCheck.get());
}

TEST_F(UpdaterTest, AnHttpsFeedCanBeChecked) {
    Updater updater("https://updates.example.org/feed.xml",
                    [](const std::string&) { return std::optional<Updater::FeedItem>(); });
    EXPECT_TRUE(updater.canCheck.get());
}

TEST_F(UpdaterTest, WaitingUpdateCarriesVersionAndNotesAndTheLaterReportWins) {
    Updater updater;
    int firstInstalls = 0, secondInstalls = 0;
    EXPECT_TRUE(
        updater.willInstallOnQuit("1.2", std::string("<p>No notes here</p>"), [&] { ++firstInstalls; }));
    EXPECT_FALSE(updater.ready.get().has_value()) << "set on the main queue, not at once";
    MainQueue::shared().drain();
    ASSERT_TRUE(updater.ready.get().has_value());
    EXPECT_EQ(updater.ready.get()->version, "1.2");
    // Notes that cannot be read do not hold back the update: it waits with its version alone.
    EXPECT_FALSE(updater.ready.get()->notes.has_value());

    // The second report replaces version, notes and install action together, so installUpdate runs
    // only the action that belongs to 1.3.
    updater.willInstallOnQuit("1.3", notesComment(R"({"version":"1.3","groups":[]})"),
                              [&] { ++secondInstalls; });
    MainQueue::shared().drain();
    ASSERT_TRUE(updater.ready.get().has_value());
    EXPECT_EQ(updater.ready.get()->version, "1.3");
    ASSERT_TRUE(updater.ready.get()->notes.has_value());
    EXPECT_EQ(updater.ready.get()->notes->version, "1.3");

    updater.installUpdate();
    EXPECT_EQ(firstInstalls, 0);
    EXPECT_EQ(secondInstalls, 1);
}

// One item's JSON, with the members given in `extra` added (or, for "-keys", "keys" left out).
std::string itemJson(
    const std::string& title = "Hi", const std::string& extra = "",
    const std::string& icon = R"(["XXX.XXX","X.X.X.X","XXX.XXX",".......","XXX.XXX","X.X.X.X","XXX.XXX"])") {
    // "-keys" is a switch and must not end up in the JSON. Any other extra text is put straight
    // behind the last member, so it has to bring its own leading comma.
    std::string keys = extra == "-keys" ? "" : R"(,"keys":["Ctrl+L"])";
    return R"({"icon":)" + icon + R"(,"title":")" + title + R"(","detail":"Does it.")" + keys +
           (extra == "-keys" ? "" : extra) + "}";
}
std::string notesJson(const std::string& groups) { return R"({"version":"2.0","groups":)" + groups + "}"; }
std::string oneItem(const std::string& item) {
    return notesJson(R"([{"title":"New","items":[)" + item + "]}]");
}

TEST_F(UpdaterTest, NotesAreReadFromTheFirstMarkerAndOnlyWhenWhollyWellFormed) {
    const std::string good = notesComment(oneItem(itemJson()));
    // The bare Base64 text: from two places after the first colon, past the space, up to the "
    // -->". The markup before the marker holds no colon, so the first one is the marker's own.
    const std::string payload = good.substr(good.find(':') + 2, good.find(" -->") - good.find(':') - 2);
    const std::string bigIcon(300, 'X');
    // items is the total over all groups. Zero is not the same as none: notes with empty groups
    // are accepted, while none means that the whole text is refused.
    struct Case {
        const char* name;
        std::optional<std::string> description;
        std::optional<std::size_t> items;  // none: no notes
    };
    // Most cases change one thing about the good text. "No padding" works out its own expectation:
    // when the JSON length is a multiple of three there is no "=" to cut, substr takes the whole
    // payload and the notes are valid.
    const Case cases[] = {
        {"well formed", good, 1},
        {"no description", std::nullopt, std::nullopt},
        {"no marker", std::string("<p>Just text</p>"), std::nullopt},
        {"the end only before the marker", "--> tessaron-whats-new: " + payload, std::nullopt},
        {"white space and line breaks around", "tessaron-whats-new:\n\t " + payload + " \r\n-->", 1},
        {"a line break inside",
         "tessaron-whats-new: " + payload.substr(0, 8) + "\n" + payload.substr(8) + " -->", std::nullopt},
        {"no padding", "tessaron-whats-new: " + payload.substr(0, payload.find('=')) + " -->",
         payload.find('=') == std::string::npos ? std::optional<std::size_t>(1) : std::nullopt},
        {"an empty payload", std::string("tessaron-whats-new:-->"), std::nullopt},
        {"the first marker and end win", good + notesComment(oneItem(itemJson("A") + "," + itemJson("B"))),
         1},
        {"a capital marker", "Tessaron-whats-new: " + payload + " -->", std::nullopt},
        {"not JSON", notesComment("version 2"), std::nullopt},
        {"not an object", notesComment("[1,2]"), std::nullopt},
        {"empty groups, still pending", notesComment(notesJson("[]")), 0},
        {"no groups", notesComment(R"({"version":"2.0"})"), std::nullopt},
        {"a number for a title", notesComment(notesJson(R"([{"title":2,"items":[]}])")), std::nullopt},
        {"null items", notesComment(notesJson(R"([{"title":"New","items":null}])")), std::nullopt},
        {"no keys", notesComment(oneItem(itemJson("Hi", "-keys"))), std::nullopt},
        {"keys as one text", notesComment(oneItem(R"({"icon":[],"title":"Hi","detail":"D","keys":"K"})")),
         std::nullopt},
        {"an extra member", notesComment(oneItem(itemJson("Hi", R"(,"colour":"red")"))), 1},
        // The limits of notes that come from the network.
        {"13 groups",
         notesComment(notesJson("[" +
                                [] {
                                    // The groups are empty, so only their number can be the reason
                                    // for the refusal.
                                    std::string g;
                                    for (int i = 0; i < 13; ++i)
                                        g += std::string(i ? "," : "") + R"({"title":"G","items":[]})";
                                    return g;
                                }() +
                                "]")),
         std::nullopt},
        {"61 items", notesComment(oneItem([] {
             // About 8 KB of JSON, well below the payload limit, so it is the number of items that
             // is refused and not the size.
             std::string items;
             for (int i = 0; i < 61; ++i) items += (i ? "," : "") + itemJson("T" + std::to_string(i));
             return items;
         }())),
         std::nullopt},
        {"7 keys",
         notesComment(
             oneItem(R"({"icon":[],"title":"Hi","detail":"D","keys":["1","2","3","4","5","6","7"]})")),
         std::nullopt},
        {"a title of 201 characters", notesComment(oneItem(itemJson(std::string(201, 'a')))), std::nullopt},
        {"a title of 200 characters", notesComment(oneItem(itemJson(std::string(200, 'a')))), 1},
        {"an icon row of 300 dots", notesComment(oneItem(itemJson("Hi", "", "[\"" + bigIcon + "\"]"))),
         std::nullopt},
        {"a payload over 32 KiB", notesComment(notesJson("[]") + std::string(33 << 10, ' ')), std::nullopt},
        {"a description over 1 MiB", good + std::string(1 << 20, ' '), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WhatsNew> notes = Updater::notesFrom(c.description);
        // An assert and not an expect, because the lines below read both values. Past it, either
        // both are there or neither is.
        ASSERT_EQ(notes.has_value(), c.items.has_value());
        if (!notes) continue;
        EXPECT_TRUE(notes->pending);
        EXPECT_EQ(notes->version, "2.0");
        std::size_t items = 0;
        for (const WhatsNew::Group& group : notes->groups) items += group.items.size();
        EXPECT_EQ(items, *c.items);
    }

    // What a well-formed item becomes: its texts, keys and icon, made as the built-in ones are.
    const WhatsNew notes = *Updater::notesFrom(good);
    ASSERT_EQ(notes.groups.size(), 1u);
    EXPECT_EQ(notes.groups[0].title, "New");
    const WhatsNew::Item& item = notes.groups[0].items.at(0);
    EXPECT_EQ(item.title, "Hi");
    EXPECT_EQ(item.detail, "Does it.");
    EXPECT_EQ(item.keys, (std::vector<std::string>{"Ctrl+L"}));
    // The default icon of itemJson draws the same picture as the third item of the newest built-in
    // notes. Changing that item means changing the default icon with it.
    EXPECT_EQ(item.icon.frames, WhatsNew::builtIn().front().groups[0].items[2].icon.frames);
    EXPECT_EQ(Updater::notesFrom(good + notesComment(oneItem(itemJson("A") + "," + itemJson("B"))))
                  ->groups[0]
                  .items[0]
                  .title,
              "Hi");

    // A short icon is read with its missing rows dark; an override character is taken out of a text.
    const WhatsNew shortIcon =
        *Updater::notesFrom(notesComment(oneItem(itemJson("Hi", "", R"(["XXXXXXX","X......","X......"])"))));
    // "XXXXXXX" is 0x7F and "X......" is 0x40, with the leftmost dot as bit 6; the four rows that
    // were not given are 0.
    EXPECT_EQ(shortIcon.groups[0].items[0].icon.frames[0], (DotIcon::Frame{0x7F, 0x40, 0x40, 0, 0, 0, 0}));
    // U+202E makes the text after it show from right to left, so "evil", the character and
    // "txt.exe" would be seen as "evilexe.txt". With it taken out, the title shows as it is
    // stored.
    const WhatsNew stripped = *Updater::notesFrom(notesComment(oneItem(itemJson("evil\u202Etxt.exe"))));
    EXPECT_EQ(stripped.groups[0].items[0].title, "eviltxt.exe");
}

TEST_F(UpdaterTest, ANoticeAfterTheUpdaterIsGoneIsDropped) {
    auto updater = std::make_unique<Updater>();
    updater->willInstallOnQuit("9.9", std::nullopt, {});
    // The notice is still in the queue when its updater goes, so the drain below runs it with
    // nobody left to receive it.
    updater.reset();
    EXPECT_NO_FATAL_FAILURE(MainQueue::shared().drain());
}

// The automatic checks on a test clock: each read of the feed is waited for (the reader runs on a
// thread of its own) by draining until the check has come back.
TEST_F(UpdaterTest, AutomaticChecksReadTheFeedAtStartAndEachDayWhileOn) {
    struct Case {
        const char* name;
        bool on;
        std::vector<int> reads;  // after the start, a day later, two days later
    };
    for (const Case& c : {Case{"on", true, {1, 2, 3}}, Case{"off", false, {0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        double now = 1000;
        // The clock reads now by reference, so adding to now is all it takes to move time on.
        setHostClockForTesting([&now] { return now; });
        // The counter is atomic because the reader adds to it from another thread, and shared so
        // that it still exists if a read ends after the updater is gone.
        auto reads = std::make_shared<std::atomic<int>>(0);
        {
            Updater updater("https://updates.example.org/feed.xml", [reads](const std::string&) {
                ++*reads;
                return std::optional<Updater::FeedItem>();
            });
            updater.setAutomaticallyChecks(c.on);
            // Waits until the expected reads are made and canCheck is true again, which means the
            // last check has come back. It gives up after 4000 rounds of at least a millisecond
            // and returns the real count, so a missing read fails the comparison and does not hang
            // the test.
            const auto settled = [&](int expected) {
                MainQueue::shared().drain();
                for (int i = 0; i < 4000 && (reads->load() < expected || !updater.canCheck.get()); ++i) {
                    MainQueue::shared().drain();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                return reads->load();
            };
            updater.startAutomaticChecks();
            updater.startAutomaticChecks();  // a second start changes nothing
            EXPECT_EQ(settled(c.reads[0]), c.reads[0]);
            // One second short of the interval must not read; the second added below lands exactly
            // on it and must. With checks off the same steps leave the count at zero.
            now += Updater::kCheckInterval - 1;
            EXPECT_EQ(settled(c.reads[0]), c.reads[0]) << "not before the day is out";
            now += 1;
            EXPECT_EQ(settled(c.reads[1]), c.reads[1]);
            now += Updater::kCheckInterval;
            EXPECT_EQ(settled(c.reads[2]), c.reads[2]);
        }
        // The updater has ended with its block. What it left in the queue runs while the test
        // clock is still set, and the clock is taken away before now goes out of scope.
        MainQueue::shared().drain();
        setHostClockForTesting(nullptr);
    }
}

}  // namespace
}  // namespace tessaron
