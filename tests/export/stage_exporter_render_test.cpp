// Whole exports with the stage renderer and the real writers, read back with ffprobe and ffmpeg: every
// output's frames counted exactly, its sound starting at 0 on its own clock, its first frame the look
// itself rather than a fade in from the stage colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_test_frames.h"
#include "export/stage_exporter.h"
#include "export/stage_image_writer.h"
#include "export/stage_recorder.h"
#include "testkit/media_files.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

class StageExporterRenderTest : public ExportWriterTest {
protected:
    void SetUp() override {
        ExportWriterTest::SetUp();
        song = xdg.root() / "song.wav";
        ASSERT_TRUE(testkit::runFfmpeg("-f lavfi -i sine=frequency=440:duration=4:sample_rate=44100 " +
                                       testkit::shellQuoted(song)));
    }

    // An exporter of the song's first `seconds` over a 320 × 180 stage, with a renderer made under the
    // test's GL context (its objects come under the export thread's own context).
    std::shared_ptr<StageExporter> exporter(double seconds) {
        auto e = std::make_shared<StageExporter>();
        e->song = song;
        e->start = 0;
        e->end = seconds;
        e->sound = true;
        e->scene.stack = Stack::starter();
        e->renderer = StageExporter::offlineRenderer(Theme::dusk(), {});
        e->drawSize = {320, 180};
        e->lookSize = {320, 180};
        return e;
    }

    void add(StageExporter& e, std::shared_ptr<ExportSink> sink, StageRect crop, ExportSpan span) {
        videos.push_back({sink->format(), sink->width(), sink->height()});
        e.recorders.push_back(std::move(sink));
        e.crops.push_back(crop);
        e.spans.push_back(span);
    }

    std::optional<std::vector<FinishedVideo>> run(StageExporter& e, int fps, double seconds) {
        e.job = std::make_shared<ExportJob>(videos, fps, seconds);
        bool reported = false;
        std::optional<std::vector<FinishedVideo>> report;
        e.launch([&](std::optional<std::vector<FinishedVideo>> finished) {
            reported = true;
            report = std::move(finished);
        });
        EXPECT_TRUE(testkit::drainUntil([&] { return reported; }, 300));
        return report;
    }

    static double number(const Json& value) { return std::stod(value.get<std::string>()); }

