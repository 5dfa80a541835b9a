// Output frame sizes for every shape and quality, and what each kind of file is.
#include "export/video_format.h"

#include <gtest/gtest.h>

namespace tessaron {
namespace {

// Pins the size, kind and name functions to tables of expected values. The first table fixes a
// 1600x900 stage and varies shape and quality, with uhd doubling hd on both sides. On that stage,
// stage and wide come out alike, so it takes the second table, which varies the stage, to show the
// stage shape following it.
TEST(PixelSize, ShapesOfASixteenByNineStage) {
    const struct {
        VideoFormat format;
        PixelSize hd, uhd;
    } cases[] = {
        {VideoFormat::stage, {1920, 1080}, {3840, 2160}}, {VideoFormat::reel, {1080, 1920}, {2160, 3840}},
        {VideoFormat::post, {1536, 1920}, {3072, 3840}},  {VideoFormat::square, {1920, 1920}, {3840, 3840}},
        {VideoFormat::wide, {1920, 1080}, {3840, 2160}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pixelSize(c.format, VideoQuality::hd, 1600, 900), c.hd) << enumName(c.format);
        EXPECT_EQ(pixelSize(c.format, VideoQuality::uhd, 1600, 900), c.uhd) << enumName(c.format);
    }
}

// The longer side becomes 1920 and the other keeps the ratio, rounded to an even number of at
// least 2: 2560x1080 gives 1920 * 1080 / 2560 = 810, and 10000x1 gives 0.192, raised to 2. A zero
// height falls back to 16:9, but a zero width counts as merely thin.
TEST(PixelSize, StageShapeFollowsTheStageAndStaysEvenAndAtLeastTwo) {
    const struct {
        int width, height;
        PixelSize hd;
    } cases[] = {
        {1600, 1200, {1920, 1440}},  // 4:3
        {900, 1600, {1080, 1920}},   // 9:16
        {2560, 1080, {1920, 810}},   // ultra-wide
        {1280, 0, {1920, 1080}},     // no height known: 16:9
        {10000, 1, {1920, 2}},       // thinner than a pixel
        {1, 10000, {2, 1920}},      {0, 500, {2, 1920}},
        {1001, 999, {1920, 1916}},  // 1916.16 rounds to an even 1916
    };
    for (const auto& c : cases) {
        const PixelSize size = pixelSize(VideoFormat::stage, VideoQuality::hd, c.width, c.height);
        EXPECT_EQ(size, c.hd) << c.width << "x" << c.height;
        // Checked apart from the table, so a row edited to expect an odd side still fails.
        EXPECT_EQ(size.width % 2, 0);
        EXPECT_EQ(size.height % 2, 0);
    }
}

// Movie and sound are independent: frames is no movie yet carries sound.
TEST(VideoKinds, MovieSoundAndDetail) {
    const struct {
        VideoKind kind;
        bool movie, sound;
        const char* detail;
    } cases[] = {
        {VideoKind::mp4, true, true, nullptr},
        {VideoKind::hevc, true, true, "About half an MP4's size. Plays on Apple devices; older PCs may not."},
        {VideoKind::proRes, true, true, nullptr},
        {VideoKind::gif, false, false, "Silent and looping, 480 px, 20 fps, 15 s at most."},
        {VideoKind::still, false, false, "One frame, where the playhead is."},
        {VideoKind::frames, false, true, "A PNG for every frame in a folder, with the sound beside them."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isMovie(c.kind), c.movie) << enumName(c.kind);
        EXPECT_EQ(carriesSound(c.kind), c.sound) << enumName(c.kind);
        // A std::string cannot be built from a null pointer, so a null detail becomes nullopt: no
        // text.
        EXPECT_EQ(detail(c.kind), c.detail ? std::optional<std::string>(c.detail) : std::nullopt)
            << enumName(c.kind);
    }
}

TEST(VideoKinds, RawNamesAreCaseSensitive) {
    EXPECT_EQ(enumFromName<VideoKind>("proRes"), VideoKind::proRes);
    EXPECT_EQ(enumFromName<VideoKind>("ProRes"), std::nullopt);
    EXPECT_EQ(enumFromName<VideoKind>("MP4"), std::nullopt);
    EXPECT_EQ(decodeLegacyVideoFormat("youtube"), VideoFormat::wide);
    EXPECT_EQ(decodeLegacyVideoFormat("reel"), VideoFormat::reel);
    EXPECT_EQ(decodeLegacyVideoFormat("portrait"), std::nullopt);
}

}  // namespace
}  // namespace tessaron
