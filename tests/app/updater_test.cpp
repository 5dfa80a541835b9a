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
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < json.size(); i += 3) {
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
    EXPECT_FALSE(updater.ready.get()->notes.has_value());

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

TEST_F(UpdaterTest, NotesDecodeOnlyFromAWellFormedComment) {
    EXPECT_EQ(Updater::notesFrom(notesComment(R"({"version":"2.0"})"))->version, "2.0");
    EXPECT_EQ(Updater::notesFrom(notesComment(R"({"version":"2.01"})"))->version, "2.01");  // other padding
    const struct {
        const char* what;
        std::optional<std::string> description;
    } none[] = {
        {"no description", std::nullopt},
        {"no marker", std::string("<p>Just text</p>")},
        {"no end", std::string("tessaron-whats-new: eyJ2ZXJzaW9uIjoiMiJ9")},
        {"not Base64", std::string("tessaron-whats-new: {\"version\":\"2\"} -->")},
        {"not JSON", notesComment("version 2")},
        {"not an object", notesComment("[1,2]")},
        {"no version", notesComment(R"({"groups":[]})")},
    };
    for (const auto& c : none) EXPECT_FALSE(Updater::notesFrom(c.description).has_value()) << c.what;
}

TEST_F(UpdaterTest, ANoticeAfterTheUpdaterIsGoneIsDropped) {
    auto updater = std::make_unique<Updater>();
    updater->willInstallOnQuit("9.9", std::nullopt, {});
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
        setHostClockForTesting([&now] { return now; });
        auto reads = std::make_shared<std::atomic<int>>(0);
        {
            Updater updater("https://updates.example.org/feed.xml", [reads](const std::string&) {
                ++*reads;
                return std::optional<Updater::FeedItem>();
            });
            updater.setAutomaticallyChecks(c.on);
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
            now += Updater::kCheckInterval - 1;
            EXPECT_EQ(settled(c.reads[0]), c.reads[0]) << "not before the day is out";
            now += 1;
            EXPECT_EQ(settled(c.reads[1]), c.reads[1]);
            now += Updater::kCheckInterval;
            EXPECT_EQ(settled(c.reads[2]), c.reads[2]);
        }
        MainQueue::shared().drain();
        setHostClockForTesting(nullptr);
    }
}

}  // namespace
}  // namespace tessaron
