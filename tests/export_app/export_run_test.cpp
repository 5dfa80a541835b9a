// Running the export queue on the central model: starting a request (its writers, crops, drawing size,
// spans, job and the failures that drop it), the completion that names the videos and makes the batch,
// the queue list's edits of the waiting requests and closing the card from its setup.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "export/stage_exporter.h"
#include "export_app_fixture.h"
#include "platform/core/main_queue.h"

namespace tessaron {
namespace {

using Kind = AppModel::ExportStage::Kind;
using Round = std::pair<std::int64_t, std::int64_t>;

// A writer that writes nothing: it makes its file, says its size and hands nothing back at its finish.
class FakeSink final : public ExportSink {
public:
    // Puts one character in the file so that it exists on disk; a test can then see whether the
    // model removes the file of a dropped export.
    FakeSink(std::filesystem::path file, int width, int height, VideoFormat format, VideoKind kind)
        : m_url(std::move(file)), m_width(width), m_height(height), m_format(format), m_kind(kind) {
        std::ofstream(m_url) << "x";
    }
    const std::filesystem::path& url() const override { return m_url; }
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    VideoFormat format() const override { return m_format; }
    VideoKind kind() const override { return m_kind; }
    bool started() override { return false; }
    std::optional<std::string> failure() const override { return failureText; }
    bool stopped() const override { return m_stopped.load(); }
    // There is never a frame to draw into, so an export run with this writer gets no picture out
    // of it.
    SinkFrame nextFrame() override { return nullptr; }
    void write(const SinkFrame&, double) override {}
    bool appendSound(const SoundBlock&) override { return false; }
    void finishVideo() override {}
    void finishSound() override {}
    void stop() override { m_stopped.store(true); }
    // The answer is posted to the main queue rather than given inside the call, so it arrives only
    // once the test drains that queue. It is empty each time: a test that needs finished videos
    // passes them to exportFinished by hand.
    void finish(std::function<void(std::optional<std::filesystem::path>)> completion) override {
        MainQueue::shared().post([completion] { completion(std::nullopt); });
    }

    // Public so that a test can give the writer a failure, which failure() then reports.
    std::optional<std::string> failureText;

private:
    std::filesystem::path m_url;
    int m_width, m_height;
    VideoFormat m_format;
    VideoKind m_kind;
    // Atomic, so that stop() on one thread can be seen by stopped() on another.
    std::atomic<bool> m_stopped{false};
};

class ExportRunTest : public ExportAppTest {
protected:
    ExportRunTest() {
        // The job is started by startModelExportJob, while the GL probe and the making of writers
        // are answered from the fixture's own fields. The lambdas hold `this`, so a test can
        // change those fields after begin() and steer the next start.
        adjust = [this](AppServices& s) {
            s.startExportJob = startModelExportJob;
            s.exportDevice = [this] {
                // Answers are used up from the front, one for each probe; an empty optional among
                // them stands for no GL context. With none left, the probe succeeds.
                if (devices.empty()) return std::optional<int>(16384);
                const std::optional<int> answer = devices.front();
                devices.erase(devices.begin());
                return answer;
            };
            s.makeExportSink = [this](const ExportWriterOptions& o) -> std::shared_ptr<ExportSink> {
                // Noted before the refusal below, so the size of `asked` is this writer's number,
                // counted from 1, and a refused writer is in `asked` but not in `sinks`.
                asked.push_back(o);
                if (refuseAt && *refuseAt == asked.size()) return nullptr;
                const PixelSize size =
                    sinkSize.value_or(pixelSize(o.format, o.quality, o.stageWidth, o.stageHeight));
                auto sink =
                    std::make_shared<FakeSink>(o.folder / ("Tessaron-" + std::to_string(asked.size())),
                                               size.width, size.height, o.format, o.kind);
                sinks.push_back(sink);
                return sink;
            };
        };
    }

