// The song's sound of an export, read from real files that ffmpeg and sox make, handed to a writer that
// records what it gets: the stretch of each output, its timing from 0, the kinds that take sound, songs
// without sound, and the pump's ends (cancelled, failed, stopped, refused) with its one release.
#include "export/export_sound.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "export/export_sink.h"
#include "export/export_test_frames.h"
#include "export/stage_recorder.h"
#include "testkit/media_files.h"

namespace tessaron {
namespace {

using testkit::runFfmpeg;
using testkit::shellQuoted;

// A writer that keeps the sound it is given. It starts, fails, stops and refuses when a test says so.
class SoundSink final : public ExportSink {
public:
    explicit SoundSink(VideoKind kind = VideoKind::mp4, bool startNow = true) : m_kind(kind) {
        begun.store(startNow);
    }

    const std::filesystem::path& url() const override { return m_url; }
    int width() const override { return 64; }
    int height() const override { return 64; }
    VideoFormat format() const override { return VideoFormat::stage; }
    VideoKind kind() const override { return m_kind; }

    bool started() override { return begun.load(); }
    std::optional<std::string> failure() const override {
        std::lock_guard lock(m_lock);
        return m_failure;
    }
    bool stopped() const override { return stops.load() > 0; }

    SinkFrame nextFrame() override { return nullptr; }
    void write(const SinkFrame&, double) override {}
    bool appendSound(const SoundBlock& block) override {
        const int n = ++appends;
        if (onAppend) onAppend(n);
        if (refuseFrom && n >= *refuseFrom) return false;
        std::lock_guard lock(m_lock);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        threadName = name;
        // Blocks come in order and without gaps.
        EXPECT_EQ(block.start, static_cast<std::int64_t>(samples.size() / 2));
        samples.insert(samples.end(), block.samples.begin(), block.samples.end());
        return true;
    }
    void finishVideo() override { ++videoFinishes; }
    void finishSound() override { ++soundFinishes; }
    void stop() override { ++stops; }
    void finish(std::function<void(std::optional<std::filesystem::path>)>) override {}

    void fail(std::string text) {
        std::lock_guard lock(m_lock);
        m_failure = std::move(text);
    }
    std::int64_t frames() const {
        std::lock_guard lock(m_lock);
        return static_cast<std::int64_t>(samples.size() / 2);
    }

    std::atomic<bool> begun{true};
    std::atomic<int> appends{0};
    std::atomic<int> videoFinishes{0};
    std::atomic<int> soundFinishes{0};
    std::atomic<int> stops{0};
    std::optional<int> refuseFrom;      // appends from this one on are refused
    std::function<void(int)> onAppend;  // called with the append's number, before it is taken
    std::vector<std::int16_t> samples;  // left, right, … as taken
    std::string threadName;

private:
    VideoKind m_kind;
    std::filesystem::path m_url = "/tmp/none";
    mutable std::mutex m_lock;
    std::optional<std::string> m_failure;
};

// The frame (from the sound's start) of the loudest left sample, and that sample.
std::pair<std::int64_t, int> loudestLeft(const std::vector<std::int16_t>& samples, std::int64_t from = 0,
                                         std::int64_t to = -1) {
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    if (to < 0 || to > frames) to = frames;
    std::pair<std::int64_t, int> best{-1, 0};
    for (std::int64_t i = from; i < to; ++i) {
        const int v = samples[static_cast<std::size_t>(2 * i)];
        if (std::abs(v) > std::abs(best.second)) best = {i, v};
    }
    return best;
}

// 20 s at 48 kHz stereo, silent but for one-sample clicks (left +0.9, right −0.5) at 10.5, 12.5 and 13.5 s.
bool makeClickSong(const std::filesystem::path& path) {
    const std::string at = "eq(n\\,504000)+eq(n\\,600000)+eq(n\\,648000)";
    return runFfmpeg("-f lavfi -i \"aevalsrc=exprs=0.9*(" + at + ")|-0.5*(" + at +
                     "):s=48000:d=20\" -c:a pcm_s16le " + shellQuoted(path));
}

int pendingReleases(std::counting_semaphore<>& semaphore) {
    int n = 0;
    while (semaphore.try_acquire()) ++n;
    return n;
}

class ExportSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("tessaron-export-sound-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*folder);
        ASSERT_TRUE(makeClickSong(clicks()));
        ASSERT_EQ(std::system(
                      ("sox -n -r 44100 -c 1 " + shellQuoted(mono()) + " synth 4 sine 440 vol 0.5").c_str()),
                  0);
        ASSERT_TRUE(testkit::makeCounterClip(silentClip(), 1));
        testkit::writeText(*folder / "notes.wav", "these are no sound at all");
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(*folder, ec);
        delete folder;
    }
    static std::filesystem::path clicks() { return *folder / "clicks.wav"; }
    static std::filesystem::path mono() { return *folder / "mono 44k.wav"; }
    static std::filesystem::path silentClip() { return *folder / "silent.mp4"; }

