// Running the export queue on the central model: one request at a time is taken off the queue and given
// its writers, crops, drawing size, frame spans, renderer and job, then handed to the offline exporter;
// its completion turns the finished videos into a batch that waits to be saved. Also the queue list's
// two edits of the waiting requests and the closing of the export card from its setup.
#include <algorithm>
#include <utility>

#include "app/app_model.h"
#include "platform/core/main_queue.h"
#include "sources/song_services.h"

namespace tessaron {

namespace {

// Lowers the total of a run of the queue by one, never below the exports already done.
std::pair<std::int64_t, std::int64_t> oneFewer(std::pair<std::int64_t, std::int64_t> round) {
    round.second = std::max(round.second - 1, round.first);
    return round;
}

}  // namespace

void AppModel::removeQueuedExport(const Uuid& id) {
    TESSARON_ASSERT_MAIN();
    const std::vector<ExportRequest>& queue = exportQueue.get();
    auto found = std::find_if(queue.begin(), queue.end(), [&](const ExportRequest& r) { return r.id == id; });
    if (found == queue.end()) return;
    const auto at = found - queue.begin();
    exportQueue.modify([&](std::vector<ExportRequest>& q) { q.erase(q.begin() + at); });
    exportRound.set(oneFewer(exportRound.get()));
}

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
    rememberExportSetup();
    exportStage.set(std::nullopt);
    SongPlayer* songs = songPlayer(*this);
    if (playingPart.get()) {
        playingPart.set(false);
        if (songs) songs->pause();
    }
    if (!exportResume) return;
    const auto [time, playing] = *exportResume;
    exportResume.reset();
    if (!songs) return;
    songs->seek(time);
    if (playing && !songs->isPlaying()) songs->play();
}

}  // namespace tessaron
