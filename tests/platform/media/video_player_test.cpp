// The looping-ready player against a fake host clock: its clock and rate, exact seeks with their
// completions, frames handed out by time, and the end of the file reported once per arrival.
#include "platform/media/video_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "testkit/media_files.h"
#include "testkit/video_clock_test.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using testkit::eventually;

class VideoPlayerTest : public testkit::VideoClockTest {
protected:
    void TearDown() override {
        m_player.reset();
        VideoClockTest::TearDown();
    }
    void makePlayer() {
        VideoPlayer::Callbacks callbacks;
        callbacks.durationLoaded = [this](double seconds) { m_duration = seconds; };
        callbacks.reachedEnd = [this] { ++m_ends; };
        m_player = std::make_unique<VideoPlayer>(counterClip(), std::move(callbacks));
    }
    // Seeks and waits for the completion; returns whether it finished.
    bool seekAndWait(double seconds) {
        std::atomic<int> result{-1};
        m_player->seek(seconds, [&](bool finished) { result = finished ? 1 : 0; });
        EXPECT_TRUE(eventually([&] { return result >= 0; }));
        return result == 1;
    }
    // Takes frames due at `itemTime` until `frame` comes; false when a later frame comes or none in time.
    bool reaches(double itemTime, int frame) {
        bool reached = false, overshot = false;
        eventually([&] {
            if (auto taken = m_player->takeFrame(itemTime)) {
                const int number =
                    testkit::counterFrame([&](int x, int y) { return taken->image.pixel(x, y); });
                reached = number == frame;
                overshot = number > frame;
            }
            return reached || overshot;
        });
        return reached;
    }
    int frameAt(double itemTime) {
        std::optional<VideoFrame> frame;
        EXPECT_TRUE(eventually([&] { return (frame = m_player->takeFrame(itemTime)).has_value(); }));
        if (!frame) return -1;
        return testkit::counterFrame([&](int x, int y) { return frame->image.pixel(x, y); });
    }

    std::unique_ptr<VideoPlayer> m_player;
    std::atomic<double> m_duration{0};
    std::atomic<int> m_ends{0};
};

TEST_F(VideoPlayerTest, ClockSeeksAndFrames) {
    makePlayer();
    ASSERT_TRUE(eventually([&] { return m_duration > 0; }));
    EXPECT_DOUBLE_EQ(m_duration, 10.0);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 0.0);
    EXPECT_EQ(frameAt(0), 0);

    // The clock follows the host clock at the rate.
    setNow(1001);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 1.0);
    EXPECT_TRUE(reaches(m_player->currentTime(), 30));  // decoding catches up with the clock
    m_player->setRate(0.5);
    setNow(1003);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 2.0);
    m_player->setRate(-2);
    EXPECT_DOUBLE_EQ(m_player->rate(), 0.0);

    // An exact seek shows the frame that covers the time, even between key frames.
    ASSERT_TRUE(seekAndWait(5.52));
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 5.52);
    EXPECT_EQ(frameAt(5.52), 165);
    EXPECT_FALSE(m_player->takeFrame(5.52));  // nothing newer is due yet
    m_player->setRate(1);
    setNow(1003.1);
    EXPECT_TRUE(reaches(m_player->currentTime(), 168));
}

TEST_F(VideoPlayerTest, ReplacedSeekCompletesUnfinished) {
    makePlayer();
    ASSERT_TRUE(eventually([&] { return m_duration > 0; }));
    std::atomic<int> first{-1}, second{-1};
    m_player->seek(2, [&](bool finished) { first = finished; });
    m_player->seek(7, [&](bool finished) { second = finished; });
    ASSERT_TRUE(eventually([&] { return first >= 0 && second >= 0; }));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(frameAt(7), 210);
}

TEST_F(VideoPlayerTest, EndIsReportedOncePerArrival) {
    makePlayer();
    ASSERT_TRUE(eventually([&] { return m_duration > 0; }));
    ASSERT_TRUE(seekAndWait(9.9));
    EXPECT_EQ(m_ends, 0);
    // The last frame is due just before the end.
    advance(0.09);
    EXPECT_TRUE(reaches(9.99, 299));
    EXPECT_EQ(m_ends, 0);
    advance(0.5);
    ASSERT_TRUE(eventually([&] { return m_ends == 1; }));
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 10.0);  // stands at the end
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_ends, 1);
    ASSERT_TRUE(seekAndWait(9.95));
    advance(0.5);
    ASSERT_TRUE(eventually([&] { return m_ends == 2; }));
}

// A host clock that jumps past the end between two looks (a slow frame) must still leave the player
// standing on the file's last frame, not on the last one it happened to have queued.
TEST_F(VideoPlayerTest, AJumpPastTheEndStillEndsOnTheLastFrame) {
    makePlayer();
    ASSERT_TRUE(eventually([&] { return m_duration > 0; }));
    ASSERT_TRUE(seekAndWait(9.5));
    EXPECT_EQ(frameAt(9.5), 285);
    advance(0.7);
    ASSERT_TRUE(eventually([&] { return m_ends == 1; }));
    EXPECT_TRUE(reaches(m_player->currentTime(), 299));
}

TEST_F(VideoPlayerTest, UnreadableFileFails) {
    const auto text = file("broken.mp4");
    testkit::writeText(text, "not a video");
    std::atomic<int> seek{-1};
    VideoPlayer player(text, {});
    player.seek(1, [&](bool finished) { seek = finished; });
    EXPECT_TRUE(eventually([&] { return player.failed(); }));
    EXPECT_TRUE(eventually([&] { return seek >= 0; }));
    EXPECT_EQ(seek, 0);
    EXPECT_FALSE(player.takeFrame(100));
}

}  // namespace
}  // namespace tessaron
