// Media sources on an offscreen GL context: classification by extension, pictures as upright textures,
// and looping videos against a fake host clock: clip starts (also when asked before the length is
// known), keeping the playhead in the loop or in step with the song, the loop at the file's end,
// frames as textures, sources without frames, and recognising Tessaron's own videos.
#include "stage/media_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/main_queue.h"
#include "platform/gl/framebuffer.h"
#include "platform/gl/offscreen_context.h"
#include "platform/media/video_player.h"
#include "testkit/heif_files.h"
#include "testkit/media_files.h"
#include "testkit/video_clock_test.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

using testkit::drainUntil;
using testkit::runFfmpeg;
using testkit::shellQuoted;

ClipSettings clipOf(double start, double end, ClipPlays plays) {
    ClipSettings clip;
    clip.start = start;
    clip.end = end;
    clip.plays = plays;
    return clip;
}

class MediaSourceTest : public testkit::VideoClockTest {
protected:
    void SetUp() override {
        VideoClockTest::SetUp();
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(m_context) << error.message();
    }
    void TearDown() override {
        m_sources.clear();
        MainQueue::shared().drain();  // news of the players just stopped finds no source
        m_context.reset();
        VideoClockTest::TearDown();
    }
    std::shared_ptr<MediaSource> video(ClipSettings clip, bool waitForLength = true) {
        auto source = MediaSource::make(file("counter.mov"));
        EXPECT_TRUE(source);
        if (!source) return nullptr;
        source->clip = clip;
        m_sources.push_back(source);
        if (waitForLength) {
            EXPECT_TRUE(drainUntil([&] { return source->duration() > 0; }));
        }
        return source;
    }
    // Waits for the source's seek to land, then stands the playhead at `seconds` (the clock is frozen).
    static void placePlayhead(MediaSource& source, double seconds) {
        ASSERT_TRUE(drainUntil([&] { return !source.seekingTo(); }));
        source.player()->seek(seconds);
        ASSERT_DOUBLE_EQ(source.currentTime(), seconds);
    }
    static int frameOf(const gl::Texture& texture) {
        const gl::Image image = gl::Framebuffer(texture).read();
        return testkit::counterFrame([&](int x, int y) { return image.pixel(x, y); });
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
    std::vector<std::shared_ptr<MediaSource>> m_sources;
};

TEST_F(MediaSourceTest, ClassifiesByExtensionInAnyCase) {
    using Kind = MediaSource::Kind;
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases{
        {"Photo.JPG", Kind::image}, {"a.jpeg", Kind::image}, {"b.HEIC", Kind::image},
        {"c.webp", Kind::image},    {"d.Tiff", Kind::image}, {"Clip.MOV", Kind::video},
        {"e.mp4", Kind::video},     {"f.m4v", Kind::video},  {"song.WAV", std::nullopt},
        {"README", std::nullopt},   {".png", std::nullopt},  {"g.mov.txt", std::nullopt},
        {"h.mkv", std::nullopt},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(MediaSource::kind(name), kind) << name;
}

TEST_F(MediaSourceTest, PicturesBecomeUprightTexturesWithinTheLongSide) {
    ASSERT_TRUE(
        runFfmpeg("-f lavfi -i color=c=red:s=8000x2000 -frames:v 1 " + shellQuoted(file("wide.png"))));
    const auto wide = MediaSource::make(file("wide.png"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->kind(), MediaSource::Kind::image);
    EXPECT_EQ(wide->width(), 4096);  // known before the first upload
    EXPECT_EQ(wide->height(), 1024);
    ASSERT_TRUE(wide->texture());
    EXPECT_EQ(wide->texture()->width(), 4096);
    EXPECT_EQ(wide->texture()->height(), 1024);
    EXPECT_FALSE(wide->hasNoFrames());

    // Stored with the top-left quadrant red, to be turned a quarter clockwise: red ends top right. A
    // phone's HEIC or HEIF says so with its rotation, a JPEG with its EXIF tag.
    ASSERT_TRUE(testkit::makeOrientedJpeg(file("portrait.JPG"), 6));
    ASSERT_TRUE(testkit::makeOrientedHeif(file("portrait.heif"), 6));
    ASSERT_TRUE(testkit::makeOrientedHeif(file("photo.HEIC"), 1));
    struct Case {
        const char* name;
        int width, height;
        int redX, limeX, limeY;  // where the red and lime quadrants show, from the top left
    };
    for (const Case& c : {Case{"portrait.JPG", 16, 32, 12, 2, 2}, Case{"portrait.heif", 16, 32, 12, 2, 2},
                          Case{"photo.HEIC", 32, 16, 2, 2, 13}}) {
        SCOPED_TRACE(c.name);
        const auto picture = MediaSource::make(file(c.name));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->kind(), MediaSource::Kind::image);
        const gl::Texture* texture = picture->texture();
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->width(), c.width);
        ASSERT_EQ(texture->height(), c.height);
        const gl::Image image = gl::Framebuffer(*texture).read();
        EXPECT_GT(image.pixel(c.redX, 2)[0], 200);  // red
        EXPECT_LT(image.pixel(c.redX, 2)[1], 60);
        EXPECT_GT(image.pixel(c.limeX, c.limeY)[1], 200);  // lime
        EXPECT_LT(image.pixel(c.limeX, c.limeY)[0], 60);
    }

    testkit::writeText(file("broken.png"), "not a picture");
    EXPECT_FALSE(MediaSource::make(file("broken.png")));
    EXPECT_FALSE(MediaSource::loadTexture(file("broken.png")));
    testkit::writeText(file("sound.wav"), "RIFF");
    EXPECT_FALSE(MediaSource::make(file("sound.wav")));
}

TEST_F(MediaSourceTest, StartAskedBeforeTheLengthRunsWhenItArrivesLatestWins) {
    const auto source = video(clipOf(0.2, 0.8, ClipPlays::resume), false);
    ASSERT_TRUE(source);
    source->seekToClipStart(5.0);
    source->seekToClipStart(7.0);
    EXPECT_FALSE(source->seekingTo());
    ASSERT_TRUE(drainUntil([&] { return source->duration() > 0; }));
    EXPECT_DOUBLE_EQ(source->duration(), 10.0);
    EXPECT_EQ(source->seekingTo(), 7.0);
    ASSERT_TRUE(drainUntil([&] { return !source->seekingTo(); }));
    EXPECT_DOUBLE_EQ(source->currentTime(), 7.0);
}

TEST_F(MediaSourceTest, ClipStartsByPlays) {
    struct Case {
        ClipPlays plays;
        std::optional<double> resume;
        double target;
    };
    // The loop runs from 2 s to 8 s.
    const std::vector<Case> cases{
        {ClipPlays::restart, 5.0, 2.0},  {ClipPlays::resume, 8.0, 8.0},
        {ClipPlays::resume, 8.001, 2.0}, {ClipPlays::resume, 2.0, 2.0},
        {ClipPlays::resume, 1.999, 2.0}, {ClipPlays::resume, std::nullopt, 2.0},
        {ClipPlays::resume, 4.25, 4.25}, {ClipPlays::song, 5.0, 2.0},
    };
    const auto source = video(clipOf(0.2, 0.8, ClipPlays::restart));
    ASSERT_TRUE(source);
    for (const Case& c : cases) {
        source->clip.plays = c.plays;
        source->seekToClipStart(c.resume);
        EXPECT_EQ(source->seekingTo(), c.target) << static_cast<int>(c.plays) << " " << c.resume.value_or(-1);
    }
}

TEST_F(MediaSourceTest, RandomStartsKeepOutOfTheLoopsLastFifthOfASecond) {
    const auto source = video(clipOf(0.2, 0.4, ClipPlays::random));  // 2 s to 4 s
    ASSERT_TRUE(source);
    double low = 10, high = 0;
    for (int i = 0; i < 300; ++i) {
        source->seekToClipStart(std::nullopt);
        const double target = source->seekingTo().value_or(-1);
        ASSERT_GE(target, 2.0);
        ASSERT_LT(target, 3.8);
        low = std::min(low, target);
        high = std::max(high, target);
    }
    EXPECT_LT(low, 2.2);  // spread over the range, not one point
    EXPECT_GT(high, 3.6);

    source->clip = clipOf(0.5, 0.5, ClipPlays::random);  // the shortest loop, 5.0 s to 5.1 s
    for (int i = 0; i < 100; ++i) {
        source->seekToClipStart(std::nullopt);
        const double target = source->seekingTo().value_or(-1);
        ASSERT_GE(target, 5.0);
        ASSERT_LT(target, 5.001);
    }
}

TEST_F(MediaSourceTest, KeepsTheLoopOfARestartingClip) {
    const auto source = video(clipOf(0.2, 0.4, ClipPlays::restart));  // 2 s to 4 s
    ASSERT_TRUE(source);
    const std::vector<std::pair<double, bool>> cases{
        {3.995, true}, {3.0, false}, {1.96, false}, {1.94, true}, {4.5, true}, {3.989, false}, {2.0, false},
    };
    for (const auto& [playhead, seeks] : cases) {
        SCOPED_TRACE(playhead);
        placePlayhead(*source, playhead);
        source->keepInClip(0, 1);
        EXPECT_EQ(source->seekingTo(), seeks ? std::optional<double>(2.0) : std::nullopt);
    }
}

TEST_F(MediaSourceTest, KeepsASongClipInStepWithTheSong) {
    const auto source = video(clipOf(0.2, 0.6, ClipPlays::song));  // 2 s to 6 s, a span of 4 s
    ASSERT_TRUE(source);
    struct Case {
        double songTime, rate, playhead;
        std::optional<double> seek;
    };
    const std::vector<Case> cases{
        {9, 1, 3.1, std::nullopt},       // target 3: 0.1 s off is left alone
        {9, 1, 2.5, 3.0},                // 0.5 s off
        {11.97, 1, 2.02, std::nullopt},  // target 5.97: 3.95 s off is the loop's own wrap
        {11.97, 1, 3.0, 5.97},
        {18, 0.5, 4.0, 3.0},  // the song at half speed
        {-1, 1, 2.0, 5.0},    // before the song's start: counted back from the loop's end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playhead);
        placePlayhead(*source, c.playhead);
        source->keepInClip(c.songTime, c.rate);
        ASSERT_EQ(source->seekingTo().has_value(), c.seek.has_value());
        if (c.seek) {
            EXPECT_NEAR(*source->seekingTo(), *c.seek, 1e-9);
        }
    }
}

TEST_F(MediaSourceTest, NothingWhileASeekIsInFlight) {
    const auto source = video(clipOf(0.2, 0.4, ClipPlays::resume));
    ASSERT_TRUE(source);
    source->seekToClipStart(3.5);
    source->player()->seek(9.0);  // the playhead strays while the clip's seek is still out
    source->keepInClip(0, 1);
    EXPECT_EQ(source->seekingTo(), 3.5);
    ASSERT_TRUE(drainUntil([&] { return !source->seekingTo(); }));
    EXPECT_DOUBLE_EQ(source->currentTime(), 9.0);
    source->keepInClip(0, 1);
    EXPECT_EQ(source->seekingTo(), 2.0);
}

TEST_F(MediaSourceTest, FileEndInsideTheLoopLoopsBackWithTheRate) {
    const auto source = video(clipOf(0.5, 1.0, ClipPlays::restart));  // 5 s to the end
    ASSERT_TRUE(source);
    source->setRate(0.5f);
    EXPECT_DOUBLE_EQ(source->player()->rate(), 0.5);
    placePlayhead(*source, 9.9);
    advance(1.0);  // half a second of video at half speed: past the end
    ASSERT_TRUE(drainUntil([&] { return source->currentTime() < 9; }));
    EXPECT_DOUBLE_EQ(source->currentTime(), 5.0);
    EXPECT_FALSE(source->seekingTo());  // the loop's own seek does not hold the keeper
    EXPECT_DOUBLE_EQ(source->player()->rate(), 0.5);
}

TEST_F(MediaSourceTest, VideoFramesBecomeTextures) {
    const auto source = video(clipOf(0.5, 1.0, ClipPlays::restart));
    ASSERT_TRUE(source);
    source->seekToClipStart(std::nullopt);
    ASSERT_TRUE(drainUntil([&] { return !source->seekingTo(); }));
    ASSERT_TRUE(drainUntil([&] {
        const gl::Texture* texture = source->texture();
        return texture && frameOf(*texture) == 150;
    }));
    EXPECT_EQ(source->texture()->width(), testkit::kCounterWidth);
    EXPECT_FALSE(source->hasNoFrames());
    advance(0.5);
    ASSERT_TRUE(drainUntil([&] { return frameOf(*source->texture()) == 165; }));
}

TEST_F(MediaSourceTest, VideoWithoutFramesSaysSo) {
    // A video that does not open is no source at all: it would otherwise pass for opened.
    testkit::writeText(file("broken.mp4"), "not a video");
    EXPECT_FALSE(MediaSource::make(file("broken.mp4")));
    EXPECT_FALSE(MediaSource::make(file("missing.mov")));

    // A good file whose frames are not taken for the grace period counts as frameless.
    const auto idle = video(clipOf(0, 1, ClipPlays::restart));
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->width(), testkit::kCounterWidth);
    EXPECT_FALSE(idle->hasNoFrames());
    advance(MediaSource::noFramesAfter);
    EXPECT_TRUE(idle->hasNoFrames());
    ASSERT_TRUE(drainUntil([&] { return idle->texture() != nullptr; }));
    EXPECT_FALSE(idle->hasNoFrames());
}

