// The image writer, read back with ffprobe: GIF sizes, frames and looping; PNG frames in order with
// their sound; which frame the still keeps; the failure texts; and outputs removed when nothing good
// was written.
#include "export/stage_image_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "export/export_test_frames.h"
#include "platform/media/gif_encoder.h"
#include "platform/media/movie_encoder.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// Drives a StageImageWriter as an exporter would and then checks what is left on disk. The fixture
// fills a set of options, which a test adjusts before calling make. Frames are taken with
// nextFrame, painted with draw and handed back through write with a time in seconds, while sound
// blocks go in through appendSound. finishAndWait then closes the output and yields its path, or
// nullopt when nothing was kept. Finished files are read back with ffprobe, ffmpeg or raw bytes,
// and some tests hold, fail or stop the writer before finishing.
class StageImageWriterTest : public ExportWriterTest {
protected:
    StageImageWriter::Options options(VideoKind kind, VideoFormat format = VideoFormat::stage) {
        StageImageWriter::Options o;
        o.folder = xdg.root();
        o.stageWidth = 1600;
        o.stageHeight = 900;
        o.format = format;
        // At 20 fps a frame lasts 50 ms, which is a whole number of the hundredths of a second
        // that GIF delays are counted in. The tests rely on this rate when they pass i / 20.0 as
        // the frame time.
        o.fps = 20;
        o.kind = kind;
        o.title = "Night Drive";
        return o;
    }
};

TEST(StageImageWriterSize, GifsAreAtMost480PixelsLongAndEven) {
    // The longer side is brought down to 480 and the other follows: 1920x1080 is divided by 4 and
    // gives 480x270. A picture already small enough, such as 320x200, is not enlarged. For 1920x2
    // the same division would give a height of 0.5, so the expected 2 shows the smallest even
    // side.
    const struct {
        PixelSize full, gif;
    } cases[] = {{{1920, 1080}, {480, 270}},
                 {{1080, 1920}, {270, 480}},
                 {{3840, 3840}, {480, 480}},
                 {{320, 200}, {320, 200}},
                 {{1920, 2}, {480, 2}}};
    for (const auto& c : cases) {
        EXPECT_EQ(StageImageWriter::outputSize(VideoKind::gif, c.full), c.gif)
            << c.full.width << "x" << c.full.height;
        EXPECT_EQ(StageImageWriter::outputSize(VideoKind::frames, c.full), c.full);
    }
}

TEST_F(StageImageWriterTest, NoWriterForMoviesOrAnEmptyStage) {
    for (VideoKind kind : {VideoKind::mp4, VideoKind::hevc, VideoKind::proRes})
        EXPECT_EQ(StageImageWriter::make(options(kind)), nullptr) << enumName(kind);
    StageImageWriter::Options o = options(VideoKind::gif);
    // The kind is one that make accepts, so the null result can come only from the zero width.
    o.stageWidth = 0;
    EXPECT_EQ(StageImageWriter::make(o), nullptr);
}

