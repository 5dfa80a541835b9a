// The exporter's run with a stand-in renderer that fills each output's frame with a colour of the frame's
// index and the preview with red above blue, and with writers that record what reaches them.
#include "export/stage_exporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/main_queue.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/record_frame.h"
#include "testkit/temp_xdg.h"
#include "testkit/waits.h"

namespace tessaron {
namespace {

namespace fs = std::filesystem;

// What the stand-in renderer drew (it goes with its exporter's run). Export thread while it runs.
struct Drawings {
    // Indexes in the order they were drawn. A refused frame is missing here, because the refusal
    // returns before the index is added.
    std::vector<std::int64_t> drawn;
    // Those of the drawn frames that came with a preview target, so a subset of `drawn`.
    std::vector<std::int64_t> previews;
};

// Fills every output's frame with red = frame index, green = 100; the preview with red above blue.
class FakeRenderer final : public StageExporter::Renderer {
public:
    // Refuses frame `refuseAt`; says that frame `unreadAt`'s pixels did not come back.
    FakeRenderer(int fps, std::optional<std::int64_t> refuseAt, std::optional<std::int64_t> unreadAt,
                 std::shared_ptr<Drawings> seen)
        : m_fps(fps), m_refuseAt(refuseAt), m_unreadAt(unreadAt), m_seen(std::move(seen)) {}