    // The mean of every RGB byte of picture `index` of a movie, a GIF or a PNG; −1 when it cannot be read.
    double brightness(const fs::path& file, int index) {
        const fs::path raw = xdg.root() / "picture.rgb";
        if (!testkit::runFfmpeg("-i " + testkit::shellQuoted(file) + " -vf \"select=eq(n\\," +
                                std::to_string(index) + ")\" -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                testkit::shellQuoted(raw)))
            return -1;
        std::ifstream in(raw, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        if (bytes.empty()) return -1;
        double sum = 0;
        for (char c : bytes) sum += static_cast<std::uint8_t>(c);
        return sum / static_cast<double>(bytes.size());
    }

    fs::path song;
    std::vector<ExportJob::Video> videos;
};

TEST_F(StageExporterRenderTest, TwoMoviesComeOutWithExactFramesAndSoundFromZero) {
    // Two seconds at 15 frames a second: every movie frame is encoded at full size, so the frame count is
    // what the test's time goes on, and a short export at a low rate checks the same counts and clocks.
    auto e = exporter(2.0);
    StageRecorder::Options o;
    o.folder = xdg.root();
    o.stageWidth = 320;
    o.stageHeight = 180;
    o.fps = 15;
    o.title = "Night Drive";
    auto whole = StageRecorder::make(o);
    o.format = VideoFormat::square;
    auto square = StageRecorder::make(o);
    ASSERT_TRUE(whole && square);
    add(*e, std::move(whole), {0, 0, 1, 1}, {0, 30});
    // The square starts a second in: its file and its sound start at 0 there.
    add(*e, std::move(square), {0.21875, 0, 0.5625, 1}, {15, 15});

    const auto report = run(*e, 15, 2.0);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->size(), 2u);
    const int frames[] = {30, 15};
    for (std::size_t i = 0; i < 2; ++i) {
        const FinishedVideo& video = (*report)[i];
        EXPECT_EQ(video.fps, 15);
        EXPECT_EQ(video.kind, VideoKind::mp4);
        const Json probed = probe(video.url);
        const Json* picture = stream(probed, "video");
        const Json* sound = stream(probed, "audio");
        ASSERT_TRUE(picture && sound) << probed.dump();
        EXPECT_EQ((*picture)["nb_read_frames"], std::to_string(frames[i])) << i;
        EXPECT_EQ((*picture)["width"], video.width);
        EXPECT_NEAR(number((*sound)["start_time"]), 0.0, 0.03) << i;
        EXPECT_NEAR(number((*sound)["duration"]), frames[i] / 15.0, 0.05) << i;
    }
    EXPECT_EQ((*report)[1].format, VideoFormat::square);
    EXPECT_EQ((*report)[1].width, (*report)[1].height);
}

TEST_F(StageExporterRenderTest, AFramesExportWritesEveryFrameWithItsSound) {
    auto e = exporter(1.0);
    StageImageWriter::Options o;
    o.folder = xdg.root();
    o.stageWidth = 320;
    o.stageHeight = 180;
    o.fps = 6;  // each frame is a full-size picture: six make the numbering as well as many
    o.kind = VideoKind::frames;
    o.sound = true;
    o.title = "Night Drive";
    auto frames = StageImageWriter::make(o);
    ASSERT_TRUE(frames);
    add(*e, std::move(frames), {0, 0, 1, 1}, {0, 6});

    const auto report = run(*e, 6, 1.0);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->size(), 1u);
    const fs::path folder = (*report)[0].url;
    EXPECT_TRUE(fs::exists(folder / "000006.png"));
    EXPECT_FALSE(fs::exists(folder / "000007.png"));
    const Json probed = probe(folder / "Sound.m4a");
    const Json* sound = stream(probed, "audio");
    ASSERT_TRUE(sound) << probed.dump();
    EXPECT_NEAR(number((*sound)["start_time"]), 0.0, 0.03);
    EXPECT_NEAR(number((*sound)["duration"]), 1.0, 0.05);
}

// A fresh renderer used to rise from the stage colour over its first second, so every export began
// black and a looping GIF flashed black at each loop. The first frame is the look itself: as bright as
// one drawn a second later. The rise took a second of the renderer's own time at any frame rate, so each
// export runs at a low rate to just past that second: its frames are what the test's time goes on.
TEST_F(StageExporterRenderTest, TheFirstFrameOfEveryKindShowsTheLookNotTheStageColour) {
    struct Case {
        VideoKind kind;
        int fps;
    };
    for (const Case c : {Case{VideoKind::mp4, 10}, Case{VideoKind::gif, 10}, Case{VideoKind::frames, 10}}) {
        SCOPED_TRACE(std::string(enumName(c.kind)));
        videos.clear();
        const int frames = c.fps + 1;  // frame `fps` is the one a second later
        const double seconds = static_cast<double>(frames) / c.fps;
        auto e = exporter(seconds);
        std::shared_ptr<ExportSink> sink;
        if (isMovie(c.kind)) {
            StageRecorder::Options o;
            o.folder = xdg.root();
            o.stageWidth = 320;
            o.stageHeight = 180;
            o.fps = c.fps;
            o.sound = false;
            sink = StageRecorder::make(o);
        } else {
            StageImageWriter::Options o;
            o.folder = xdg.root();
            o.stageWidth = 320;
            o.stageHeight = 180;
            o.fps = c.fps;
            o.kind = c.kind;
            sink = StageImageWriter::make(o);
        }
        ASSERT_TRUE(sink);
        add(*e, sink, {0, 0, 1, 1}, {0, frames});
        e->sound = false;
        const auto report = run(*e, c.fps, seconds);
        ASSERT_TRUE(report);
        ASSERT_EQ(report->size(), 1u);
        const fs::path url = (*report)[0].url;
        const bool folder = c.kind == VideoKind::frames;
        const double first = folder ? brightness(url / "000001.png", 0) : brightness(url, 0);
        char laterName[16];
        std::snprintf(laterName, sizeof laterName, "%06d.png", c.fps + 1);  // numbered from 1
        const double later = folder ? brightness(url / laterName, 0) : brightness(url, c.fps);
        ASSERT_GT(later, 10) << "the look itself must not be dark for this test to tell";
        EXPECT_GT(first, 0.6 * later) << first << " against " << later;
        fs::remove_all(url);
    }
}

}  // namespace
}  // namespace tessaron