    // A request of `seconds` from 10 s of the song with one output per shape, titled `title`.
    static ExportRequest waiting(std::string title, std::vector<VideoFormat> shapes = {VideoFormat::stage},
                                 double seconds = 2) {
        // The times are seconds of the song, so spans and still offsets in the tests are measured
        // from 10. Name and title differ, which lets a check tell which of them a video or a
        // message used.
        ExportRequest r;
        r.title = std::move(title);
        r.name = r.title + " video";
        r.start = 10;
        r.end = 10 + seconds;
        r.fps = 30;
        r.stagePixels = {1920, 1080};
        // Each output covers the request's full stretch and is centred; tests that need a shorter
        // span or another framing change the output afterwards.
        for (VideoFormat shape : shapes) r.outputs.push_back({shape, {0.5, 0.5}, r.start, r.end});
        return r;
    }
    std::vector<std::string> queueTitles() const {
        std::vector<std::string> titles;
        for (const ExportRequest& r : model->exportQueue.get()) titles.push_back(r.title);
        return titles;
    }
    // Cancels the running export and waits for its end.
    void cancelRunning() {
        // Raises the flag on the exporter directly. Use it when no request is waiting: a waiting
        // one starts as soon as this one ends and fills exportJob again, so the condition below
        // may not be seen as met.
        if (model->exporter) model->exporter->cancelled.store(true);
        EXPECT_TRUE(drainUntil([&] { return !model->exportJob.get(); }));
    }
    // A finished video of the shape.
    static FinishedVideo video(VideoFormat shape) {
        return FinishedVideo{"/tmp/Tessaron-" + std::string(enumName(shape)), "", shape, 1920, 1080, 30};
    }
    // Marks `request` as running with a launched-in-name-only exporter of one fake sink per output.
    std::shared_ptr<StageExporter> running(const ExportRequest& request) {
        // No work is launched. The exporter, its job and the request are put into the three model
        // fields that a real start fills, so that a test can call exportFinished itself and choose
        // the result. The job lists no videos and has a length of 2 s.
        auto exporter = std::make_shared<StageExporter>();
        exporter->job = std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, request.fps, 2.0);
        for (const ExportOutput& o : request.outputs)
            exporter->recorders.push_back(std::make_shared<FakeSink>(xdg.home() / enumName(o.format), 1920,
                                                                     1080, o.format, request.kind));
        model->exporter = exporter;
        model->exportJob.set(exporter->job);
        model->exportRunning.set(request);
        return exporter;
    }

