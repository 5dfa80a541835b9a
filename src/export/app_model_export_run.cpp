// Running the export queue on the central model: one request at a time is taken off the queue and given
// its writers, crops, drawing size, frame spans, renderer and job, then handed to the offline exporter;
// its completion turns the finished videos into a batch that waits to be saved. Also the queue list's
// two edits of the waiting requests and the closing of the export card from its setup.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/app_model.h"
#include "export/export_layout.h"
#include "export/stage_exporter.h"
#include "export/video_format.h"
#include "export/waiting_videos.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

// Lowers the total of a run of the queue by one, never below the exports already done.
std::pair<std::int64_t, std::int64_t> oneFewer(std::pair<std::int64_t, std::int64_t> round) {
    // A run of 2 done out of 5 becomes 2 out of 4, while 3 out of 3 stays as it is, so the count
    // shown never passes its own total.
    round.second = std::max(round.second - 1, round.first);
    return round;
}

// The library record a finished export prepares: everything but the saved files, the tape's number and
// its cover, which saving gives it.
ExportRecord recordOf(const ExportRequest& request) {
    ExportRecord record;
    // Cut down to whole seconds, so the record carries no fraction of a second.
    record.made = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    record.title = request.title;
    record.artist = request.artist;
    record.scene = request.sceneName;
    record.song = request.song.string();
    record.start = request.start;
    record.end = request.end;
    // The two ends of the part may come in either order, and the record always holds the smaller
    // one first.
    record.part = StoredPair{std::min(request.part.lower, request.part.upper),
                             std::max(request.part.lower, request.part.upper)};
    for (const ExportOutput& out : request.outputs)
        record.framings.emplace(std::string(enumName(out.format)),
                                StoredPair{out.framing.x, out.framing.y});  // the first one stays
    record.quality = std::string(enumName(request.quality));
    record.kind = std::string(enumName(request.kind));
    record.stillAt = request.stillAt;
    record.sound = request.sound;
    record.levels = ExportRecord::levelsOf(request.scene.analysis.get(), 48, request.start, request.end);
    return record;
}

}  // namespace

void startModelExportJob(AppModel& model) { model.startExportJob(); }