    // A true return queues the frame with its completion, which runs later from finishFrames. A
    // false return queues nothing, so the completion of a refused frame is dropped without being
    // called.
    bool renderExportFrame(const LiveEngine::Frame& frame, const StageRenderer::Look& /*look*/,
                           std::optional<double> /*dissolve*/, std::optional<double> /*glide*/, double dt,
                           StageRenderer::PixelSize /*drawSize*/, StageRenderer::PixelSize /*lookSize*/,
                           const std::vector<StageRenderer::ExportOutput>& outputs,
                           const gl::RenderTarget* preview, StageRenderer::Completion completion) override {
        // The exports here start at song second 0, so time times rate gives the index: 1.2 s at 30
        // fps is frame 36. Rounding matters because the product can land a hair below the whole
        // number, and truncating would then name the frame before.
        const auto index = static_cast<std::int64_t>(std::llround(frame.songTime * m_fps));
        // The step stays one frame of the export's rate, also for the first drawn frame of an
        // export that skipped frames before it.
        EXPECT_NEAR(dt, 1.0 / m_fps, 1e-12);
        // An empty optional equals no index, so without `refuseAt` no frame is refused.
        if (m_refuseAt == index) return false;
        m_seen->drawn.push_back(index);
        if (preview) m_seen->previews.push_back(index);
        std::vector<std::shared_ptr<gl::RecordFrame>> frames;
        for (const StageRenderer::ExportOutput& out : outputs) {
            out.frame->target().framebuffer().bind();
            // Red carries the index as a byte that the sink reads back: frame 36 clears to 36/255
            // and comes back as 36. It would wrap at 256, which the longest export here, 120
            // frames, does not reach.
            glClearColor(static_cast<float>(index % 256) / 255.0f, 100.0f / 255.0f, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            // The readback only starts here, after the clear it has to pick up. finishFrames ends
            // it before the pixels are used.
            out.frame->beginReadback();
            frames.push_back(out.frame);
        }
        if (preview) {
            preview->framebuffer().bind();
            // glClear honours the scissor box, which is how one target gets two colours. The test
            // is switched off again below, or the next frame's clears would fill only part of
            // their targets.
            glEnable(GL_SCISSOR_TEST);
            const int w = preview->width(), h = preview->height();
            glScissor(0, h / 2, w, h - h / 2);  // GL's rows run upwards: the top half
            glClearColor(1, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glScissor(0, 0, w, h / 2);
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        // The shared pointers go into the queue with the completion, so the frames stay alive
        // until their readback has ended.
        m_pending.push_back({std::move(frames), std::move(completion), m_unreadAt == index});
        return true;
    }

    // Works from the oldest pending frame to the newest, so completions run in drawing order, and
    // returns only when the queue is empty. Each readback is given at least a second, even when
    // the caller passes 0.
    void finishFrames(double waitSeconds) override {
        while (!m_pending.empty()) {
            // The entry leaves the queue before its completion runs, so pendingFrames() no longer
            // counts it if the completion asks.
            Pending pending = std::move(m_pending.front());
            m_pending.erase(m_pending.begin());
            bool readBack = true;
            // endReadback stands on the left of && so that it is called for every output's frame,
            // even after an earlier one has failed.
            for (const auto& frame : pending.frames)
                readBack = frame->endReadback(std::max(waitSeconds, 1.0)) && readBack;
            // For `unreadAt` the pixels did come back, but the completion is told they did not.
            // That exercises the failure path without a real GL error.
            pending.completion(readBack && !pending.unread);
        }
    }
    // Counts drawn frames whose completion has not been started, one per renderExportFrame call
    // however many outputs it filled.
    std::size_t pendingFrames() const override { return m_pending.size(); }

private:
    struct Pending {
        std::vector<std::shared_ptr<gl::RecordFrame>> frames;
        StageRenderer::Completion completion;
        bool unread = false;
    };
    int m_fps;
    std::optional<std::int64_t> m_refuseAt;
    std::optional<std::int64_t> m_unreadAt;
    std::shared_ptr<Drawings> m_seen;
    std::vector<Pending> m_pending;
};

// A writer that keeps what reaches it. Its file exists from the start, so that removing it shows.
class RecordingSink final : public ExportSink {
public:
    struct Options {
        std::chrono::milliseconds writeDelay{0};
        std::optional<int> lendLimit;  // frames it lends at most
        std::optional<int> failAfter;  // writes after which it reports a failure
        bool giveUrl = true;
        std::atomic<bool>* gate = nullptr;  // writes wait while it is closed (false)
        std::function<void()> onWrite;      // after each write, on the sink's queue
        std::function<void()> onFinish;     // when finish is called, on the export thread
    };

    RecordingSink(fs::path url, Options options) : m_url(std::move(url)), m_options(std::move(options)) {
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the export begins.
        std::ofstream(m_url) << "frames";
    }

    const fs::path& url() const override { return m_url; }
    int width() const override { return 32; }
    int height() const override { return 18; }
    VideoFormat format() const override { return VideoFormat::wide; }
    VideoKind kind() const override { return VideoKind::mp4; }
    bool started() override { return written > 0; }
    // Depends on the count of finished writes, so once it reports a failure it goes on doing so.
    // With `failAfter` 5 the first five writes succeed and the failure shows from then on.
    std::optional<std::string> failure() const override {
        if (m_options.failAfter && written >= *m_options.failAfter) return "disk full";
        return std::nullopt;
    }
    bool stopped() const override { return m_stopped; }

    SinkFrame nextFrame() override {
        // A refused request is not counted, so `lent` stays at the limit however often a frame is
        // asked for.
        if (m_options.lendLimit && lent >= *m_options.lendLimit) return nullptr;
        ++lent;
        // Keeps the highest number of frames lent but not yet written. The load() gives std::max
        // two plain ints to compare.
        maxOutstanding = std::max(maxOutstanding.load(), lent - written);
        return m_pool.take();
    }
    // Waits for the gate, then for the delay, and only then records and counts. While a write is
    // held, `written` therefore still leaves its frame out.
    void write(const SinkFrame& frame, double seconds) override {
        if (m_options.gate)
            while (!m_options.gate->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(m_options.writeDelay);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The renderer clears a whole frame to one colour, so the first pixel speaks for all
            // of it. Bytes are in BGRA order: [2] is red, the index, and [1] is green.
            writes.push_back({frame->bgra()[2], frame->bgra()[1], seconds});
        }
        // Counted after the entry is stored, so whoever sees `written` at n finds at least n
        // entries in `writes`.
        ++written;
        if (m_options.onWrite) m_options.onWrite();
    }
    bool appendSound(const SoundBlock&) override { return true; }
    void finishVideo() override {
        std::lock_guard<std::mutex> hold(m_lock);
        // Storing the number of writes, rather than a flag, lets a test tell that the video ended
        // after its last frame and not before.
        finishVideoAt.push_back(writes.size());
    }
    void finishSound() override {}
    void stop() override { m_stopped = true; }
    void releaseFrames() override { m_pool.releaseFrames(); }
    // The completion is posted to the main queue and not called here, so it runs only once
    // somebody drains that queue. Without `giveUrl` it gets no path, although the file made by the
    // constructor is still on disk.
    void finish(std::function<void(std::optional<fs::path>)> completion) override {
        finishCalled = true;
        if (m_options.onFinish) m_options.onFinish();
        std::optional<fs::path> url;
        if (m_options.giveUrl) url = m_url;
        MainQueue::shared().post([completion, url] { completion(url); });
    }

    struct Write {
        int index;  // the red of the frame: its index in the export
        int green;
        double seconds;
    };
    // Returns a copy made under the lock and leaves the original in place, so it can be called
    // again or while writes are still arriving.
    std::vector<Write> takeWrites() {
        std::lock_guard<std::mutex> hold(m_lock);
        return writes;
    }
    std::vector<std::size_t> takeFinishes() {
        std::lock_guard<std::mutex> hold(m_lock);
        return finishVideoAt;
    }

    // These counters are atomic because the test's thread reads them while the export thread and
    // the sink's queue change them.
    std::atomic<int> lent{0};
    std::atomic<int> written{0};
    std::atomic<int> maxOutstanding{0};
    std::atomic<bool> finishCalled{false};

private:
    fs::path m_url;
    Options m_options;
    gl::RecordFramePool m_pool{32, 18, 4};
    std::atomic<bool> m_stopped{false};
    std::mutex m_lock;
    std::vector<Write> writes;
    std::vector<std::size_t> finishVideoAt;  // writes held at each finishVideo
};

using Report = std::optional<std::vector<FinishedVideo>>;

// A test builds its sinks, passes them with their spans to exporter(), starts the export, and then
// compares what the sinks and `fake` kept with the report. Most go through run(), which blocks
// until the report has come.
class StageExporterTest : public ::testing::Test {
protected:
    // The main queue is shared by the whole process, so whatever is still posted runs here instead
    // of in the middle of the next test.
    void TearDown() override { MainQueue::shared().drain(); }

    // An exporter of `seconds` at `fps` from song second 0, drawing 1920 × 1080, with these sinks and
    // spans; the stand-in renderer refuses frame `refuseAt`.
    std::shared_ptr<StageExporter> exporter(double seconds, int fps,
                                            std::vector<std::shared_ptr<RecordingSink>> sinks,
                                            std::vector<ExportSpan> spans,
                                            std::optional<std::int64_t> refuseAt = std::nullopt,
                                            std::optional<std::int64_t> unreadAt = std::nullopt) {
        auto e = std::make_shared<StageExporter>();
        // The sizes match what RecordingSink says of itself, 32 × 18, and there is one entry per
        // sink in the same order.
        std::vector<ExportJob::Video> videos(sinks.size(), ExportJob::Video{VideoFormat::wide, 32, 18});
        e->job = std::make_shared<ExportJob>(videos, fps, seconds);
        e->end = seconds;
        for (auto& sink : sinks) {
            // Recorders, crops and spans are matched by position, so `spans` must hold one entry
            // per sink in the order of `sinks`.
            e->recorders.push_back(sink);
            e->crops.push_back({0, 0, 1, 1});
        }
        e->spans = std::move(spans);
        // A new record for each exporter, shared with the renderer so that it can still be read
        // after the renderer has gone.
        fake = std::make_shared<Drawings>();
        e->renderer = std::make_unique<FakeRenderer>(fps, refuseAt, unreadAt, fake);
        e->drawSize = {1920, 1080};
        e->lookSize = {1920, 1080};
        return e;
    }

    std::shared_ptr<RecordingSink> sink(const std::string& name, RecordingSink::Options options = {}) {
        return std::make_shared<RecordingSink>(xdg.root() / name, std::move(options));
    }

    // Launches `e` and drains the main queue until its report; the lines it logged go to `log`.
    Report run(StageExporter& e, std::vector<std::string>* log = nullptr) {
        std::vector<std::string> lines;
        // The capture points at a local vector, so it has to be switched off again before `lines`
        // is moved out or goes out of scope.
        captureLog(&lines);
        bool reported = false;
        Report report;
        e.launch([&](Report videos) {
            EXPECT_TRUE(MainQueue::isMainThread());
            EXPECT_FALSE(reported) << "reported twice";
            reported = true;
            report = std::move(videos);
        });
        // The report arrives through the main queue, which this thread must drain itself. Simply
        // blocking here would keep it from ever coming.
        EXPECT_TRUE(testkit::drainUntil([&] { return reported; }, 60));
        captureLog(nullptr);
        if (log) *log = std::move(lines);
        EXPECT_FALSE(e.thread().joinable()) << "the thread is joined before the report";
        return report;
    }

    testkit::TempXdg xdg;
    std::shared_ptr<Drawings> fake;  // what the renderer of the last exporter made drew
};

TEST(StageExporterNumbers, FrameCountStartLineAndPreviewSize) {
    // A started frame counts as a whole one: 3.01 s × 30 is 90.3 and gives 91, and 1/60 s × 30 is
    // 0.5 and gives 1. Rounding noise must not add a frame, so 15.000000000000002 s × 20 stays
    // 300. Zero, negative and NaN lengths give 0.
    struct {
        double seconds;
        int fps;
        std::int64_t frames;
    } const counts[] = {
        {3.0, 30, 90},
        {3.01, 30, 91},
        {16.1 - 1.1, 20, 300},  // 15.000000000000002 s is 15 s
        {2 + 1.0 / 30, 30, 61},
        {1.0 / 60, 30, 1},
        {0, 30, 0},
        {-1, 30, 0},
        {NAN, 30, 0},
    };
    for (const auto& c : counts)
        EXPECT_EQ(StageExporter::frameCount(c.seconds, c.fps), c.frames) << c.seconds;

    EXPECT_EQ(StageExporter::startLine(2, {1920, 1080}, 30, 12.5, true),
              "Tessaron export: 2 video(s) cut from 1920\u00d71080 at 30 fps, 12.5 s, sound true");
    EXPECT_EQ(StageExporter::startLine(1, {1080, 1920}, 60, 120, false),
              "Tessaron export: 1 video(s) cut from 1080\u00d71920 at 60 fps, 120.0 s, sound false");
    // The length is printed with all the digits needed to read the same double back, while a whole
    // number keeps one decimal, as in 120.0 above.
    EXPECT_EQ(StageExporter::startLine(1, {16, 9}, 24, 0.1 + 0.2, false),
              "Tessaron export: 1 video(s) cut from 16\u00d79 at 24 fps, 0.30000000000000004 s, sound false");

    using Size = StageRenderer::PixelSize;
    // The longer side becomes 480 and the other follows in proportion: 1080 × 480 / 1920 = 270.
    EXPECT_EQ(StageExporter::previewSize({1920, 1080}), (Size{480, 270}));
    EXPECT_EQ(StageExporter::previewSize({1080, 1920}), (Size{270, 480}));
    // In proportion the short side would be 0.16 of a pixel; it is held at 2 so that the preview
    // target never gets an empty side.
    EXPECT_EQ(StageExporter::previewSize({3000, 1}), (Size{480, 2}));
    // Small stages are scaled up too, so the longer side is 480 here as well.
    EXPECT_EQ(StageExporter::previewSize({100, 100}), (Size{480, 480}));
}

TEST_F(StageExporterTest, EveryFrameIsDrawnAndWrittenInOrderAndTheVideosAreReported) {
    // A still export: two seconds before the moment and one frame more.
    for (double seconds : {3.0, 2 + 1.0 / 30}) {
        // Taken from the exporter's own count so that the span covers the export exactly: 90
        // frames for 3 s, 61 for the still.
        const int frames = static_cast<int>(StageExporter::frameCount(seconds, 30));
        auto out = sink("out.mp4");
        auto e = exporter(seconds, 30, {out}, {{0, frames}});
        std::vector<std::string> log;
        const Report report = run(*e, &log);

        ASSERT_TRUE(report) << seconds;
        ASSERT_EQ(report->size(), 1u);
        EXPECT_EQ((*report)[0],
                  (FinishedVideo{out->url(), "", VideoFormat::wide, 32, 18, 30, VideoKind::mp4}));
        EXPECT_TRUE(fs::exists(out->url()));
        const auto writes = out->takeWrites();
        ASSERT_EQ(writes.size(), static_cast<std::size_t>(frames)) << seconds;
        for (int i = 0; i < frames; ++i) {
            EXPECT_EQ(writes[i].index, i);
            EXPECT_EQ(writes[i].green, 100);
            EXPECT_DOUBLE_EQ(writes[i].seconds, i / 30.0);
        }
        // The video must be ended only after the last frame has been written, so the first
        // finishVideo has to find every write already stored.
        EXPECT_EQ(out->takeFinishes().front(), static_cast<std::size_t>(frames));
        // Compared exactly: the final progress has to be the length itself, not a sum of frame
        // steps that only comes close.
        EXPECT_EQ(e->job->done(), seconds);
        char length[32];
        std::snprintf(length, sizeof length, "%s", seconds == 3.0 ? "3.0" : "2.033333333333333");
        EXPECT_EQ(
            log, (std::vector<std::string>{"Tessaron export: 1 video(s) cut from 1920\u00d71080 at 30 fps, " +
                                               std::string(length) + " s, sound false",
                                           "Tessaron export: drawn"}));
    }
}

TEST_F(StageExporterTest, OutputsTakeTheirOwnSpansWithTheirOwnClocks) {
    // Frames 0…35 belong to nobody: played, not drawn, with progress every 30th of them.
    auto early = sink("early.mp4");
    auto late = sink("late.mp4");
    // At 30 fps the 4 s are frames 0 to 119. The first span takes 36 to 75 and the second 60 to
    // 119, so they overlap from 60 to 75.
    auto e = exporter(4.0, 30, {early, late}, {{36, 40}, {60, 60}});
    std::vector<double> dones;
    e->job->done.observe([&] { dones.push_back(e->job->done()); });
    const Report report = run(*e);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->size(), 2u);

    ASSERT_FALSE(fake->drawn.empty());
    EXPECT_EQ(fake->drawn.front(), 36);
    // The overlap is drawn once for both outputs: 36 to 119 is 84 frames, not 40 + 60.
    EXPECT_EQ(fake->drawn.size(), 84u);
    ASSERT_GE(dones.size(), 3u);
    EXPECT_EQ(dones[0], 1.0);               // frame 30
    EXPECT_DOUBLE_EQ(dones[1], 37 / 30.0);  // the first drawn frame, a preview frame
    EXPECT_EQ(dones.back(), 4.0);

    const auto earlyWrites = early->takeWrites();
    const auto lateWrites = late->takeWrites();
    ASSERT_EQ(earlyWrites.size(), 40u);
    ASSERT_EQ(lateWrites.size(), 60u);
    // The colour holds the index within the export, while the seconds count from the output's own
    // first frame. Frame 36 is therefore written at 0.
    EXPECT_EQ(earlyWrites.front().index, 36);
    EXPECT_EQ(earlyWrites.front().seconds, 0.0);
    EXPECT_EQ(lateWrites.front().index, 60);
    EXPECT_EQ(lateWrites.front().seconds, 0.0);
    // The last frame is 119, which is 59 frames after this output's start at 60.
    EXPECT_DOUBLE_EQ(lateWrites.back().seconds, 59 / 30.0);
    // The early output's video ends right after its own last frame, while the late one goes on.
    EXPECT_EQ(early->takeFinishes().front(), 40u);
    EXPECT_EQ(late->takeFinishes().front(), 60u);
}

TEST_F(StageExporterTest, AtMostTwoFramesAreInFlightBehindASlowWriter) {
    RecordingSink::Options slow;
    slow.writeDelay = std::chrono::milliseconds(50);
    auto a = sink("a.mp4", slow);
    auto b = sink("b.mp4");
    // Twelve frames at 50 ms each keep the slow writer busy for at least 0.6 s, so drawing can run
    // ahead of it unless the exporter holds it back.
    auto e = exporter(0.4, 30, {a, b}, {{0, 12}, {0, 12}});
    ASSERT_TRUE(run(*e));
    EXPECT_LE(a->maxOutstanding, 2);
    // The quick writer is held to the same limit, as both outputs get their frames from the same
    // draw.
    EXPECT_LE(b->maxOutstanding, 2);
    EXPECT_EQ(a->lent, 12);
    EXPECT_EQ(a->written, 12);
    const auto writes = a->takeWrites();
    for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].index, static_cast<int>(i));
}

TEST_F(StageExporterTest, ProgressComesWithEverySixthFrameAndOtherwiseATenthOfASecondApart) {
    // Each write moves the host clock on by 0.04 s, so frame i is written at 0.04 × (i + 1) s.
    std::atomic<double> clock{100.0};
    // With the clock in the test's hands, progress and speed depend on the number of writes and
    // not on how fast the machine is.
    setHostClockForTesting([&] { return clock.load(); });
    RecordingSink::Options ticking;
    ticking.onWrite = [&] { clock = clock + 0.04; };
    auto out = sink("out.mp4", ticking);
    auto e = exporter(1.0, 30, {out}, {{0, 30}});
    struct Published {
        double done;
        double speed;
        std::shared_ptr<const ExportJob::Preview> preview;
    };
    std::vector<Published> published;
    // All three values are read at the moment `done` changes, so each entry shows the speed and
    // preview that stood beside that progress.
    e->job->done.observe([&] { published.push_back({e->job->done(), e->job->speed(), e->job->preview()}); });
    const Report report = run(*e);
    // Put back before the first ASSERT, which would leave the function at once and keep a clock
    // installed that refers to the local variable.
    setHostClockForTesting({});
    ASSERT_TRUE(report);

    ASSERT_GE(published.size(), 2u);
    EXPECT_DOUBLE_EQ(published.front().done, 1 / 30.0);
    EXPECT_EQ(published.front().speed, 0);
    ASSERT_TRUE(published.front().preview);
    const ExportJob::Preview& preview = *published.front().preview;
    ASSERT_EQ(preview.width, 480);
    ASSERT_EQ(preview.height, 270);
    // Points at a pixel's blue byte in tightly packed BGRA rows counted from the top: (240, 10) is
    // at (10 × 480 + 240) × 4 = 20160.
    auto pixel = [&](int x, int y) { return &preview.bgra[(static_cast<std::size_t>(y) * 480 + x) * 4]; };
    EXPECT_EQ(pixel(240, 10)[2], 255);  // upright: red at the top
    EXPECT_EQ(pixel(240, 10)[0], 0);
    EXPECT_EQ(pixel(240, 260)[0], 255);  // blue at the bottom
    EXPECT_EQ(pixel(240, 260)[2], 0);
    EXPECT_EQ(fake->previews, (std::vector<std::int64_t>{0, 6, 12, 18, 24}));

    EXPECT_EQ(published.back().done, 1.0);
    double last = 0;  // seconds of drawing at the last publication
    std::shared_ptr<const ExportJob::Preview> shown;
    // Leaves out the last entry, the publication at the end of the export, which follows neither
    // the preview rhythm nor the time rule.
    for (std::size_t p = 0; p + 1 < published.size(); ++p) {
        // Progress counts frames completed, so it is one ahead of the index: 4/30 done means frame
        // 3, written at 0.16 s.
        const auto frame = static_cast<int>(std::llround(published[p].done * 30)) - 1;
        const double at = 0.04 * (frame + 1);
        const bool isPreview = frame % 6 == 0;
        // Compares pointers, not pixels: a preview frame must bring a new image object and any
        // other publication must keep the one before.
        EXPECT_EQ(published[p].preview != shown, isPreview) << frame;
        shown = published[p].preview;
        if (!isPreview) {
            EXPECT_GT(at - last, 0.1) << frame;
        }
        // Speed stays 0 through the first half second of drawing. Frame 9 at 0.40 s still has
        // none; frame 12 at 0.52 s shows (13/30) / 0.52, about 0.83.
        if (at <= 0.5) {
            EXPECT_EQ(published[p].speed, 0) << frame;
        } else {
            EXPECT_NEAR(published[p].speed, published[p].done / at, 1e-9) << frame;
        }
        last = at;
    }
    // Every preview frame published, and nothing else closer than a tenth of a second.
    EXPECT_EQ(published.size() - 1, 5u + 5u);  // frames 0,3,6,9,12,15,18,21,24,27, then the end
}

TEST_F(StageExporterTest, AStoppedExportReportsNothingAndRemovesEveryFile) {
    struct Case {
        const char* name;
        double seconds = 1.0;
        // Only the first sink misbehaves. The second is sound in every case, which shows that one
        // output's trouble takes the other's file with it.
        RecordingSink::Options first;
        std::optional<std::int64_t> refuseAt;
        std::optional<std::int64_t> unreadAt;
        const char* line = nullptr;  // the line between the first and "stopped"
    };
    Case cases[6];
    cases[0].name = "no frame at all";
    // No frames means empty spans, yet both writers must still be finished and their files
    // removed.
    cases[0].seconds = 0;
    cases[1].name = "a sink fails";
    cases[1].first.failAfter = 5;
    cases[2].name = "a sink lends no frame";
    // Seven loans cover frames 0 to 6, so the request that fails is the one for frame 7, the index
    // in the expected line.
    cases[2].first.lendLimit = 7;
    cases[2].line = "Tessaron export: no frame to draw into at 7";
    cases[3].name = "a frame is refused";
    cases[3].refuseAt = 9;
    cases[3].line = "Tessaron export: frame 9 didn't draw";
    cases[4].name = "a finish gives no file";
    // Drawing runs to its end here, so the log says "drawn" although there is no report.
    cases[4].first.giveUrl = false;
    // A frame whose pixels never came back is not written: the file would hold a wrong picture.
    cases[5].name = "a frame is not read back";
    cases[5].unreadAt = 11;
    cases[5].line = "Tessaron export: frame 11 didn't draw";

    for (const Case& c : cases) {
        auto first = sink("first.mp4", c.first);
        auto second = sink("second.mp4");
        const int frames = static_cast<int>(StageExporter::frameCount(c.seconds, 30));
        auto e = exporter(c.seconds, 30, {first, second}, {{0, frames}, {0, frames}}, c.refuseAt, c.unreadAt);
        std::vector<std::string> log;
        EXPECT_EQ(run(*e, &log), std::nullopt) << c.name;
        // A stopped run still has to finish both writers; it may not simply drop them.
        EXPECT_TRUE(first->finishCalled && second->finishCalled) << c.name;
        EXPECT_FALSE(fs::exists(second->url())) << c.name;
        if (c.first.giveUrl) {
            EXPECT_FALSE(fs::exists(first->url())) << c.name;
        }
        ASSERT_FALSE(log.empty());
        // Drops the start line, which has its own checks, and keeps what tells how the run ended.
        std::vector<std::string> after(log.begin() + 1, log.end());
        const bool drawn = !c.first.giveUrl;  // only a missing file stops it after drawing
        std::vector<std::string> expected;
        if (c.line) expected.push_back(c.line);
        expected.push_back(drawn ? "Tessaron export: drawn" : "Tessaron export: stopped");
        EXPECT_EQ(after, expected) << c.name;
        if (c.seconds == 0) {
            EXPECT_TRUE(fake->drawn.empty());
        }
        // Only the last case gives this weight, by looking for frame 11. Where `unreadAt` is
        // empty, no index equals it and the check passes.
        for (const auto& write : first->takeWrites()) EXPECT_NE(write.index, c.unreadAt) << c.name;
    }
}

TEST_F(StageExporterTest, ACancelReturnsWithoutWaitingForFramesInFlight) {
    std::atomic<bool> gate{false};
    RecordingSink::Options held;
    held.gate = &gate;
    auto out = sink("out.mp4", held);
    auto e = exporter(1.0, 30, {out}, {{0, 30}});
    std::vector<std::string> lines;
    captureLog(&lines);
    bool reported = false;
    // Starts out holding a value, so finding it empty at the end proves that the callback set it.
    Report report = std::vector<FinishedVideo>{};
    // Launched by hand and not through run(), because the test has to act while the export is
    // still going.
    e->launch([&](Report videos) {
        reported = true;
        report = std::move(videos);
    });
    // Two frames lent and drawn, the first of them held in its write: the loop waits for a place.
    ASSERT_TRUE(testkit::eventually([&] { return out->lent == 2; }));
    e->cancelled = true;
    // The run goes on to finish the writer while both frames are still unwritten.
    EXPECT_TRUE(testkit::eventually([&] { return out->finishCalled.load(); }));
    // The gate is still closed, so finish was reached without the held write having ended.
    EXPECT_EQ(out->written, 0);
    // The held write loops until the gate opens, so this has to come before waiting for the
    // report.
    gate = true;
    EXPECT_TRUE(testkit::drainUntil([&] { return reported; }, 30));
    captureLog(nullptr);
    EXPECT_EQ(report, std::nullopt);
    EXPECT_FALSE(fs::exists(out->url()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Tessaron export: stopped"), lines.end());
    // After the cancel no further frame may be borrowed from the writer.
    EXPECT_LE(out->lent, 2);
}

TEST_F(StageExporterTest, ACancelAfterTheLastFrameStillReportsTheVideos) {
    // Declared before the sink because the callback refers to it, while the exporter can only be
    // made once the sink exists. The callback runs during the export, when `e` has been set.
    auto e = std::shared_ptr<StageExporter>();
    RecordingSink::Options late;
    // finish is called after the last frame, so this cancel arrives when there is nothing left to
    // draw and must not cost the finished file.
    late.onFinish = [&] { e->cancelled = true; };
    auto out = sink("out.mp4", late);
    e = exporter(0.5, 30, {out}, {{0, 15}});
    const Report report = run(*e);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->size(), 1u);
    EXPECT_TRUE(fs::exists(out->url()));
}

}  // namespace
}  // namespace tessaron