    std::vector<std::optional<int>> devices;  // the next answers of the GL probe; 16384 when none are left
    std::optional<std::size_t> refuseAt;      // the writer (from 1) that cannot be made
    std::optional<PixelSize> sinkSize;        // every writer's size; by default the shape's
    // Keeps every writer asked for, including refused ones, over all exports of a test; a second
    // export's first writer therefore follows on from the earlier ones.
    std::vector<ExportWriterOptions> asked;
    std::vector<std::shared_ptr<FakeSink>> sinks;
};

TEST_F(ExportRunTest, StartingGivesTheExporterItsWritersCropsSizesAndSpans) {
    begin();
    // Forces both writers to 1080 by 1080, so the checks can tell a size read from the writer from
    // one worked out from the shape.
    sinkSize = PixelSize{1080, 1080};
    ExportRequest r = waiting("Night Drive", {VideoFormat::square, VideoFormat::stage});
    r.end = 12.01;
    // An output whose end is not after its start stands for the full stretch of the request, as
    // the span of 61 frames below shows.
    r.outputs[0].end = r.outputs[0].start;  // the whole export
    r.outputs[1].start = 11;
    r.outputs[1].end = 11.5;
    r.scene.theme = Theme::named("paper");
    r.sound = true;
    r.artist = "Someone";
    // Appending to an idle model counts a new round: the total stays at 1 instead of rising to 2,
    // and the cancel at the end takes that one off, leaving {0, 0}.
    model->exportRound.set({0, 1});
    model->appendExport(r);

    const std::shared_ptr<StageExporter> exporter = model->exporter;
    ASSERT_TRUE(exporter);
    ASSERT_TRUE(model->exportJob.get());
    EXPECT_EQ(model->exportJob.get(), exporter->job);
    ASSERT_TRUE(model->exportRunning.get());
    EXPECT_EQ(model->exportRunning.get()->id, r.id);
    // A request leaves the queue when it starts, so the running one is found only in
    // exportRunning.
    EXPECT_TRUE(model->exportQueue.get().empty());

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].format, VideoFormat::square);
    EXPECT_EQ(asked[1].format, VideoFormat::stage);
    EXPECT_EQ(asked[0].folder, xdg.cache() / "tessaron" / "work");
    EXPECT_EQ((std::pair(asked[0].stageWidth, asked[0].stageHeight)), (std::pair(1920, 1080)));
    EXPECT_TRUE(asked[0].sound);
    EXPECT_EQ(asked[0].artist, "Someone");
    EXPECT_EQ(asked[0].fps, 30);

    ASSERT_EQ(exporter->crops.size(), 2u);
    // The square takes the full height of the 1920 by 1080 stage: its width is 1080 / 1920 =
    // 0.5625 of the stage, and centring leaves (1 - 0.5625) / 2 = 0.21875 on each side.
    EXPECT_NEAR(exporter->crops[0].x, 0.21875, 1e-12);
    EXPECT_NEAR(exporter->crops[0].width, 0.5625, 1e-12);
    // At this size the square's crop is 1920 * 0.5625 = 1080 pixels wide, exactly what its writer
    // takes.
    EXPECT_EQ(exporter->drawSize, (StageRenderer::PixelSize{1920, 1080}));
    EXPECT_EQ(exporter->lookSize, (StageRenderer::PixelSize{1920, 1080}));
    ASSERT_EQ(exporter->spans.size(), 2u);
    // Spans are a first frame and a count, measured from the start of the export. 2.01 s makes
    // 60.3 frames, rounded up to 61 so that the tail is covered.
    EXPECT_EQ(exporter->spans[0], (ExportSpan{0, 61}));  // 2.01 s at 30 fps
    // From 11 s to 11.5 s in an export that starts at 10 s: the first frame is 1 * 30 and the
    // count is 0.5 * 30.
    EXPECT_EQ(exporter->spans[1], (ExportSpan{30, 15}));
    // The sizes come from the writers: the stage video is listed as 1080 by 1080 although the
    // stage itself is 1920 by 1080.
    EXPECT_EQ(exporter->job->videos, (std::vector<ExportJob::Video>{{VideoFormat::square, 1080, 1080},
                                                                    {VideoFormat::stage, 1080, 1080}}));
    EXPECT_EQ(exporter->job->fps, 30);
    EXPECT_NEAR(exporter->job->length, 2.01, 1e-12);
    EXPECT_TRUE(exporter->renderer);

    cancelRunning();
    EXPECT_FALSE(model->message.get());  // a cancel says nothing
    EXPECT_TRUE(model->exportsReady.get().empty());
    EXPECT_EQ(model->exportRound.get(), (Round{0, 0}));
}

TEST_F(ExportRunTest, AStageUnderSixteenByNineCountsAsThatAndImageKindsTakeTheirStillAndSound) {
    begin();
    ExportRequest r = waiting("Tiny");
    // Both sides are under the minimum, and the raised size must reach the renderer's look size as
    // well as the writer's options.
    r.stagePixels = {8, 4};
    r.kind = VideoKind::still;
    r.sound = true;
    r.stillAt = 11.5;
    model->appendExport(r);
    ASSERT_TRUE(model->exporter);
    EXPECT_EQ(model->exporter->lookSize, (StageRenderer::PixelSize{16, 9}));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ((std::pair(asked[0].stageWidth, asked[0].stageHeight)), (std::pair(16, 9)));
    // A still has no sound even though the request asks for it.
    EXPECT_FALSE(asked[0].sound);
    // The writer gets the still's time from the start of the export: 11.5 - 10 = 1.5 s.
    EXPECT_NEAR(asked[0].stillOffset, 1.5, 1e-12);
    cancelRunning();

    r = waiting("Frames");
    r.kind = VideoKind::frames;
    model->appendExport(r);
    // The list still holds the first export's writer, so the frames writer is at index 1. Without
    // a still time, its offset is 0.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].sound);
    EXPECT_EQ(asked[1].stillOffset, 0);
    cancelRunning();
}