TEST_F(StageImageWriterTest, AGifOfTenFramesLoopsForEverAtAFrameEveryFiftyMilliseconds) {
    // The reel format turns the wide stage into an upright picture, hence 270x480 below.
    auto writer = StageImageWriter::make(options(VideoKind::gif, VideoFormat::reel));
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->url().extension(), ".gif");
    EXPECT_EQ(writer->width(), 270);
    EXPECT_EQ(writer->height(), 480);
    EXPECT_FALSE(writer->appendSound(SoundBlock{0, std::vector<std::int16_t>(960)}));  // silent kind
    for (int i = 0; i < 10; ++i) {
        SinkFrame frame = writer->nextFrame();
        ASSERT_TRUE(frame);
        draw(frame, i * 20);
        writer->write(frame, i / 20.0);
    }
    EXPECT_TRUE(writer->started());
    const std::optional<fs::path> url = finishAndWait(*writer);
    ASSERT_EQ(url, writer->url());
    const Json probed = probe(*url);
    const Json* video = stream(probed, "video");
    ASSERT_TRUE(video);
    EXPECT_EQ((*video)["codec_name"], "gif");
    EXPECT_EQ((*video)["width"], 270);
    EXPECT_EQ((*video)["nb_read_frames"], "10");
    // Ten frames of 50 ms make 0.5 s; the tolerance is just over one hundredth of a second, the
    // GIF time step.
    EXPECT_NEAR(std::stod(probed["format"]["duration"].get<std::string>()), 0.5, 0.011);
    // The looping block: NETSCAPE2.0, then a loop count of 0 (for ever).
    std::ifstream in(*url, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = bytes.find("NETSCAPE2.0");
    ASSERT_NE(at, std::string::npos);
    // The name is 11 bytes long, so the block's data starts at at + 11: a length of 3, an id of 1
    // and a two-byte count. The explicit length 4 is needed because the expected string holds zero
    // bytes, at the first of which a plain literal would be cut off.
    EXPECT_EQ(bytes.substr(at + 11, 4), std::string("\x03\x01\x00\x00", 4));
}

