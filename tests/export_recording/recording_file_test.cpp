// The live recording into a real file: a generated song played on the test sound server through the
// real song player, whose tap feeds the recorder, and frames handed over as the window's stage hands
// them (drawn in a GL context, read back, stamped with the host time of their drawing). Also a writer
// that fails, and a recording running when the user quits.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/export_test_frames.h"
#include "export/stage_recorder.h"
#include "export_app/export_app_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/json.h"
#include "platform/media/movie_encoder.h"
#include "testkit/fake_modal_alert.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

constexpr double kClickAt = 1.5;  // song seconds

// A 48 kHz stereo WAV of `seconds` of silence with a 10 ms burst of 2 kHz at `clickAt` seconds.
void writeClickSong(const fs::path& path, double seconds, double clickAt) {
    const int rate = 48000;
    const auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames * 2, 0);
    const auto from = static_cast<std::uint32_t>(clickAt * rate);
    for (std::uint32_t i = from; i < from + rate / 100 && i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(26000 * std::sin(2 * M_PI * 2000 * (i - from) / rate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = frames * 4;
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Fills a writer frame with white or black and reads it back, as the stage's recording pass does.
void drawFrame(const SinkFrame& frame, bool white) {
    frame->target().framebuffer().bind();
    const float v = white ? 1.0f : 0.0f;
    glClearColor(v, v, v, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frame->beginReadback();
    ASSERT_TRUE(frame->endReadback());
}

class RecordingFileTest : public ExportAppTest {
protected:
    void SetUp() override {
        gl::ContextError error;
        m_context = gl::OffscreenContext::create(&error);
        ASSERT_TRUE(m_context) << error.message();
    }
    void TearDown() override {
        model.reset();
        MainQueue::shared().drain();
        m_context.reset();
    }
    void prepare(AppModel& m) {
        m.hasStageDevice = true;
        m.stagePixels = {1920, 240};  // a wide, low stage keeps the frames small
        m.setVideoFPS(30);
    }
    // Hands the recorder `count` frames, 1/30 s apart on the host clock. When every frame is with the
    // encoder (its threads run below the caller's priority, so on a busy machine it may lag), waits for
    // one to come back rather than dropping it, so each test's frames all reach the file.
    void handFrames(AppModel& m, int count) {
        for (int i = 0; i < count; ++i) {
            SinkFrame frame = m.recorder->nextFrame();
            for (int tries = 0; tries < 2000 && !frame; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                frame = m.recorder->nextFrame();
            }
            ASSERT_TRUE(frame) << "no frame came back from the encoder in 10 s";
            drawFrame(frame, i % 2 == 0);
            m.recorder->appendFrame(frame, 100.0 + i / 30.0);
        }
        for (int i = 0; i < 2000 && !m.recorder->started(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void runUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            MainQueue::shared().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::unique_ptr<gl::OffscreenContext> m_context;
};

// The test server's null sink may start a stream's sound up to two seconds late: the song's clock and
// the tap's stamps both wait for it, so the frames and the click still meet, and the recording runs
// that much longer.
TEST_F(RecordingFileTest, TwoSecondsOfAPlayingSongMakeOneVideoWithSoundInStep) {
    // The real song player on the test sound server, and the real host clock.
    AppServices s = songServices();
    s.makePlayer = [] { return std::unique_ptr<SongPlayerPort>(SongPlayer::make()); };
    AppModel& m = start(std::move(s));
    setHostClockForTesting({});
    const fs::path wav = xdg.home() / "Click.wav";
    writeClickSong(wav, 4, kClickAt);
    SongPlayer* songs = songPlayer(m);
    ASSERT_TRUE(songs);
    ASSERT_EQ(songs->load(wav), std::nullopt);
    m.playlist.set({wav});
    m.index.set(0);
    prepare(m);

    m.toggleRecording();
    ASSERT_TRUE(m.recording.get()) << m.message.get().value_or("");
    ASSERT_TRUE(songs->isPlaying()) << "record on a paused song plays it";

    // The stage's frames at 30 a second: white from the moment the click is heard.
    double next = hostSeconds();
    std::optional<double> firstFrame, lastFrame;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (songs->currentTime() < kClickAt + 0.7 && std::chrono::steady_clock::now() < until) {
        MainQueue::shared().drain();
        if (hostSeconds() < next) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        next += 1.0 / 30;
        SinkFrame frame = m.recorder->nextFrame();
        if (!frame) continue;  // every frame is with the encoder: dropped, as the stage drops it
        drawFrame(frame, songs->currentTime() >= kClickAt);
        lastFrame = hostSeconds();
        if (!firstFrame) firstFrame = lastFrame;
        m.recorder->appendFrame(frame, *lastFrame);
    }
    ASSERT_GE(songs->currentTime(), kClickAt + 0.7) << "the song did not play on";
    m.toggleRecording();
    EXPECT_FALSE(m.recording.get());
    runUntil([&] { return !m.exportsReady.get().empty() || m.message.get(); });

    ASSERT_EQ(m.exportsReady.get().size(), 1u) << m.message.get().value_or("");
    const ExportBatch batch = m.exportsReady.get()[0];
    ASSERT_EQ(batch.videos.size(), 1u);
    const FinishedVideo& video = batch.videos[0];
    EXPECT_EQ(video.url.extension(), ".mp4");
    EXPECT_EQ(video.kind, VideoKind::mp4);
    EXPECT_EQ(video.format, VideoFormat::stage);
    EXPECT_EQ(std::pair(video.width, video.height), std::pair(1920, 240));
    EXPECT_LE(video.fps, 30);
    EXPECT_EQ(video.name.rfind("Click ", 0), 0u) << video.name;
    EXPECT_EQ(batch.record.title, "Click");
    EXPECT_EQ(batch.record.song, wav.string());
    EXPECT_TRUE(batch.record.sound);
    EXPECT_TRUE(batch.record.framings.empty());
    ASSERT_TRUE(m.exportStage.get()) << "no card showed: the recording's batch shows";
    EXPECT_EQ(m.exportStage.get()->batch, batch);

    const Json probed = probe(video.url);
    const Json* picture = stream(probed, "video");
    const Json* sound = stream(probed, "audio");
    ASSERT_TRUE(picture && sound);
    EXPECT_EQ((*picture)["codec_name"], "h264");
    EXPECT_EQ((*picture)["width"], 1920);
    EXPECT_EQ((*picture)["height"], 240);
    EXPECT_EQ((*sound)["codec_name"], "aac");
    EXPECT_EQ((*sound)["sample_rate"], "48000");
    // The file runs as long as the frames were handed over; the sound written ahead of what was heard
    // when the recording stopped may run on a little past them.
    ASSERT_TRUE(firstFrame && lastFrame);
    const double recorded = *lastFrame - *firstFrame;
    const double length = std::stod(probed.at("format").at("duration").get<std::string>());
    EXPECT_GT(recorded, 2.0);
    EXPECT_GT(length, recorded - 0.1);
    EXPECT_LT(length, recorded + 0.3);

    // Where the click sounds in the file, and where the first white frame shows.
    const std::string file = testkit::shellQuoted(video.url);
    const std::string pcm = run("ffmpeg -v error -i " + file + " -vn -ac 1 -ar 48000 -f s16le -");
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
    std::optional<double> click;
    for (std::size_t i = 0; i < pcm.size() / 2 && !click; ++i)
        if (std::abs(samples[i]) > 6000) click = static_cast<double>(i) / 48000;
    const double soundStart = std::stod((*sound).value("start_time", std::string("0")));
    ASSERT_TRUE(click) << "the click is not in the file";
    *click += soundStart;

    std::istringstream times(
        run("ffprobe -v error -select_streams v -show_entries frame=pts_time -of csv=p=0 " + file));
    std::vector<double> pts;
    for (std::string line; std::getline(times, line);)
        if (!line.empty()) pts.push_back(std::stod(line));
    const std::string grey =
        run("ffmpeg -v error -i " + file + " -an -vsync passthrough -vf scale=8:2,format=gray -f rawvideo -");
    ASSERT_EQ(grey.size(), pts.size() * 16);
    std::optional<double> white;
    double dark = 0;  // the last frame before the first white one
    for (std::size_t f = 0; f < pts.size() && !white; ++f) {
        if (static_cast<unsigned char>(grey[f * 16 + 4]) > 128)
            white = pts[f];
        else
            dark = pts[f];
    }
    ASSERT_TRUE(white) << "no white frame in the file";
    // The rate the card and the record say is never above the one the file holds by more than a tenth
    // of the 30 asked (a busy machine draws fewer), and where it falls short, it is that one.
    const double held = static_cast<double>(pts.size()) / (pts.back() - pts.front() + 1.0 / 30);
    EXPECT_GE(video.fps, held - 1.0);
    EXPECT_LE(video.fps, std::max(held * 1.12, held + 1.0));
    // The click sounds between the last dark frame and the first white one, give or take two frames. (On a
    // busy machine this loop can miss frames, which widens that span as it would on the stage.)
    EXPECT_GT(*click, dark - 2.0 / 30) << "the click is heard before the frames show it";
    EXPECT_LT(*click, *white + 2.0 / 30) << "the frames show the click before it is heard";
    fs::remove(video.url);
}

TEST_F(RecordingFileTest, AFailedWriterSaysWhyAndAddsNothing) {
    adjust = [](AppServices& s) { s.startExportJob = [](AppModel&) {}; };
    AppModel& m = begin();
    prepare(m);
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get()) << m.message.get().value_or("");
    handFrames(m, 3);
    m.recorder->encoderForTesting().failForTesting("No space left on device");
    m.stopRecording();
    runUntil([&] { return m.message.get().has_value(); });
    EXPECT_EQ(m.message.get(), "The recording failed: No space left on device");
    EXPECT_TRUE(m.exportsReady.get().empty());
    EXPECT_FALSE(m.exportStage.get());
}

// A record key struck faster than recordings are saved (a controller flooding Live mode) starts no
// recording while the last one is still being written: writers never pile up.
TEST_F(RecordingFileTest, NoRecordingStartsWhileTheLastOneIsBeingSaved) {
    adjust = [](AppServices& s) { s.startExportJob = [](AppModel&) {}; };
    AppModel& m = begin();
    prepare(m);
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get()) << m.message.get().value_or("");
    handFrames(m, 3);
    m.toggleRecording();
    ASSERT_FALSE(m.recording.get());
    ASSERT_EQ(m.recordersFinishing.size(), 1u);
    m.toggleRecording();
    EXPECT_FALSE(m.recording.get());
    EXPECT_FALSE(m.recorder);
    EXPECT_EQ(m.recordersFinishing.size(), 1u);
    EXPECT_EQ(m.message.get(), "The last recording's still being saved: record once it's done.");

    runUntil([&] { return m.recordersFinishing.empty(); });
    ASSERT_TRUE(m.recordersFinishing.empty());
    ASSERT_TRUE(m.exportStage.get()) << "the saved recording's card shows";
    m.putDoneCardAway();
    m.toggleRecording();
    EXPECT_TRUE(m.recording.get()) << "once saved, the next recording starts: "
                                   << m.message.get().value_or("");
    m.stopRecording();
    runUntil([&] { return m.recordersFinishing.empty(); });
}

TEST_F(RecordingFileTest, QuittingWhileRecordingAsksAboutTheRecordingAndSavesIt) {
    testkit::FakeModalAlert alert;
    adjust = [&](AppServices& s) {
        s.alert = &alert;
        s.startExportJob = [](AppModel&) {};
    };
    AppModel& m = begin();
    prepare(m);
    const fs::path videos = xdg.home() / "Videos";
    m.setExportFolder(videos);
    m.toggleRecording();
    ASSERT_TRUE(m.recording.get());
    handFrames(m, 6);

    std::vector<bool> replies;
    EXPECT_EQ(m.quitCheck([&](bool quit) { replies.push_back(quit); }), TerminateReply::later);
    runUntil([&] { return alert.waiting() || !replies.empty(); });
    ASSERT_EQ(alert.shown.size(), 1u) << "the recording counts as an unsaved video";
    EXPECT_EQ(alert.shown[0].message, "Save the video you made?");
    alert.answer(0);
    EXPECT_EQ(replies, std::vector<bool>{true});
    ASSERT_EQ(m.exportShelf.get().size(), 1u);
    ASSERT_EQ(m.exportShelf.get()[0].videos.size(), 1u);
    EXPECT_TRUE(fs::exists(m.exportShelf.get()[0].videos[0].path));
    EXPECT_EQ(fs::path(m.exportShelf.get()[0].videos[0].path).parent_path(), videos);
}

}  // namespace
}  // namespace tessaron