TEST_F(ExportRunTest, NothingStartsWhileRecordingOrExporting) {
    begin();
    // While recording, a request is accepted and stays in the queue; nothing starts until
    // startExportJob is called again.
    model->recording.set(true);
    model->appendExport(waiting("A"));
    EXPECT_FALSE(model->exportJob.get());
    EXPECT_EQ(queueTitles(), (std::vector<std::string>{"A"}));

    model->recording.set(false);
    model->startExportJob();  // what the end of the recording does
    ASSERT_TRUE(model->exportJob.get());
    model->appendExport(waiting("B"));
    EXPECT_EQ(model->exportRunning.get()->title, "A");
    EXPECT_EQ(queueTitles(), (std::vector<std::string>{"B"}));
    // The running A and the waiting B both count towards the total.
    EXPECT_EQ(model->exportRound.get(), (Round{0, 2}));

    // The cancel of A starts B at once.
    model->exporter->cancelled.store(true);
    EXPECT_TRUE(
        drainUntil([&] { return model->exportRunning.get() && model->exportRunning.get()->title == "B"; }));
    // A cancelled export is taken off the total rather than counted as done, so only B is left in
    // the round.
    EXPECT_EQ(model->exportRound.get(), (Round{0, 1}));
    cancelRunning();
}

// In each case B starts first, and the broken request fails only when B's cancel hands over to it.
// It must then be dropped with a message, and C must start without a further call.
TEST_F(ExportRunTest, ARequestThatCannotStartIsDroppedAndTheNextOneStarts) {
    struct Case {
        const char* name;
        std::function<void(ExportRequest&)> set;
        bool device;                          // a GL context can be had for it
        std::optional<std::size_t> refuseAt;  // its writer (from 1) that cannot be made
        std::size_t removed;                  // files of its writers made before the failure
    };
    const Case cases[] = {
        {"the second writer cannot be made", [](ExportRequest&) {}, true, 2, 1},
        {"start not before end", [](ExportRequest& r) { r.end = r.start; }, true, std::nullopt, 0},
        {"no outputs", [](ExportRequest& r) { r.outputs.clear(); }, true, std::nullopt, 0},
        {"no GL context for the export", [](ExportRequest&) {}, false, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        // The cases share the fixture. `sinks` must be empty so that B's writer is at index 0
        // again, and an old refuseAt could refuse a writer of a later case.
        asked.clear();
        sinks.clear();
        refuseAt.reset();
        devices.clear();
        begin();
        ExportRequest bad = waiting("Broken", {VideoFormat::stage, VideoFormat::reel});
        c.set(bad);
        // B runs while the broken request and C wait.
        model->appendExport(waiting("B"));
        model->appendExport(bad);
        model->appendExport(waiting("C"));
        EXPECT_EQ(model->exportRound.get(), (Round{0, 3})) << c.name;
        // Set only now, when B already has its writer. One writer has been asked for by then, so
        // the case's 2 becomes number 3: the second writer of the broken request.
        if (c.refuseAt) refuseAt = asked.size() + *c.refuseAt;
        // The broken request takes the empty answer and C takes the next one. B made its probe
        // before this line.
        if (!c.device) devices = {std::nullopt, 16384};
        model->exporter->cancelled.store(true);
        EXPECT_TRUE(drainUntil([&] {
            return model->exportRunning.get() && model->exportRunning.get()->title == "C";
        })) << c.name;
        EXPECT_EQ(model->message.get(), "Couldn't start the export of Broken.") << c.name;
        // Three were in the round; the cancel of B and the drop of the broken request each take
        // one off, and neither counts as done.
        EXPECT_EQ(model->exportRound.get(), (Round{0, 1})) << c.name;
        EXPECT_TRUE(model->exportQueue.get().empty()) << c.name;
        // The broken request's writers let go of their files, which are gone.
        std::size_t gone = 0;
        // The first writer is B's and the last is C's; those between belong to the broken request.
        // Writing the bound as i + 1 < size avoids the wrap that size - 1 would have on an empty
        // list.
        for (std::size_t i = 1; i + 1 < sinks.size(); ++i) {
            EXPECT_TRUE(sinks[i]->stopped()) << c.name;
            gone += !std::filesystem::exists(sinks[i]->url());
        }
        EXPECT_EQ(gone, c.removed) << c.name;
        cancelRunning();
        model.reset();
    }
}

TEST_F(ExportRunTest, FinishedVideosAreNamedAndWaitAsABatchWithItsRecord) {
    begin();
    analysed(120);
    // Must come before makeExportRequest, which takes a snapshot of the analysis; levels set later
    // would not reach the record.
    model->analysis.modify([](std::optional<SongAnalysis>& a) { a->level = {0.2f, 0.4f, 0.8f, 0.4f}; });
    ExportRequest r = model->makeExportRequest().value();
    // Two outputs have the reel shape, but the record keeps one framing per shape. The first one,
    // (0.3, 0.4), is the one that stays.
    r.outputs = {{VideoFormat::stage, {0.1, 0.2}, 0, 2},
                 {VideoFormat::reel, {0.3, 0.4}, 0, 2},
                 {VideoFormat::reel, {0.9, 0.9}, 0, 2}};
    // The part is given backwards here; the record stores it with the lower end first, as 0.25 to
    // 0.5.
    r.part = {0.5, 0.25};
    r.kind = VideoKind::hevc;
    r.quality = VideoQuality::uhd;
    r.title = "T";
    r.name = "T 2026";
    std::shared_ptr<StageExporter> exporter = running(r);
    model->exportRound.set({0, 2});
    // Called directly with ready-made videos. The third one is a square although the request has
    // no square output, so its name below shows that the suffix comes from the video's own shape.
    model->exportFinished(r, exporter,
                          std::vector<FinishedVideo>{video(VideoFormat::stage), video(VideoFormat::reel),
                                                     video(VideoFormat::square)});
    EXPECT_FALSE(model->exporter);
    EXPECT_FALSE(model->exportJob.get());
    EXPECT_FALSE(model->exportRunning.get());
    // A finished export raises the done count and leaves the total as it is.
    EXPECT_EQ(model->exportRound.get(), (Round{1, 2}));
    EXPECT_EQ(model->message.get(), "3 videos of T are ready");
    ASSERT_EQ(model->exportsReady.get().size(), 1u);
    // This refers into the model's list, as does `record` below. Neither may be used after the
    // next exportFinished, which adds another batch to that list.
    const ExportBatch& batch = model->exportsReady.get()[0];
    ASSERT_EQ(batch.videos.size(), 3u);
    EXPECT_EQ(batch.videos[0].name, "T 2026 Stage");
    EXPECT_EQ(batch.videos[1].name, "T 2026 Reel");
    EXPECT_EQ(batch.videos[2].name, "T 2026 Square");

    const ExportRecord& record = batch.record;
    EXPECT_EQ(record.title, "T");
    EXPECT_EQ(record.song, song);
    EXPECT_EQ(record.start, r.start);
    EXPECT_EQ(record.end, r.end);
    EXPECT_EQ(record.part, (StoredPair{0.25, 0.5}));
    EXPECT_EQ(record.framings,
              (std::map<std::string, StoredPair>{{"stage", {0.1, 0.2}}, {"reel", {0.3, 0.4}}}));
    EXPECT_EQ(record.quality, "uhd");
    EXPECT_EQ(record.kind, "hevc");
    EXPECT_EQ(record.sound, r.sound);
    EXPECT_TRUE(record.videos.empty());
    ASSERT_TRUE(record.levels);
    // Four levels went in, and the record holds them resampled to its own fixed 48 values.
    EXPECT_EQ(record.levels->size(), 48u);
    EXPECT_FALSE(record.number);
    EXPECT_FALSE(record.tape);
    EXPECT_LE(std::chrono::system_clock::now() - record.made, std::chrono::seconds(5));

    // One video is named as the request, and announces itself alone.
    exporter = running(r);
    model->exportFinished(r, exporter, std::vector<FinishedVideo>{video(VideoFormat::stage)});
    // The new batch goes to the end of the list. A single video gets the request's name with no
    // shape after it.
    EXPECT_EQ(model->exportsReady.get().back().videos[0].name, "T 2026");
    EXPECT_EQ(model->message.get(), "The video of T is ready");
    EXPECT_NE(model->exportsReady.get()[0].id, model->exportsReady.get()[1].id);
}

TEST_F(ExportRunTest, TheCardShowingTheExportShowsItsBatchOrClosesAndTheSongComesBack) {
    begin();
    fake->time = 33;
    fake->playing = true;
    model->openExport();
    const ExportRequest r = waiting("T");
    std::shared_ptr<StageExporter> exporter = running(r);
    // Links the card to this job, which makes exportFinished update the card instead of sending a
    // message.
    model->showExporting(exporter->job);
    model->exportFinished(r, exporter, std::vector<FinishedVideo>{video(VideoFormat::stage)});
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_EQ(model->exportStage.get()->kind, Kind::done);
    // The card gets the same batch that was added to the ready list, and the song resumes from the
    // 33 s noted when the card opened.
    EXPECT_EQ(model->exportStage.get()->batch, model->exportsReady.get()[0]);
    EXPECT_FALSE(model->message.get());
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 33);

    // A failure closes the card that showed it; one the card did not show leaves the card alone.
    model->putDoneCardAway();
    model->openExport();
    exporter = running(r);
    model->showExporting(exporter->job);
    model->exportFinished(r, exporter, std::nullopt);
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_TRUE(fake->playing);

    // This time showExporting is left out. The card stays in its setup, and the finished video is
    // announced by a message instead.
    model->openExport();
    exporter = running(r);
    model->exportFinished(r, exporter, std::vector<FinishedVideo>{video(VideoFormat::stage)});
    EXPECT_EQ(model->exportStage.get()->kind, Kind::setup);
    EXPECT_EQ(model->message.get(), "The video of T is ready");
}

