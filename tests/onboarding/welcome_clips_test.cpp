// The Welcome's clips as the build's program draws them, made small and short here: every clip is
// written and plays as a video that moves, the mini clip ends on a small screen over the theme's
// background, and what cannot be made leaves no file.
#include "welcome_clip_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "kit/theme.h"
#include "onboarding/welcome.h"
#include "platform/gl/offscreen_context.h"
#include "platform/media/video_decoder.h"
#include "testkit/temp_xdg.h"

namespace tessaron {
namespace {

using tools::WelcomeClipShape;
using tools::writeWelcomeClip;

// What a written clip holds: its length, its frames, and its first and last pictures upright.
struct WelcomeClipRead {
    double duration = 0;
    int frames = 0;
    RgbaImage first;
    RgbaImage last;
};

std::optional<WelcomeClipRead> readWelcomeClip(const std::filesystem::path& file) {
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(file, VideoDecoder::Options{});
    if (!decoder) return std::nullopt;
    WelcomeClipRead read;
    read.duration = decoder->duration();
    while (decoder->advance()) {
        if (!decoder->convert(read.frames == 0 ? read.first : read.last)) return std::nullopt;
        ++read.frames;
    }
    return read;
}

// The mean difference of two pictures of one size, over the colour channels (0 … 255).
double welcomeClipDifference(const RgbaImage& a, const RgbaImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) sum += std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[c]);
    return sum / (3.0 * a.width * a.height);
}

class WelcomeClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = gl::OffscreenContext::create();
        ASSERT_NE(context, nullptr);
    }
    void TearDown() override { context.reset(); }

    static constexpr WelcomeClipShape kSmall{96, 54, 10, 1.0};
    testkit::TempXdg dir;
    std::unique_ptr<gl::OffscreenContext> context;
};

TEST_F(WelcomeClipsTest, EveryClipIsWrittenAndPlaysAndMoves) {
    for (const std::string& clip : Welcome::clipNames()) {
        SCOPED_TRACE(clip);
        const std::filesystem::path file = dir.root() / ("graphite-" + clip + ".mp4");
        std::string problem;
        ASSERT_TRUE(writeWelcomeClip(file, clip, "graphite", kSmall, &problem)) << problem;
        const std::optional<WelcomeClipRead> read = readWelcomeClip(file);
        ASSERT_TRUE(read);
        EXPECT_NEAR(read->duration, 1.0, 0.05);
        EXPECT_EQ(read->frames, 10);
        ASSERT_EQ(read->first.width, 96);
        ASSERT_EQ(read->last.height, 54);
        EXPECT_GT(welcomeClipDifference(read->first, read->last), 4.0);
    }
}

TEST_F(WelcomeClipsTest, TheMiniClipEndsOnASmallScreenOverTheThemesBackground) {
    for (const char* theme : {"paper", "night"}) {
        SCOPED_TRACE(theme);
        const std::filesystem::path file = dir.root() / (std::string(theme) + "-mini.mp4");
        ASSERT_TRUE(writeWelcomeClip(file, "mini", theme, kSmall, nullptr));
        const std::optional<WelcomeClipRead> read = readWelcomeClip(file);
        ASSERT_TRUE(read);
        const RGB bg = Theme::named(theme).bg;
        // The top-left corner and the middle are background; the screen sits in the bottom-right corner.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{48, 27}}) {
            const std::uint8_t* p = read->last.pixel(x, y);
            EXPECT_NEAR(p[0], bg.r * 255, 6) << x << "," << y;
            EXPECT_NEAR(p[1], bg.g * 255, 6) << x << "," << y;
            EXPECT_NEAR(p[2], bg.b * 255, 6) << x << "," << y;
        }
    }
}

TEST_F(WelcomeClipsTest, WhatCannotBeMadeLeavesNoFile) {
    struct Case {
        const char* clip;
        WelcomeClipShape shape;
    };
    for (const Case& c :
         {Case{"intro", kSmall}, Case{"music", {95, 54, 10, 1.0}}, Case{"music", {96, 54, 10, 0.0}}}) {
        SCOPED_TRACE(std::string(c.clip) + " " + std::to_string(c.shape.width));
        const std::filesystem::path file = dir.root() / "made.mp4";
        std::string problem;
        EXPECT_FALSE(writeWelcomeClip(file, c.clip, "dusk", c.shape, &problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
}  // namespace tessaron