// Takes the front request and either launches it or fails it. With a job or a recording under way,
// or an empty queue, it does nothing, so it can be called whenever something may have become free.
// exportFinished asks for the next start once it has cleared the running job.
void AppModel::startExportJob() {
    TESSARON_ASSERT_MAIN();
    if (exportJob.get() || recording.get() || exportQueue.get().empty()) return;
    // Copied before the erase, which destroys the element in the queue. From here on the request
    // lives only in this call, so one that fails is not tried again.
    ExportRequest request = exportQueue.get().front();
    exportQueue.modify([](std::vector<ExportRequest>& queue) { queue.erase(queue.begin()); });

    const StageRenderer::PixelSize stage = ExportLayout::stageSize(request.stagePixels);
    // Filled in locally and published only when complete. A request that fails on the way leaves
    // exporter, exportJob and exportRunning untouched.
    auto made = std::make_shared<StageExporter>();
    std::vector<std::shared_ptr<ExportSink>> writers;
    // Undoes a start that cannot go on, then asks for the next one. It works on the local writers
    // and request, so it may be called only before either is moved away further down.
    const auto fail = [&] {
        // Writers already made let go of their files before the files go.
        std::vector<std::filesystem::path> urls;
        for (const std::shared_ptr<ExportSink>& writer : writers) {
            urls.push_back(writer->url());
            writer->stop();
        }
        writers.clear();
        for (const std::filesystem::path& url : urls) {
            std::error_code ignored;
            std::filesystem::remove_all(url, ignored);
        }
        showMessage("Couldn't start the export of " + request.title + ".");
        exportRound.set(oneFewer(exportRound.get()));
        // The guard at the top lets this next start through, because exportJob has not been set
        // for the failed request.
        m_services.startExportJob(*this);
    };
    // The negated comparison turns away an empty or reversed range, and also one with a time that
    // is not a number.
    if (!(request.start < request.end) || request.outputs.empty()) return fail();
    const std::optional<int> device = m_services.exportDevice();
    if (!device || !m_workFolder) return fail();

    ExportWriterOptions options;
    options.folder = m_workFolder->path();
    options.stageWidth = stage.width;
    options.stageHeight = stage.height;
    options.quality = request.quality;
    options.fps = request.fps;
    options.kind = request.kind;
    options.sound = request.sound && carriesSound(request.kind);  // of the image kinds, frames only
    options.title = request.title;
    options.artist = request.artist;
    // Song time turned into time from the start of the export: a still at 42.5 in an export from
    // 40 sits at 2.5.
    options.stillOffset = request.stillAt ? *request.stillAt - request.start : 0.0;
    for (const ExportOutput& out : request.outputs) {
        // The other options are shared by all outputs; only the format changes from turn to turn.
        options.format = out.format;
        std::shared_ptr<ExportSink> writer = m_services.makeExportSink(options);
        // The writers of earlier outputs already exist at this point, and fail stops them and
        // removes their files.
        if (!writer) return fail();
        writers.push_back(std::move(writer));
    }

    std::vector<StageRenderer::PixelSize> sizes;
    std::vector<StageRect> crops;
    std::vector<ExportJob::Video> videos;
    // Writer i was made from output i, so sizes, crops and videos keep the order of the outputs,
    // as the spans do below. Sizes are asked of the writer itself, so the crop fits what it really
    // writes.
    for (std::size_t i = 0; i < writers.size(); ++i) {
        const ExportSink& writer = *writers[i];
        sizes.push_back({writer.width(), writer.height()});
        crops.push_back(ExportLayout::crop(stage, sizes.back(), request.outputs[i].framing));
        videos.push_back({writer.format(), writer.width(), writer.height()});
    }
    // Counted once for the whole export, so that each output's span is laid out against the same
    // total.
    const std::int64_t frames = ExportLayout::frames(request.end - request.start, request.fps);
    std::vector<ExportSpan> spans;
    for (const ExportOutput& out : request.outputs)
        spans.push_back(ExportLayout::span(out, request.start, request.fps, frames));

    made->scene = request.scene;
    made->song = request.song;
    made->start = request.start;
    made->end = request.end;
    made->sound = request.sound;
    // The writers belong to the exporter from here on. A call to fail after this line would find
    // its list empty and clean nothing up.
    made->recorders = std::move(writers);
    made->crops = std::move(crops);
    made->spans = std::move(spans);
    // Reads the crops from the exporter, since the local list has just been moved from.
    made->drawSize = ExportLayout::drawSize(stage, sizes, made->crops, *device);
    made->lookSize = stage;
    made->solo = request.solo;
    made->bypass = request.bypass;
    made->renderer = StageExporter::offlineRenderer(request.scene.theme, request.scene.live);
    auto job = std::make_shared<ExportJob>(std::move(videos), request.fps, request.end - request.start);
    made->job = job;

    // All three are set before the launch, so the completion finds a full state to clear. The
    // request is copied here because the callback takes the original.
    exporter = made;
    exportJob.set(job);
    exportRunning.set(request);
    // Weak, since a callback held by the exporter would otherwise keep the exporter alive through
    // itself.
    std::weak_ptr<StageExporter> running = made;
    made->launch([model = weak(), request = std::move(request),
                  running](std::optional<std::vector<FinishedVideo>> finished) {
        if (AppModel* m = model.lock()) m->exportFinished(request, running.lock(), std::move(finished));
    });
}