TEST_F(ExportRunTest, StoppingTheRunningExportClosesItsCardSilentlyAndGivesTheSongBack) {
    begin();
    model->cancelRunningExport();  // nothing runs: nothing happens
    EXPECT_FALSE(model->exportStage.get());
    fake->time = 42;
    fake->playing = true;
    model->openExport();
    model->queueExport();
    ASSERT_TRUE(model->exporter);
    ASSERT_EQ(model->exportStage.get()->kind, Kind::exporting);
    EXPECT_FALSE(fake->playing);
    // This only raises the flag: the exporter is still in the model on the next line, and the card
    // and the song change once the end has come through the main queue.
    model->cancelRunningExport();
    EXPECT_TRUE(model->exporter->cancelled.load());
    EXPECT_TRUE(drainUntil([&] { return !model->exportJob.get(); }));
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_FALSE(model->message.get());
    EXPECT_TRUE(model->exportsReady.get().empty());
    EXPECT_TRUE(fake->playing);
    EXPECT_EQ(fake->time, 42);
}

TEST_F(ExportRunTest, AFailedExportSaysWhichWriterFailedAndACancelSaysNothing) {
    begin();
    const ExportRequest r = waiting("T", {VideoFormat::stage, VideoFormat::reel, VideoFormat::square});
    struct Case {
        const char* name;
        std::function<void(StageExporter&)> set;
        std::string message;
    };
    const Case cases[] = {
        {"no writer failed", [](StageExporter&) {}, "Couldn't export T."},
        {"the second and third writers failed",
         [](StageExporter& e) {
             // The cast holds because running() fills the recorders with FakeSink objects only.
             // Two writers fail here, and the message quotes the first in recorder order.
             static_cast<FakeSink&>(*e.recorders[1]).failureText = "The disk is full.";
             static_cast<FakeSink&>(*e.recorders[2]).failureText = "Other.";
         },
         "Couldn't export T: The disk is full."},
        {"cancelled", [](StageExporter& e) { e.cancelled.store(true); }, ""},
    };
    for (const Case& c : cases) {
        // An empty text shows up silence: after the cancelled case it must still be there, while
        // the other cases replace it.
        model->message.set("");
        model->exportRound.set({1, 2});
        std::shared_ptr<StageExporter> exporter = running(r);
        c.set(*exporter);
        model->exportFinished(r, exporter, std::nullopt);
        EXPECT_EQ(model->message.get(), c.message) << c.name;
        // A failure and a cancel both take the export off the total and leave the done count
        // alone: {1, 2} becomes {1, 1}.
        EXPECT_EQ(model->exportRound.get(), (Round{1, 1})) << c.name;
        EXPECT_TRUE(model->exportsReady.get().empty()) << c.name;
        EXPECT_FALSE(model->exportJob.get()) << c.name;
    }

    // The next waiting request starts after any end.
    model->exportQueue.set({waiting("Next")});
    std::shared_ptr<StageExporter> exporter = running(r);
    model->exportFinished(r, exporter, std::nullopt);
    ASSERT_TRUE(model->exportRunning.get());
    EXPECT_EQ(model->exportRunning.get()->title, "Next");
    // "Next" was started for real, unlike the exporters from running(), so it has to be ended
    // before the test finishes.
    cancelRunning();
}

