// The trimmer's frame strips, made from small generated clips: which frames, in which order, how a
// damaged or unreadable video comes out, and what the run keeps.
#include "panel/clip_strip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/main_queue.h"
#include "testkit/media_files.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

int frameOf(const RgbaImage& image) {
    return testkit::counterFrame([&](int x, int y) { return image.pixel(x, y); });
}

// A clip of PNG frames at 10 a second, copied unchanged into Matroska; the frames whose numbers
// `damaged` marks are not PNG at all, so that no decoder can make them.
template <class Damaged>
bool makePngClip(const fs::path& folder, const fs::path& clip, int frames, Damaged damaged) {
    fs::create_directories(folder);
    if (!testkit::runFfmpeg("-f lavfi -i testsrc=s=64x36:r=10:d=" + std::to_string(frames / 10.0) + " " +
                            testkit::shellQuoted(folder / "f%03d.png")))
        return false;
    for (int i = 0; i < frames; ++i) {
        if (!damaged(i)) continue;
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.png", i + 1);
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << std::string(300, 'x');
    }
    return testkit::runFfmpeg("-framerate 10 -video_size 64x36 -i " +
                              testkit::shellQuoted(folder / "f%03d.png") + " -c:v copy " +
                              testkit::shellQuoted(clip));
}

struct StripTest : ::testing::Test {
    testkit::TempXdg xdg;
    fs::path file(const std::string& name) const { return xdg.home() / name; }

    // The cache's answer for `path`, waited for on the main queue.
    ClipStrips::Strip load(ClipStrips& strips, const fs::path& path) {
        ClipStrips::Strip answer;
        bool answered = false;
        strips.load(path.string(), [&](ClipStrips::Strip s) {
            answer = std::move(s);
            answered = true;
        });
        EXPECT_TRUE(testkit::drainUntil([&] { return answered; }, 20));
        return answer;
    }
};

TEST_F(StripTest, TenFramesFromTheMiddlesOfTenSlices) {
    const fs::path clip = file("counter.mp4");
    ASSERT_TRUE(testkit::makeCounterClip(clip, 5, 30));
    const std::optional<ClipStrip> strip = ClipStrip::make(clip);
    ASSERT_TRUE(strip);
    EXPECT_NEAR(strip->duration, 5, 0.05);
    ASSERT_EQ(strip->frames.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // 0.25, 0.75, …, 4.75 s: the frame on show then.
        EXPECT_NEAR(ClipStrip::frameTime(i, 5), 0.25 + 0.5 * i, 1e-9);
        EXPECT_EQ(frameOf(strip->frames[i]), static_cast<int>(ClipStrip::frameTime(i, 5) * 30)) << i;
    }
}

TEST_F(StripTest, FramesAreUprightAndSmall) {
    const fs::path sideways = file("sideways.mov");
    ASSERT_TRUE(testkit::makeSidewaysClip(sideways));
    const std::optional<ClipStrip> turned = ClipStrip::make(sideways);
    ASSERT_TRUE(turned);
    ASSERT_FALSE(turned->frames.empty());
    for (const RgbaImage& image : turned->frames) {
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 32);
        EXPECT_GT(image.pixel(8, 4)[0], 200);   // the stored left side, red, on top
        EXPECT_GT(image.pixel(8, 27)[2], 200);  // blue below
    }

    const fs::path wide = file("wide.mp4");
    ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i testsrc=s=320x90:r=10:d=1 -pix_fmt yuv420p " +
                                   testkit::shellQuoted(wide)));
    const std::optional<ClipStrip> small = ClipStrip::make(wide);
    ASSERT_TRUE(small);
    ASSERT_EQ(small->frames.size(), 10u);
    EXPECT_EQ(small->frames[0].width, 160);
    EXPECT_LE(small->frames[0].height, 46);
}

TEST_F(StripTest, DamagedFramesAreLeftOut) {
    // Frames 30 to 39 (3.0 to 3.9 s) are damaged: the fourth frame, at 3.5 s, cannot be made.
    const fs::path clip = file("damaged.mkv");
    ASSERT_TRUE(makePngClip(file("damaged"), clip, 100, [](int i) { return i >= 30 && i < 40; }));
    const std::optional<ClipStrip> strip = ClipStrip::make(clip);
    ASSERT_TRUE(strip);
    EXPECT_NEAR(strip->duration, 10, 0.15);
    EXPECT_EQ(strip->frames.size(), 9u);

    // None can be made: the strip still has its length, and no frames.
    const fs::path none = file("none.mkv");
    ASSERT_TRUE(makePngClip(file("none"), none, 20, [](int) { return true; }));
    const std::optional<ClipStrip> empty = ClipStrip::make(none);
    ASSERT_TRUE(empty);
    EXPECT_NEAR(empty->duration, 2, 0.15);
    EXPECT_TRUE(empty->frames.empty());
}

TEST_F(StripTest, TheRunKeepsWhatGotAsFarAsItsFrames) {
    ClipStrips strips;
    const fs::path clip = file("clip.mp4");
    ASSERT_TRUE(testkit::makeCounterClip(clip, 2, 30));
    const ClipStrips::Strip first = load(strips, clip);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frames.size(), 10u);

    // The second call answers at once, from what was kept: the file is not opened again.
    fs::remove(clip);
    ClipStrips::Strip again;
    strips.load(clip.string(), [&](ClipStrips::Strip s) { again = std::move(s); });
    EXPECT_EQ(again, first);

    // A still picture and a missing file answer nothing and a length of 0, and are asked afresh.
    const fs::path still = file("still.png");
    ASSERT_TRUE(
        testkit::runFfmpeg("-f lavfi -i color=red:s=32x18 -frames:v 1 " + testkit::shellQuoted(still)));
    for (const fs::path& path : {still, file("missing.mp4")}) {
        const ClipStrips::Strip answer = load(strips, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_TRUE(answer->frames.empty());
        EXPECT_EQ(answer->duration, 0);
        EXPECT_FALSE(strips.kept(path.string())) << path;
    }
    // The missing file, once it exists, is made.
    ASSERT_TRUE(testkit::makeCounterClip(file("missing.mp4"), 1, 30));
    const ClipStrips::Strip made = load(strips, file("missing.mp4"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->frames.size(), 10u);
    EXPECT_EQ(strips.kept(file("missing.mp4").string()), made);
}

}  // namespace
}  // namespace tessaron
