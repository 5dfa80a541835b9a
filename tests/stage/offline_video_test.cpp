// Frame-exact reading for exports on a generated 10 s clip that shows its frame number: reading on
// without restarts, the restarts (back, far forward), wrapping and negative times, turned tracks, and
// files that give no reader.
#include "stage/offline_video.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

class OfflineVideoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testkit::TempXdg;
        ASSERT_TRUE(testkit::makeCounterClip(s_dir->root() / "counter.mp4"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(m_context) << error.message();
    }
    void TearDown() override {
        m_video.reset();
        m_context.reset();
    }
    void open() {
        m_video = OfflineVideo::make(s_dir->root() / "counter.mp4");
        ASSERT_TRUE(m_video);
    }
    // The frame number shown for `seconds`, or −1 without a texture.
    int frameAt(double seconds) {
        const gl::Texture* texture = m_video->texture(seconds);
        if (!texture) return -1;
        return frameOf(*texture);
    }
    static int frameOf(const gl::Texture& texture) {
        const gl::Image image = gl::Framebuffer(texture).read();
        return testkit::counterFrame([&](int x, int y) { return image.pixel(x, y); });
    }

    static testkit::TempXdg* s_dir;
    std::unique_ptr<gl::OffscreenContext> m_context;
    std::unique_ptr<OfflineVideo> m_video;
};
testkit::TempXdg* OfflineVideoTest::s_dir = nullptr;

TEST_F(OfflineVideoTest, SuccessiveFramesWithoutRestarts) {
    open();
    EXPECT_DOUBLE_EQ(m_video->duration(), 10.0);
    for (int i = 0; i < 90; ++i) ASSERT_EQ(frameAt(i / 30.0), i);
    EXPECT_EQ(m_video->restarts(), 1);  // the first read only
    // Between frames: the first frame not before the time.
    EXPECT_EQ(frameAt(3.01), 91);
    // The same time again reads nothing and hands back the same texture.
    const gl::Texture* first = m_video->texture(3.01);
    EXPECT_EQ(m_video->texture(3.01), first);
    EXPECT_EQ(frameOf(*first), 91);
    EXPECT_EQ(m_video->restarts(), 1);
}

TEST_F(OfflineVideoTest, RestartsGoingBackAndJumpingForward) {
    struct Step {
        double seconds;
        int frame;
        bool restarts;
    };
    const std::vector<Step> steps{
        {0.5, 15, true},                        // the first read
        {2.4, 72, false},                       // 1.9 s on: reads on
        {3.0, 90, false},                       // from 2.4 still within 2 s
        {0.5, 15, true},                        // back
        {3.0, 90, true},                        // 2.5 s forward
        {9.9, 297, true},    {10.5, 15, true},  // past the end wraps to 0.5 s: back
        {-1, 0, true},                          // negative times show the first frame
        {9.99, 299, true},                      // after the last frame's time: the last frame
        {9.995, 299, false},
    };
    open();
    int restarts = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        EXPECT_EQ(frameAt(step.seconds), step.frame);
        if (step.restarts) ++restarts;
        EXPECT_EQ(m_video->restarts(), restarts);
    }
    EXPECT_EQ(frameAt(std::nan("")), 0);
}

TEST_F(OfflineVideoTest, SidewaysTrackComesOutUpright) {
    const auto path = s_dir->root() / "sideways.mov";
    ASSERT_TRUE(testkit::makeSidewaysClip(path));
    auto video = OfflineVideo::make(path);
    ASSERT_TRUE(video);
    const gl::Texture* texture = video->texture(0.5);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width(), 16);
    ASSERT_EQ(texture->height(), 32);
    const gl::Image image = gl::Framebuffer(*texture).read();
    EXPECT_GT(image.pixel(8, 4)[0], 200);   // red on top
    EXPECT_GT(image.pixel(8, 27)[2], 200);  // blue below
}

TEST_F(OfflineVideoTest, FilesThatGiveNoReader) {
    const auto sound = s_dir->root() / "tone.m4a";
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i sine=d=1 -c:a aac " + testkit::shellQuoted(sound)));
    EXPECT_FALSE(OfflineVideo::make(sound));
    const auto picture = s_dir->root() / "still.png";
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=red:s=8x8 -frames:v 1 " + testkit::shellQuoted(picture)));
    EXPECT_FALSE(OfflineVideo::make(picture));  // no length
    const auto fifo = s_dir->root() / "pipe.mov";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(OfflineVideo::make(fifo));                               // would block in open()
    EXPECT_FALSE(OfflineVideo::make(s_dir->root() / "counter.mp4", -1));  // over its time limit
}

}  // namespace
}  // namespace tessaron