TEST_F(ExportRunTest, RemovingAWaitingRequestLowersTheRound) {
    begin();
    const ExportRequest a = waiting("A"), b = waiting("B");
    model->exportQueue.set({a});
    model->exportRound.set({1, 3});
    // B was never put into the queue. An unknown id must leave the total alone as well as the
    // list.
    model->removeQueuedExport(b.id);  // not waiting: nothing
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{1, 3}));
    model->removeQueuedExport(a.id);
    EXPECT_TRUE(model->exportQueue.get().empty());
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{1, 2}));

    // The total never drops below the exports done.
    model->exportQueue.set({a});
    model->exportRound.set({2, 2});
    // The request does leave the queue, but lowering the total would give 1 with 2 already done,
    // so it stays at 2.
    model->removeQueuedExport(a.id);
    EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{2, 2}));
}

// A move exchanges two places and does not shift those between: A moved by 2 gives C, B, A, not B,
// C, A. A target outside the list or an unknown id changes nothing.
TEST_F(ExportRunTest, MovingAWaitingRequestSwapsItWithItsNeighbour) {
    begin();
    const ExportRequest a = waiting("A"), b = waiting("B"), c = waiting("C");
    struct Case {
        const char* name;
        Uuid id;
        std::int64_t offset;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"first one earlier", a.id, -1, {"A", "B", "C"}}, {"last one later", c.id, 1, {"A", "B", "C"}},
        {"two places", a.id, 2, {"C", "B", "A"}},         {"not waiting", Uuid::random(), 1, {"A", "B", "C"}},
        {"first one later", a.id, 1, {"B", "A", "C"}},    {"last one earlier", c.id, -1, {"A", "C", "B"}},
    };
    for (const Case& k : cases) {
        // Each case starts from the same order. The queue is set directly, so no request starts
        // and all three remain movable.
        model->exportQueue.set({a, b, c});
        model->exportRound.set({0, 3});
        model->moveQueuedExport(k.id, k.offset);
        EXPECT_EQ(queueTitles(), k.after) << k.name;
        // Only the order changes; the counts of the round do not depend on it.
        EXPECT_EQ(model->exportRound.get(), (std::pair<std::int64_t, std::int64_t>{0, 3})) << k.name;
    }
}