// The writer quantises GIF frames side by side on its frame writers, each reusing its filters for
// several frames; the file is byte for byte the one the encoder makes from the same frames one after
// another.
TEST_F(StageImageWriterTest, AGifQuantisedSideBySideIsTheGifWrittenFrameByFrame) {
    auto writer = StageImageWriter::make(options(VideoKind::gif));
    ASSERT_TRUE(writer);
    const fs::path alone = xdg.root() / "alone.gif";
    std::unique_ptr<GifEncoder> encoder = GifEncoder::open(alone, writer->width(), writer->height());
    ASSERT_TRUE(encoder);
    for (int i = 0; i < 16; ++i) {
        SinkFrame frame = writer->nextFrame();
        ASSERT_TRUE(frame);
        draw(frame, i * 5);
        // The reference encoder reads the pixels before the frame is handed to the writer, so both
        // get the same picture.
        ASSERT_TRUE(encoder->addFrame(frame->bgra(), frame->stride()));
        writer->write(frame, i / 20.0);
    }
    ASSERT_TRUE(encoder->finish());
    const std::optional<fs::path> url = finishAndWait(*writer);
    ASSERT_TRUE(url);
    auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    const std::string written = bytes(*url);
    // A file that cannot be opened reads as an empty string, and two empty strings would compare
    // equal; the size check rules that out.
    EXPECT_GT(written.size(), 1000u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both binary files into the test
    // log.
    EXPECT_TRUE(written == bytes(alone));
}

TEST_F(StageImageWriterTest, FramesAreNumberedInOrderWithTheirSoundBeside) {
    StageImageWriter::Options o = options(VideoKind::frames);
    o.sound = true;
    auto writer = StageImageWriter::make(o);
    ASSERT_TRUE(writer);
    EXPECT_TRUE(fs::is_directory(writer->url()));
    for (int i = 0; i < 3; ++i) {
        SinkFrame frame = writer->nextFrame();
        draw(frame, 30 * i);
        writer->write(frame, i / 20.0);
        // 2400 samples at 48 kHz last 50 ms, one frame at 20 fps. The blocks start at 0, 2400 and
        // 4800, so the block at 7200 refused below would have followed on without a gap.
        EXPECT_TRUE(writer->appendSound(tone(i * 2400, 2400)));
    }
    writer->finishSound();
    EXPECT_FALSE(writer->appendSound(tone(7200, 2400)));  // after finishSound: not taken
    const std::optional<fs::path> url = finishAndWait(*writer);
    ASSERT_TRUE(url);
    for (int i = 0; i < 3; ++i) {
        const fs::path png = *url / ("00000" + std::to_string(i + 1) + ".png");
        const Json probed = probe(png);
        const Json* image = stream(probed, "video");
        ASSERT_TRUE(image) << png;
        EXPECT_EQ((*image)["width"], 1920);
        EXPECT_EQ((*image)["height"], 1080);
        EXPECT_EQ((*image)["pix_fmt"], "rgb24");
        // The grey of the frame's number, read back from the left quarter.
        const std::string rgb =
            run("ffmpeg -v error -i '" + png.string() + "' -vf scale=64:36 -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), 64u * 36 * 3);
        // Row 18, column 4 of the 64-pixel-wide picture, green byte. The grey is 20 plus three
        // times the number given to draw, so 0, 30 and 60 read back as 20, 110 and 200.
        EXPECT_NEAR(static_cast<unsigned char>(rgb[(18 * 64 + 4) * 3 + 1]), 20 + 90 * i, 4) << i;
        EXPECT_GT(static_cast<unsigned char>(rgb[(4 * 64 + 48) * 3]), 200);  // red on top
    }
    EXPECT_FALSE(fs::exists(*url / "000004.png"));
    const Json sound = probe(*url / "Sound.m4a");
    const Json* audio = stream(sound, "audio");
    ASSERT_TRUE(audio);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "48000");
    EXPECT_EQ((*audio)["channels"], 2);
    EXPECT_EQ(sound["format"]["tags"]["title"], "Night Drive");

    // Sound that never started leaves no sound file.
    auto silent = StageImageWriter::make(o);
    SinkFrame frame = silent->nextFrame();
    draw(frame, 0);
    silent->write(frame, 0);
    const std::optional<fs::path> quiet = finishAndWait(*silent);
    ASSERT_TRUE(quiet);
    EXPECT_TRUE(fs::exists(*quiet / "000001.png"));
    EXPECT_FALSE(fs::exists(*quiet / "Sound.m4a"));
}

TEST_F(StageImageWriterTest, ASoundFileThatFailedIsRemovedAndTheFramesStay) {
    StageImageWriter::Options o = options(VideoKind::frames);
    o.sound = true;
    auto writer = StageImageWriter::make(o);
    ASSERT_TRUE(writer);
    SinkFrame frame = writer->nextFrame();
    draw(frame, 0);
    writer->write(frame, 0);
    EXPECT_TRUE(writer->appendSound(tone(0, 2400)));
    // The failure comes after a block has been accepted, so this covers a sound file already in
    // use, not one that never began.
    writer->soundEncoderForTesting()->failForTesting("No space left on device");
    const std::optional<fs::path> url = finishAndWait(*writer);
    ASSERT_TRUE(url);
    // A lost sound file does not count as a failure of the writer itself.
    EXPECT_EQ(writer->failure(), std::nullopt);
    EXPECT_TRUE(fs::exists(*url / "000001.png"));
    EXPECT_FALSE(fs::exists(*url / "Sound.m4a"));
}

TEST_F(StageImageWriterTest, TheStillIsTheFirstFrameFromHalfAFrameBeforeItsTime) {
    // keepFrom 1.0 s at 20 fps: the bound is 0.975 s.
    const struct {
        // Half a frame at 20 fps is 0.025 s, and a frame exactly on the bound is kept. In the
        // second case 0.974 misses by a millisecond, so index 2 at 1.02 wins. A bound before all
        // the times keeps index 0, and in the last case 0.95 is still too early, so there is no
        // still.
        double keepFrom;
        std::vector<double> times;
        int kept;  // index of the frame kept; -1 for none
    } cases[] = {
        {1.0, {0.9, 0.95, 0.975, 1.0, 1.05}, 2},
        {1.0, {0.9, 0.974, 1.02}, 2},
        {-3.0, {0.0, 0.05}, 0},
        {1.0, {0.0, 0.5, 0.95}, -1},
    };
    for (const auto& c : cases) {
        StageImageWriter::Options o = options(VideoKind::still);
        o.keepFrom = c.keepFrom;
        auto writer = StageImageWriter::make(o);
        ASSERT_TRUE(writer);
        EXPECT_EQ(writer->url().extension(), ".png");
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            SinkFrame frame = writer->nextFrame();
            draw(frame, 10 * static_cast<int>(i));
            writer->write(frame, c.times[i]);
        }
        const std::optional<fs::path> url = finishAndWait(*writer);
        if (c.kept < 0) {
            EXPECT_EQ(url, std::nullopt);
            EXPECT_FALSE(fs::exists(writer->url()));
            continue;
        }
        ASSERT_TRUE(url);
        const std::string rgb =
            run("ffmpeg -v error -i '" + url->string() + "' -vf scale=64:36 -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(rgb.size(), 64u * 36 * 3);
        // Neighbouring frames differ by 30 grey levels, so a tolerance of 4 tells them apart:
        // index 2 reads back as about 80.
        EXPECT_NEAR(static_cast<unsigned char>(rgb[(18 * 64 + 4) * 3 + 1]), 20 + 30 * c.kept, 4)
            << c.keepFrom;
    }
}

TEST_F(StageImageWriterTest, AFrameThatCannotBeWrittenEndsTheOutput) {
    auto writer = StageImageWriter::make(options(VideoKind::frames));
    ASSERT_TRUE(writer);
    // A directory already holding the name stops a file from being created there. The loop goes on
    // to 14 frames so that some follow the failing one.
    fs::create_directory(writer->url() / "000012.png");  // the 12th PNG cannot be made
    for (int i = 0; i < 14; ++i) {
        SinkFrame frame = writer->nextFrame();
        draw(frame, i);
        writer->write(frame, i / 20.0);
    }
    // Frames are written side by side, so the ones after it may be written too; the output still ends.
    EXPECT_EQ(finishAndWait(*writer), std::nullopt);
    EXPECT_EQ(writer->failure(), "frame 12 couldn't be written: is the disk full?");
    // The whole folder goes, including the PNGs that were written properly and the directory
    // planted above.
    EXPECT_FALSE(fs::exists(writer->url()));
}

TEST_F(StageImageWriterTest, EmptyPoolsStopsAndOutputsWithoutFrames) {
    StageImageWriter::Options o = options(VideoKind::frames);
    o.sound = true;
    auto writer = StageImageWriter::make(o);
    ASSERT_TRUE(writer);
    // Keeping the handles stops the frames from returning to the pool, so the loop runs until
    // nextFrame has none left to give.
    std::vector<SinkFrame> held;
    while (SinkFrame frame = writer->nextFrame()) held.push_back(frame);
    EXPECT_FALSE(held.empty());
    EXPECT_EQ(writer->nextFrame(), nullptr);

    // A sound call waiting for a sound file that takes nothing lets go once stopped.
    writer->soundEncoderForTesting()->holdForTesting(true);
    int taken = 0;
    // Fills the held encoder until it reports no room, with ten blocks as the upper limit. Only
    // accepted blocks are counted, so the next start follows on: after three blocks of 480 samples
    // it is 1440.
    while (taken < 10 && writer->soundEncoderForTesting()->soundReady())
        taken += writer->appendSound(tone(taken * 480, 480)) ? 1 : 0;
    // appendSound blocks the test's own thread, so the stop has to come from another one. The 100
    // ms delay gives the call time to start waiting first.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        writer->stop();
    });
    EXPECT_FALSE(writer->appendSound(tone(taken * 480, 480)));
    stopper.join();
    // The hold is lifted before finishing so that the sound encoder can run again while the output
    // is closed.
    writer->soundEncoderForTesting()->holdForTesting(false);

    // No frame written: the folder goes, with its sound.
    EXPECT_EQ(finishAndWait(*writer), std::nullopt);
    EXPECT_FALSE(fs::exists(writer->url()));

    // The same rule for a kind that writes a single file: without frames, finishing gives no path
    // and the file is gone.
    auto gif = StageImageWriter::make(options(VideoKind::gif));
    EXPECT_FALSE(gif->appendSound(tone(0, 480)));
    EXPECT_EQ(finishAndWait(*gif), std::nullopt);
    EXPECT_FALSE(fs::exists(gif->url()));
}

}  // namespace
}  // namespace tessaron
