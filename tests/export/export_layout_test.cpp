// The layout of an export's outputs: crops, the drawing size and the frames each output takes.
#include "export/export_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/video_format.h"

namespace tessaron {
namespace {

using LayoutPixelSize = StageRenderer::PixelSize;

// A writer's frame size for a shape at a quality over a stage of width × height.
LayoutPixelSize writer(VideoFormat format, VideoQuality quality, int width, int height) {
    // pixelSize() returns a type of its own, while ExportLayout works with the renderer's, so the
    // two sides are copied across.
    const PixelSize size = pixelSize(format, quality, width, height);
    return {size.width, size.height};
}

void expectRect(const StageRect& r, StageRect want, const char* name) {
    // The sides are fractions of the stage that come out of divisions, so they are compared with a
    // small tolerance.
    EXPECT_NEAR(r.x, want.x, 1e-9) << name;
    EXPECT_NEAR(r.y, want.y, 1e-9) << name;
    EXPECT_NEAR(r.width, want.width, 1e-9) << name;
    EXPECT_NEAR(r.height, want.height, 1e-9) << name;
}

TEST(ExportLayoutTest, CropsFitTheOutputIntoTheStageWhereItsFramingSaysAndTheDrawingHasItsPixels) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        LayoutPixelSize stage;
        LayoutPixelSize writer;
        UnitPoint framing;
        StageRect crop;
        LayoutPixelSize draw;
    };
    // A 1080 square on a 1920 × 1080 stage takes 1080 ÷ 1920 = 0.5625 of the width; a framing of
    // 0.5 puts half of the 0.4375 left over before it, 0.21875. The drawing is scaled until the
    // crop has the output's pixels, each side going to the nearest even number: 3413.33 becomes
    // 3414, but 6826.67 becomes 6826. A framing that is no number counts as 0, and 7 as 1.
    const Case cases[] = {
        {"square of 1080 in the middle",
         {1920, 1080},
         {1080, 1080},
         {0.5, 0.5},
         {0.21875, 0, 0.5625, 1},
         {1920, 1080}},
        {"hd square",
         {1920, 1080},
         writer(VideoFormat::square, VideoQuality::hd, 1920, 1080),
         {0.5, 0.5},
         {0.21875, 0, 0.5625, 1},
         {3414, 1920}},
        {"wide from a square stage, at the bottom",
         {1000, 1000},
         {1920, 1080},
         {0, 1},
         {0, 0.4375, 1, 0.5625},
         {1920, 1920}},
        {"framing out of range and no number",
         {1920, 1080},
         {1080, 1080},
         {nan, 7},
         {0, 0, 0.5625, 1},
         {1920, 1080}},
        {"reel taller than the stage",
         {1280, 720},
         {1080, 1920},
         {1, 0},
         {0.68359375, 0, 0.31640625, 1},
         {3414, 1920}},
        {"uhd reel", {1920, 1080}, {2160, 3840}, {0.5, 0.5}, {0.341796875, 0, 0.31640625, 1}, {6826, 3840}},
        {"uhd wide from a portrait stage: held to 4320",
         {1080, 1920},
         {3840, 2160},
         {0.5, 0.5},
         {0, 0.341796875, 1, 0.31640625},
         {2430, 4320}},
    };
    for (const Case& c : cases) {
        const StageRect crop = ExportLayout::crop(c.stage, c.writer, c.framing);
        expectRect(crop, c.crop, c.name);
        // The crop just worked out is passed on, so the drawing size is checked against the same
        // rectangle the output will take.
        EXPECT_EQ(ExportLayout::drawSize(c.stage, {c.writer}, {crop}), c.draw) << c.name;
    }

    EXPECT_EQ(ExportLayout::stageSize({8, 4}), (LayoutPixelSize{16, 9}));
    EXPECT_EQ(ExportLayout::stageSize({1920, 1080}), (LayoutPixelSize{1920, 1080}));
}

TEST(ExportLayoutTest, TheDrawingStaysWithinTheLargestTexture) {
    // A very wide stage with a uhd reel would be drawn about 18,200 pixels wide.
    const LayoutPixelSize stage{5120, 1080};
    const LayoutPixelSize reel = writer(VideoFormat::reel, VideoQuality::uhd, 5120, 1080);
    const StageRect crop = ExportLayout::crop(stage, reel, {0.5, 0.5});
    const LayoutPixelSize unlimited = ExportLayout::drawSize(stage, {reel}, {crop});
    EXPECT_EQ(unlimited.height, 3840);
    EXPECT_GT(unlimited.width, 16384);

    // With the limit the whole drawing shrinks in proportion: 16384 wide gives 16384 × 1080 ÷ 5120
    // = 3456 high.
    const LayoutPixelSize limited = ExportLayout::drawSize(stage, {reel}, {crop}, 16384);
    EXPECT_LE(limited.width, 16384);
    EXPECT_GT(limited.width, 16000);
    EXPECT_EQ(limited.width % 2, 0);
    EXPECT_EQ(limited.height % 2, 0);
    // Rounding the sides to even numbers can bend the ratio slightly, so it is compared to within
    // 0.01.
    EXPECT_NEAR(static_cast<double>(limited.width) / limited.height, 5120.0 / 1080, 0.01);

    // A tall stage is held to the largest side too; a drawing within it is left alone.
    EXPECT_EQ(ExportLayout::drawSize({1080, 5120}, {}, {}, 4096), (LayoutPixelSize{864, 4096}));
    EXPECT_EQ(ExportLayout::drawSize({1920, 1080}, {}, {}, 16384), (LayoutPixelSize{1920, 1080}));
}

TEST(ExportLayoutTest, FramesAndSpans) {
    // 2.01 × 30 is 60.3, and a part of a frame counts as a whole one, so 61.
    EXPECT_EQ(ExportLayout::frames(2.01, 30), 61);
    // In binary 0.4 - 0.1 lands a hair above 0.3, which puts the product just over 9. Plain
    // rounding up would give 10, so such a tiny excess must not add a frame.
    EXPECT_EQ(ExportLayout::frames(0.4 - 0.1, 30), 9);
    EXPECT_EQ(ExportLayout::frames(2.0, 60), 120);
    // Even a length of zero gives one frame.
    EXPECT_EQ(ExportLayout::frames(0, 30), 1);

    struct Case {
        const char* name;
        double start, end;  // the output's, song seconds
        ExportSpan span;
    };
    // An export from 10 s of 60 frames at 30 fps.
    const Case cases[] = {
        {"start equals end: the whole export", 12, 12, {0, 60}},
        {"inside", 11, 11.5, {30, 15}},
        {"rounded start", 10.49, 11, {15, 16}},
        {"before the export", 8, 10.5, {0, 60}},
        {"past the end: held to what is left", 11, 20, {30, 30}},
        {"after the last frame: the last one alone", 30, 31, {59, 1}},
    };
    for (const Case& c : cases) {
        // The first frame is the start's distance from 10 s, rounded and held to 0 to 59; the
        // count comes from the output's own length and is held to the frames left. So 10.49 to 11
        // starts at 14.7, rounded to 15, and its 15.3 frames become 16. A start at 8 moves to
        // frame 0 but keeps its 2.5 s, 75 frames held to 60.
        EXPECT_EQ(ExportLayout::span({VideoFormat::stage, {}, c.start, c.end}, 10, 30, 60), c.span) << c.name;
    }
}

}  // namespace
}  // namespace tessaron
