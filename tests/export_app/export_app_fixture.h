// A central model with one loaded song of a chosen length on a fake player, for the export card's
// choices and the export queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sources/song_fakes.h"

namespace tessaron {

class LengthPlayer : public FakeSongPlayer {
public:
    double duration() const override { return loaded.empty() ? 0 : length; }
    double length = 200;
};

class ExportAppTest : public SongModelTest {
protected:
    // A model whose current song lasts `length` seconds, paused at 0, with no analysis.
    AppModel& begin(double length = 200) {
        AppServices s = songServices();
        s.makePlayer = [this] {
            auto p = std::make_unique<LengthPlayer>();
            fake = player = p.get();
            return std::unique_ptr<SongPlayerPort>(std::move(p));
        };
        s.startExportJob = [this](AppModel& m) { startJob(m); };
        if (adjust) adjust(s);
        AppModel& m = start(std::move(s));
        song = touch("Night Drive.mp3");
        m.playlist.set({song});
        m.index.set(0);
        fake->loaded = song;
        player->length = length;
        return m;
    }
    // The card open in its setup stage.
    void openCard() { model->exportStage.set(AppModel::ExportStage{}); }
    // The song's tempo as heard by the analysis; none: analysed without a tempo.
    void analysed(std::optional<double> bpm) { model->analysis.set(analysisWith(bpm, 0)); }

    // What the queue's start does: takes the first request when nothing runs and starts is true.
    void startJob(AppModel& m) {
        ++starts;
        if (!startable || m.exportJob.get() || m.exportQueue.get().empty()) return;
        m.exportRunning.set(m.exportQueue.get().front());
        m.exportQueue.modify([](std::vector<ExportRequest>& q) { q.erase(q.begin()); });
        m.exportJob.set(std::make_shared<ExportJob>(std::vector<ExportJob::Video>{}, 60, 10.0));
    }

    // Changes the services before the model is made.
    std::function<void(AppServices&)> adjust;
    LengthPlayer* player = nullptr;
    std::string song;
    bool startable = true;
    int starts = 0;
};

}  // namespace tessaron