    static inline std::filesystem::path* folder = nullptr;
    std::atomic<bool> cancelled{false};
};

TEST_F(ExportSound, EachOutputGetsItsOwnStretchFromZero) {
    // A 30 fps export of the song from 10 s to 14 s: the first output holds frames 0…59 (10–12 s), the
    // second starts at frame 60 (12 s) and would run to 15 s but the export ends at 14 s.
    SoundSink first, second;
    ExportSoundThreads threads;
    ASSERT_EQ(
        threads.start({clicks(), 10.0, 14.0, 30, true}, {&first, &second}, {{0, 60}, {60, 90}}, cancelled),
        2);
    threads.endDrawing(true);

    EXPECT_EQ(first.frames(), 2 * 48000);
    EXPECT_EQ(second.frames(), 2 * 48000);  // to the export's end, not the span's
    // The click at 10.5 s is half a second into the first output, the one at 12.5 s half a second into
    // the second; left and right stay apart.
    const auto [a, av] = loudestLeft(first.samples);
    ASSERT_NEAR(a, 24000, 2);
    EXPECT_GT(av, 29000);
    EXPECT_LT(first.samples[static_cast<std::size_t>(2 * a + 1)], -16000);
    const auto [b, bv] = loudestLeft(second.samples, 0, 48000);
    EXPECT_NEAR(b, 24000, 2);
    EXPECT_GT(bv, 29000);
    EXPECT_NEAR(loudestLeft(second.samples, 48000).first, 72000, 2);  // 13.5 s

    for (SoundSink* sink : {&first, &second}) {
        EXPECT_EQ(sink->soundFinishes.load(), 1);
        EXPECT_EQ(sink->videoFinishes.load(), 1);
        EXPECT_EQ(sink->stops.load(), 0);
        EXPECT_EQ(sink->threadName, "tessaron.export");  // "tessaron.export.sound", cut to 15 bytes
    }
}

TEST_F(ExportSound, MonoSongBecomes48kStereoOfTheStretchLength) {
    std::unique_ptr<SoundFeed> feed = openSound(mono(), 1.0, 3.0);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->start(), 48000);
    EXPECT_EQ(feed->length(), 96000);
    std::counting_semaphore<> semaphore{0};
    SoundSink sink;
    pumpSound(semaphore, cancelled, sink, *feed);
    EXPECT_EQ(pendingReleases(semaphore), 1);
    ASSERT_EQ(sink.frames(), 96000);
    EXPECT_GT(sink.appends.load(), 1);  // in blocks
    int loudest = 0;
    for (std::size_t i = 0; i < sink.samples.size(); i += 2) {
        ASSERT_EQ(sink.samples[i], sink.samples[i + 1]) << "frame " << i / 2;
        loudest = std::max(loudest, std::abs(static_cast<int>(sink.samples[i])));
    }
    EXPECT_NEAR(loudest, 16384, 400);  // a half-scale sine survives resampling
    EXPECT_EQ(sink.soundFinishes.load(), 1);
}

TEST_F(ExportSound, StretchPastTheSongEndsWithTheSong) {
    // 2 s asked, 1 s of song left: the sound is what the file holds, and it still finishes.
    std::unique_ptr<SoundFeed> feed = openSound(mono(), 3.0, 5.0);
    ASSERT_TRUE(feed);
    std::counting_semaphore<> semaphore{0};
    SoundSink sink;
    pumpSound(semaphore, cancelled, sink, *feed);
    EXPECT_NEAR(static_cast<double>(sink.frames()), 48000, 2);
    EXPECT_EQ(sink.soundFinishes.load(), 1);
}

