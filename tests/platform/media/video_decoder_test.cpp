// Video decoding: frames in order with their times, seeking, the track's display matrix, files without
// video, and the time limit and the refusal of paths that could block without one.
#include "platform/media/video_decoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

int frameOf(const RgbaImage& image) {
    return testkit::counterFrame([&](int x, int y) { return image.pixel(x, y); });
}

class VideoDecoderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testkit::TempXdg;
        ASSERT_TRUE(testkit::makeCounterClip(s_dir->root() / "counter.mp4"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path counter() { return s_dir->root() / "counter.mp4"; }
    static testkit::TempXdg* s_dir;
};
testkit::TempXdg* VideoDecoderTest::s_dir = nullptr;

TEST_F(VideoDecoderTest, FramesComeInOrderAndSeekLandsBeforeTheTarget) {
    auto decoder = VideoDecoder::open(counter(), {});
    ASSERT_TRUE(decoder);
    EXPECT_DOUBLE_EQ(decoder->duration(), 10.0);
    RgbaImage image;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(decoder->advance());
        EXPECT_NEAR(decoder->frameTime(), i / 30.0, 1e-9);
        EXPECT_NEAR(decoder->frameDuration(), 1 / 30.0, 1e-9);
        ASSERT_TRUE(decoder->convert(image));
        EXPECT_EQ(frameOf(image), i);
    }
    EXPECT_EQ(image.width, testkit::kCounterWidth);
    EXPECT_EQ(image.height, testkit::kCounterHeight);

    // A seek goes to the key frame at or before the time (one a second here); the rows can come bottom first.
    ASSERT_TRUE(decoder->seek(5.5));
    ASSERT_TRUE(decoder->advance());
    EXPECT_NEAR(decoder->frameTime(), 5.0, 1e-9);
    int frames = 1;
    while (decoder->advance()) ++frames;
    EXPECT_FALSE(decoder->failed());
    EXPECT_EQ(frames, 150);
    // The last frame stays the current one after the end.
    ASSERT_TRUE(decoder->convert(image));
    EXPECT_EQ(frameOf(image), 299);
}

TEST_F(VideoDecoderTest, SidewaysTrackComesOutUpright) {
    const auto path = s_dir->root() / "sideways.mov";
    ASSERT_TRUE(testkit::makeSidewaysClip(path));
    for (RowOrder rows : {RowOrder::topFirst, RowOrder::bottomFirst}) {
        VideoDecoder::Options options;
        options.rows = rows;
        auto decoder = VideoDecoder::open(path, options);
        ASSERT_TRUE(decoder);
        ASSERT_TRUE(decoder->advance());
        RgbaImage image;
        ASSERT_TRUE(decoder->convert(image));
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 32);
        const std::uint8_t* top = image.pixel(8, 4);
        const std::uint8_t* bottom = image.pixel(8, 27);
        EXPECT_GT(top[0], 200);  // the stored left side, red, now on top
        EXPECT_LT(top[2], 60);
        EXPECT_GT(bottom[2], 200);  // blue below
        EXPECT_LT(bottom[0], 60);
    }
}

TEST_F(VideoDecoderTest, NoVideoNoDecoder) {
    const auto sound = s_dir->root() / "tone.m4a";
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i sine=d=1 -c:a aac " + testkit::shellQuoted(sound)));
    EXPECT_FALSE(VideoDecoder::open(sound, {}));
    const auto text = s_dir->root() / "text.mp4";
    testkit::writeText(text, "no video here");
    EXPECT_FALSE(VideoDecoder::open(text, {}));
}

// A FIFO would block in open() with no writer, beyond the reach of any time limit; a load that takes
// longer than its limit gives up.
TEST_F(VideoDecoderTest, BlockingPathsAndOverdueLoadsGiveNothing) {
    const auto fifo = s_dir->root() / "pipe.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(VideoDecoder::open(fifo, {}));

    VideoDecoder::Options overdue;
    overdue.timeLimit = -1;
    EXPECT_FALSE(VideoDecoder::open(counter(), overdue));

    std::atomic<bool> cancel{true};
    VideoDecoder::Options cancelled;
    cancelled.cancel = &cancel;
    EXPECT_FALSE(VideoDecoder::open(counter(), cancelled));
}

}  // namespace
}  // namespace tessaron
