// The export card on the central model: opening it for the current song (which pauses the song and
// remembers where it was), switching between its setup, the running export and a finished batch, putting
// it away, and whether export work goes on behind a closed card.
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "export/stage_exporter.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"

namespace tessaron {

void openModelExport(AppModel& model) { model.openExport(); }

void AppModel::openExport() {
    TESSARON_ASSERT_MAIN();
    if (recording.get()) {
        showMessage("Stop recording first.");
        return;
    }
    if (currentSong() && !listening.get() && !analyzing.get()) {
        if (exportStage.get()) return;
        // The shelf may have paused the song on opening: it still counts as playing, so that it plays
        // again once the card gives it back.
        const bool shelfPaused = hideExportsShelf();
        const bool playing = shelfPaused || player->isPlaying();
        applySongExportSetup();
        SongPlayer* songs = songPlayer(*this);
        exportResume = std::pair(songs ? songs->currentTime() : 0.0, playing);
        if (player->isPlaying() && songs) songs->pause();
        showExportSetup();
        return;
    }
    if (listening.get()) {
        showMessage("Exporting needs a song, not this computer's sound.");
        return;
    }
    showMessage("Add a song to export a video of it.");
}

void AppModel::showExportSetup() {
    TESSARON_ASSERT_MAIN();
    exportStage.set(ExportStage{ExportStage::Kind::setup, nullptr, std::nullopt});
}

void AppModel::showExporting(std::shared_ptr<ExportJob> job) {
    TESSARON_ASSERT_MAIN();
    exportStage.set(ExportStage{ExportStage::Kind::exporting, std::move(job), std::nullopt});
}

void AppModel::hideExportCard() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    if (!card || card->kind != ExportStage::Kind::exporting) return;
    exportStage.set(std::nullopt);
    resumeAfterExport();
}

void AppModel::showRunningExport() {
    TESSARON_ASSERT_MAIN();
    std::shared_ptr<ExportJob> job = exportJob.get();
    if (!job || exportStage.get()) return;
    hideExportsShelf();
    showExporting(std::move(job));
}

void AppModel::showReadyBatch(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    if (exportStage.get()) return;
    const std::vector<ExportBatch>& ready = exportsReady.get();
    auto found = std::find_if(ready.begin(), ready.end(), [&](const ExportBatch& b) { return b.id == id; });
    if (found == ready.end()) return;
    ExportBatch batch = *found;
    hideExportsShelf();
    exportStage.set(ExportStage{ExportStage::Kind::done, nullptr, std::move(batch)});
}

void AppModel::putDoneCardAway() {
    TESSARON_ASSERT_MAIN();
    const std::optional<ExportStage>& card = exportStage.get();
    if (!card || card->kind != ExportStage::Kind::done) return;
    exportStage.set(std::nullopt);
}

void AppModel::cancelRunningExport() {
    TESSARON_ASSERT_MAIN();
    if (exporter) exporter->cancelled.store(true);
}

bool AppModel::hasExportActivity() const {
    return !exportStage.get() &&
           (exportJob.get() || !exportQueue.get().empty() || !exportsReady.get().empty());
}

}  // namespace tessaron