TEST_F(ExportRunTest, ClosingTheSetupKeepsTheChoicesStopsThePartAndGivesTheSongBack) {
    begin();
    fake->playing = true;
    fake->time = 42;
    model->openExport();
    ASSERT_TRUE(model->exportStage.get());
    EXPECT_FALSE(fake->playing);
    model->setExportPart(0.25, 0.5);
    // Playing the part uses the same player as the song and moves its playhead, so the 42 s
    // checked below must come from the resume point noted when the card opened.
    model->togglePartPlay();
    ASSERT_TRUE(model->playingPart.get());
    EXPECT_TRUE(fake->playing);

    model->closeExportSetup();
    EXPECT_FALSE(model->exportStage.get());
    EXPECT_FALSE(model->playingPart.get());
    EXPECT_EQ(fake->time, 42);
    EXPECT_TRUE(fake->playing);
    // The resume point is used up once the song is given back, so a later card cannot return to an
    // old position.
    EXPECT_FALSE(model->exportResume);
    EXPECT_EQ(model->exportSongSetups.at(song).part, (StoredPair{0.25, 0.5}));

    // A paused song stays paused, and a card in another stage is not closed here.
    fake->playing = false;
    model->openExport();
    // The part plays although the song was paused, so closing has to go by the state noted at the
    // opening, not by whether the player is running now.
    model->togglePartPlay();
    model->closeExportSetup();
    EXPECT_FALSE(fake->playing);
    model->exportStage.set(AppModel::ExportStage{AppModel::ExportStage::Kind::done, nullptr, ExportBatch{}});
    // Closes only a card in its setup stage; the finished card set above has to stay.
    model->closeExportSetup();
    EXPECT_TRUE(model->exportStage.get());
}

}  // namespace
}  // namespace tessaron