TEST_F(ExportSound, OnlySoundKindsGetThreads) {
    struct Case {
        const char* name;
        VideoKind kind;
        bool sound;
        int threads;
    };
    const Case cases[] = {
        {"movie", VideoKind::mp4, true, 1},     {"proRes", VideoKind::proRes, true, 1},
        {"frames", VideoKind::frames, true, 1}, {"gif", VideoKind::gif, true, 0},
        {"still", VideoKind::still, true, 0},   {"sound off", VideoKind::mp4, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundSink sink(c.kind);
        ExportSoundThreads threads;
        EXPECT_EQ(threads.start({clicks(), 0, 1, 30, c.sound}, {&sink}, {{0, 30}}, cancelled), c.threads);
        threads.endDrawing(true);
        EXPECT_EQ(sink.frames(), c.threads ? 48000 : 0);
        // Without a thread the end of drawing calls nothing.
        EXPECT_EQ(sink.videoFinishes.load(), c.threads);
        EXPECT_EQ(sink.stops.load(), 0);
    }
}

TEST_F(ExportSound, NoSongNoSoundAndTheOtherOutputsGoOn) {
    for (const std::filesystem::path& song :
         {silentClip(), *folder / "notes.wav", *folder / "missing.wav", std::filesystem::path()}) {
        SCOPED_TRACE(song);
        EXPECT_FALSE(openSound(song, 0, 1));
        SoundSink sink;
        ExportSoundThreads threads;
        EXPECT_EQ(threads.start({song, 0, 1, 30, true}, {&sink}, {{0, 30}}, cancelled), 0);
        threads.endDrawing(true);
        EXPECT_EQ(sink.appends.load(), 0);
        EXPECT_EQ(sink.videoFinishes.load(), 0);
    }
    // A GIF and a movie where only the movie is read: the GIF's writer gets the end of drawing too.
    SoundSink gif(VideoKind::gif), movie;
    ExportSoundThreads threads;
    ASSERT_EQ(threads.start({clicks(), 0, 1, 30, true}, {&gif, &movie}, {{0, 30}, {0, 30}}, cancelled), 1);
    threads.endDrawing(false);
    EXPECT_EQ(gif.stops.load(), 1);
    EXPECT_EQ(movie.stops.load(), 1);
    EXPECT_EQ(gif.videoFinishes.load() + movie.videoFinishes.load(), 0);
}

TEST_F(ExportSound, PumpGivesUpBeforeTheWriterStartsWithoutReading) {
    struct Case {
        const char* name;
        std::function<void(SoundSink&, std::atomic<bool>&)> happen;
    };
    const Case cases[] = {
        {"cancelled", [](SoundSink&, std::atomic<bool>& c) { c.store(true); }},
        {"failed", [](SoundSink& s, std::atomic<bool>&) { s.fail("The disk is full."); }},
        {"stopped", [](SoundSink& s, std::atomic<bool>&) { s.stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        SoundSink sink(VideoKind::mp4, false);
        std::unique_ptr<SoundFeed> feed = openSound(clicks(), 1, 2);
        ASSERT_TRUE(feed);
        std::counting_semaphore<> semaphore{0};
        std::thread pump([&] { pumpSound(semaphore, cancel, sink, *feed); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // waiting for the first picture
        EXPECT_EQ(pendingReleases(semaphore), 0);
        c.happen(sink, cancel);
        pump.join();
        EXPECT_EQ(pendingReleases(semaphore), 1);
        EXPECT_EQ(feed->fed(), 0);
        EXPECT_EQ(sink.appends.load(), 0);
        EXPECT_EQ(sink.soundFinishes.load(), 0);
    }
}

TEST_F(ExportSound, PumpStartsWithTheWriterAndEndsWhereItMust) {
    // Once started: a refused block ends the sound but keeps what was written and still finishes it;
    // cancelling, a failure or a stop mid-way end it without finishing.
    struct Case {
        const char* name;
        std::function<void(SoundSink&, std::atomic<bool>&)> atThirdBlock;
        int finishes;
    };
    const Case cases[] = {
        {"refused", [](SoundSink& s, std::atomic<bool>&) { s.refuseFrom = 3; }, 1},
        {"cancelled", [](SoundSink&, std::atomic<bool>& c) { c.store(true); }, 0},
        {"failed", [](SoundSink& s, std::atomic<bool>&) { s.fail("The disk is full."); }, 0},
        {"stopped", [](SoundSink& s, std::atomic<bool>&) { s.stop(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        SoundSink sink(VideoKind::mp4, false);
        sink.onAppend = [&](int n) {
            if (n == 3) c.atThirdBlock(sink, cancel);
        };
        std::unique_ptr<SoundFeed> feed = openSound(clicks(), 1, 4);
        ASSERT_TRUE(feed);
        std::counting_semaphore<> semaphore{0};
        std::thread pump([&] { pumpSound(semaphore, cancel, sink, *feed); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(sink.appends.load(), 0);
        sink.begun.store(true);  // the first picture is written
        pump.join();
        EXPECT_EQ(pendingReleases(semaphore), 1);
        EXPECT_EQ(sink.soundFinishes.load(), c.finishes);
        // The third block was the last one offered, and only the first two (or three) stayed.
        EXPECT_EQ(sink.appends.load(), 3);
        EXPECT_GE(sink.frames(), 2 * SoundFeed::blockFrames);
        EXPECT_LE(sink.frames(), 3 * SoundFeed::blockFrames);
    }
}

TEST_F(ExportSound, EndOfDrawingStopsWaitingWritersAndMeetsEveryThread) {
    // A cancelled export whose writers never started: stopping them lets their threads end, and the end
    // of drawing returns only after both did.
    SoundSink a(VideoKind::mp4, false), b(VideoKind::frames, false);
    ExportSoundThreads threads;
    ASSERT_EQ(threads.start({clicks(), 0, 2, 30, true}, {&a, &b}, {{0, 30}, {30, 30}}, cancelled), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads.endDrawing(false);
    for (SoundSink* sink : {&a, &b}) {
        EXPECT_EQ(sink->stops.load(), 1);
        EXPECT_EQ(sink->videoFinishes.load(), 0);
        EXPECT_EQ(sink->appends.load(), 0);
        EXPECT_EQ(sink->soundFinishes.load(), 0);
    }
    EXPECT_EQ(threads.count(), 2);
}

using ExportSoundMovie = ExportWriterTest;

TEST_F(ExportSoundMovie, TheMovieHearsItsStretchOnTheFramesClock) {
    // A 10 fps movie of the song's second from 10 s, drawn while its sound thread pumps: the click at
    // 10.5 s is heard half a second into the movie.
    const std::filesystem::path song = xdg.root() / "clicks.wav";
    ASSERT_TRUE(makeClickSong(song));
    StageRecorder::Options o;
    o.folder = xdg.root();
    o.stageWidth = 160;
    o.stageHeight = 90;
    o.fps = 10;
    o.kind = VideoKind::mp4;
    o.title = "Clicks";
    std::unique_ptr<StageRecorder> movie = StageRecorder::make(o);
    ASSERT_TRUE(movie);
    std::atomic<bool> cancelled{false};
    ExportSoundThreads threads;
    ASSERT_EQ(threads.start({song, 10.0, 11.0, 10, true}, {movie.get()}, {{0, 10}}, cancelled), 1);
    for (int i = 0; i < 10; ++i) {
        SinkFrame frame = movie->nextFrame();
        ASSERT_TRUE(frame);
        draw(frame, i);
        movie->write(frame, i / 10.0);
        if (i == 9) movie->finishVideo();  // its last frame
    }
    threads.endDrawing(true);
    const std::optional<std::filesystem::path> url = finishAndWait(*movie);
    ASSERT_TRUE(url);

    const std::string pcm =
        run("ffmpeg -v error -i '" + url->string() + "' -map 0:a -f s16le -ac 2 -ar 48000 -");
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    EXPECT_NEAR(static_cast<double>(samples.size() / 2), 48000, 1024);  // an AAC frame at most
    const auto [at, value] = loudestLeft(samples);
    EXPECT_NEAR(at, 24000, 48);  // within a millisecond, through the AAC encoder
    EXPECT_GT(value, 8000);
}

}  // namespace
}  // namespace tessaron