TEST_F(MediaSourceTest, RecognisesTessaronsOwnVideos) {
    struct Case {
        std::string name;
        std::string metadata;
        bool ours;
    };
    const std::vector<Case> cases{
        {"Show 3-7-2025, 9.05.mov", "-metadata comment='Tessaron 1.0'", true},
        {"Show 3-7-2025, 9.05.mp4", "-metadata comment='Tessaron 1.0'", true},
        {"Night 14-12-2026, 23.59.mp4", "-movflags use_metadata_tags -metadata software='Tessaron 1.0'",
         true},
        {"Other 3-7-2025, 9.05.mov", "-metadata comment='OtherApp 2.0'", false},
        {"Show 3-7-2025.mov", "-metadata comment='Tessaron 1.0'", false},
        {"Show 3-7-2025, 9.05 copy.mov", "-metadata comment='Tessaron 1.0'", false},
        {"Titled 3-7-2025, 9.05.mov", "-metadata title='Tessaron 1.0'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testkit::makeCounterClip(file(c.name), 0.2, 10, c.metadata));
        EXPECT_EQ(MediaSource::isExport(file(c.name)), c.ours);
    }
    // A picture with the stamp in its name is never one.
    ASSERT_TRUE(runFfmpeg("-f lavfi -i color=red:s=8x8 -frames:v 1 " +
                          shellQuoted(file("Still 3-7-2025, 9.05.png"))));
    EXPECT_FALSE(MediaSource::isExport(file("Still 3-7-2025, 9.05.png")));
    EXPECT_FALSE(MediaSource::isExport(file("Gone 3-7-2025, 9.05.mov")));
}

}  // namespace
}  // namespace tessaron