// Clears the running state, sorts the outcome into failed, cancelled or finished, and asks for the
// next start in each case. No videos, or an empty list, means that nothing was exported.
void AppModel::exportFinished(const ExportRequest& request, const std::shared_ptr<StageExporter>& finished,
                              std::optional<std::vector<FinishedVideo>> videos) {
    TESSARON_ASSERT_MAIN();
    const std::shared_ptr<ExportJob> job = finished ? finished->job : exportJob.get();
    const std::optional<ExportStage>& card = exportStage.get();
    // Worked out before anything is cleared. The card may have been closed or moved on to
    // something else meanwhile, and then it must be left alone.
    const bool shown = card && card->kind == ExportStage::Kind::exporting && job && card->job == job;
    // The caller's locked pointer keeps the exporter alive through this call, so its recorders and
    // cancel flag can still be read below.
    exporter.reset();
    exportJob.set(nullptr);
    exportRunning.set(std::nullopt);

    if (!videos || videos->empty()) {
        // The request leaves the total without counting as done: 1 of 3 becomes 1 of 2.
        exportRound.set(oneFewer(exportRound.get()));
        if (shown) {
            exportStage.set(std::nullopt);
            resumeAfterExport();
        }
        // A cancelled export ends without a message. Otherwise the first recorder with a failure
        // to tell supplies the reason.
        if (!finished || !finished->cancelled.load()) {
            std::optional<std::string> failure;
            if (finished) {
                for (const std::shared_ptr<ExportSink>& writer : finished->recorders)
                    if ((failure = writer->failure())) break;
            }
            showMessage("Couldn't export " + request.title + (failure ? ": " + *failure : std::string(".")));
        }
    } else {
        for (FinishedVideo& video : *videos) {
            video.name = request.name;
            // A single video keeps the plain name; several get their format's title added, which
            // tells them apart.
            if (videos->size() > 1) video.name += " " + std::string(title(video.format));
        }
        auto round = exportRound.get();
        // Only the done count grows, so 1 of 3 becomes 2 of 3.
        round.first += 1;
        exportRound.set(round);
        ExportBatch batch;
        batch.videos = std::move(*videos);
        batch.record = recordOf(request);
        if (m_workFolder)
            WaitingVideos(m_workFolder->path()).keep(batch);  // kept for a later run until saved or let go
        // The list gets a copy, because the card and the messages below still read the batch.
        exportsReady.modify([&](std::vector<ExportBatch>& ready) { ready.push_back(batch); });
        if (shown) {
            resumeAfterExport();
            exportStage.set(ExportStage{ExportStage::Kind::done, nullptr, batch});
        } else if (batch.videos.size() == 1) {
            showMessage("The video of " + request.title + " is ready");
        } else {
            showMessage(std::to_string(batch.videos.size()) + " videos of " + request.title + " are ready");
        }
    }
    m_services.startExportJob(*this);
}

// Reaches waiting requests only, as the running one has already left the queue. An unknown id
// changes neither the queue nor the total.
void AppModel::removeQueuedExport(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::vector<ExportRequest>& queue = exportQueue.get();
    auto found = std::find_if(queue.begin(), queue.end(), [&](const ExportRequest& r) { return r.id == id; });
    if (found == queue.end()) return;
    // Kept as an index, so the erase does not lean on an iterator from the read-only view of the
    // queue.
    const auto at = found - queue.begin();
    exportQueue.modify([&](std::vector<ExportRequest>& q) { q.erase(q.begin() + at); });
    exportRound.set(oneFewer(exportRound.get()));
}

// Trades places with the request that many positions away, and those in between stay put: moving A
// by 2 in A B C D gives C B A D. A target beyond either end is ignored, not cut to the nearest
// place.
void AppModel::moveQueuedExport(const Uuid& id, std::int64_t offset) {
    TESSARON_ASSERT_MAIN();
    const std::vector<ExportRequest>& queue = exportQueue.get();
    auto found = std::find_if(queue.begin(), queue.end(), [&](const ExportRequest& r) { return r.id == id; });
    if (found == queue.end()) return;
    const std::int64_t from = found - queue.begin();
    const std::int64_t to = from + offset;
    if (to < 0 || to >= static_cast<std::int64_t>(queue.size()) || to == from) return;
    exportQueue.modify([&](std::vector<ExportRequest>& q) {
        std::swap(q[static_cast<std::size_t>(from)], q[static_cast<std::size_t>(to)]);
    });
}

void AppModel::closeExportSetup() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    if (!card || card->kind != ExportStage::Kind::setup) return;
    // Stores the card's choices for the current song before the card goes.
    rememberExportSetup();
    exportStage.set(std::nullopt);
    SongPlayer* songs = songPlayer(*this);
    // The loop of the part is stopped first; whether the song plays on is then decided by the
    // state noted in exportResume alone.
    if (playingPart.get()) {
        playingPart.set(false);
        if (songs) songs->pause();
    }
    if (!exportResume) return;
    // Copied out before the reset, which also happens when there is no player, so an old position
    // cannot be applied later.
    const auto [time, playing] = *exportResume;
    exportResume.reset();
    if (!songs) return;
    songs->seek(time);
    if (playing && !songs->isPlaying()) songs->play();
}

}  // namespace tessaron
