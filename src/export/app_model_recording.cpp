// The live recording on the central model: the record key makes a realtime movie writer, the window's
// stage hands it every drawn frame and the sound heard reaches it from the song player's tap or the
// listener's recorder slot, both stamped on the host clock; when it stops, the finished file waits as
// a ready batch with its library record, exactly as a finished export does.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

#include "app/app_model.h"
#include "export/stage_recorder.h"
#include "export/waiting_videos.h"
#include "sources/song_services.h"

namespace tessaron {

void toggleModelRecording(AppModel& model) { model.toggleRecording(); }
void stopModelRecording(AppModel& model) { model.stopRecording(); }
void setModelRecordingTap(AppModel& model) { model.setRecordingTap(); }

void AppModel::toggleRecording() {
    TESSARON_ASSERT_MAIN();
    if (recording.get()) {
        stopRecording();
        return;
    }
    if (exportJob.get()) {
        showMessage("The export's still going: record once it's done.");
        return;
    }
    if (exportStage.get()) {
        showMessage("Put the export card away first.");
        return;
    }
    // Each recording keeps its encoder and frames until its file is closed: one started while another
    // is still being saved would let a record key struck faster than files close (a controller's flood)
    // pile up writers without end.
    if (!recordersFinishing.empty()) {
        showMessage("The last recording's still being saved: record once it's done.");
        return;
    }
    if (recorder || !hasStageDevice || !m_workFolder) {
        showMessage("Couldn't start recording.");
        return;
    }
    const ActiveListener* listener = listening.get() ? activeListener(*this) : nullptr;
    StageRecorder::Options options;
    options.folder = m_workFolder->path();
    const auto [width, height] = stagePixelSize();
    options.stageWidth = static_cast<int>(width);
    options.stageHeight = static_cast<int>(height);
    options.format = videoFormat.get();
    options.quality = videoQuality.get();
    options.fps = static_cast<int>(videoFPS.get());
    options.realtime = true;
    options.kind = VideoKind::mp4;
    options.sound = true;
    if (listening.get()) {
        if (std::optional<LiveTrack> track = listener ? listener->track() : std::nullopt) {
            options.title = track->title;
            options.artist = track->artist;
        }
    } else {
        options.title = playingTitle();
        options.artist = songCredit();
    }
    std::shared_ptr<StageRecorder> made = StageRecorder::make(options);
    if (!made) {
        showMessage("Couldn't start recording.");
        return;
    }
    recorder = std::move(made);
    recording.set(true);
    m_services.setRecordingTap(*this);
    // Pressing record on a paused song starts the song.
    SongPlayer* songs = songPlayer(*this);
    if (songs && currentSong() && !listening.get() && !songs->isPlaying() && !analyzing.get()) songs->play();
}

void AppModel::setRecordingTap() {
    TESSARON_ASSERT_MAIN();
    const std::shared_ptr<StageRecorder> target = recording.get() ? recorder : nullptr;
    if (ActiveListener* listener = activeListener(*this))
        listener->setRecorder(listening.get() ? target : nullptr);
    SongPlayer* songs = songPlayer(*this);
    if (!songs) return;
    if (!target || listening.get()) {
        songs->setTap({});
        return;
    }
    // Held weakly: once the recording has let its writer go, the tap hands its sound to nobody.
    songs->setTap(
        [weakRecorder = std::weak_ptr<StageRecorder>(target)](const PcmBuffer& buffer, double hostTime) {
            if (std::shared_ptr<StageRecorder> r = weakRecorder.lock()) r->appendPCM(buffer, hostTime);
        });
}

void AppModel::stopRecording() {
    TESSARON_ASSERT_MAIN();
    std::shared_ptr<StageRecorder> stopped = std::exchange(recorder, nullptr);
    if (!stopped) return;
    recording.set(false);
    m_services.setRecordingTap(*this);
    std::string name = videoName();
    ExportRecord record = recordingRecord();
    // The model keeps the writer until its completion: the completion must not hold it, or the writer
    // could end on its own queue.
    recordersFinishing.push_back(stopped);
    StageRecorder* key = stopped.get();
    stopped->finish([model = weak(), key, name = std::move(name),
                     record = std::move(record)](std::optional<std::filesystem::path> url) mutable {
        AppModel* m = model.lock();
        if (!m) return;
        std::vector<std::shared_ptr<StageRecorder>>& finishing = m->recordersFinishing;
        auto found =
            std::find_if(finishing.begin(), finishing.end(), [&](const auto& r) { return r.get() == key; });
        if (found == finishing.end()) return;
        const std::shared_ptr<StageRecorder> finished = std::move(*found);
        finishing.erase(found);
        m->recordingFinished(std::move(url), finished, std::move(name), std::move(record));
    });
}

ExportRecord AppModel::recordingRecord() const {
    TESSARON_ASSERT_MAIN();
    ExportRecord record;
    record.made = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    if (listening.get()) {
        const ActiveListener* listener = activeListener(*this);
        const std::optional<LiveTrack> track = listener ? listener->track() : std::nullopt;
        record.title = track ? track->title : "Tessaron Live";
        if (track) record.artist = track->artist;
    } else {
        record.title = playingTitle().value_or("Tessaron");
        record.artist = songCredit();
        record.song = currentSong();
    }
    if (const std::optional<std::int64_t> slot = book.get().current())
        record.scene = "Scene " + std::to_string(*slot + 1);
    record.sound = true;
    return record;
}

void AppModel::recordingFinished(std::optional<Path> url, const std::shared_ptr<StageRecorder>& finished,
                                 std::string name, ExportRecord record) {
    TESSARON_ASSERT_MAIN();
    if (!url) {
        const std::optional<std::string> failure = finished ? finished->failure() : std::nullopt;
        showMessage(failure ? "The recording failed: " + *failure : std::string("Nothing was recorded."));
    } else {
        FinishedVideo video;
        video.url = *url;
        video.name = std::move(name);
        if (finished) {
            video.format = finished->format();
            video.width = finished->width();
            video.height = finished->height();
            // What the file holds: a busy machine draws fewer frames than were asked for.
            video.fps = finished->fileFps();
        }
        video.kind = VideoKind::mp4;
        ExportBatch batch;
        batch.videos.push_back(std::move(video));
        batch.record = std::move(record);
        if (m_workFolder)
            WaitingVideos(m_workFolder->path()).keep(batch);  // kept for a later run until saved or let go
        exportsReady.modify([&](std::vector<ExportBatch>& ready) { ready.push_back(batch); });
        if (!exportStage.get()) exportStage.set(ExportStage{ExportStage::Kind::done, nullptr, batch});
    }
    // Exports queued while recording start now, whether the recording made a file or not.
    m_services.startExportJob(*this);
    // A quit that waited for this recording asks now, once every stopped recording has its answer.
    if (quitAfterRecording && recordersFinishing.empty()) std::exchange(quitAfterRecording, nullptr)();
}

}  // namespace tessaron
